#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QUrl>

class QQmlEngine;

namespace tavel::host {

/// Keeps the interface's engine to the program's own code: QML, scripts and module directories
/// load only from the embedded resources (and Qt's own installed modules), and the engine's
/// network access reaches only https addresses, for images. Nothing is ever loaded from the
/// working directory, an environment-supplied import path or the network.
void confineEngine(QQmlEngine &engine);

/// Decides what the engine may load; anything refused is pointed at an address that does not
/// exist, so loading it fails.
class ResourceOnlyInterceptor : public QQmlAbstractUrlInterceptor {
public:
    ResourceOnlyInterceptor();

    QUrl intercept(const QUrl &url, DataType type) override;

    /// Whether `url` may be loaded as `type`.
    bool allows(const QUrl &url, DataType type) const;

    static const QUrl refused;

private:
    QString m_qtModules;
};

} // namespace tavel::host
