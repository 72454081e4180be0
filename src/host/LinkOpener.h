#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavel::host {

/// Opens links with the system's default handler, and shows saved files in the file manager.
/// Only "mailto:", "tel:", "http://" and "https://" links are opened; anything else is refused.
class LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the host")
public:
    /// The system call that opens a URL; replaced in tests.
    using Launcher = std::function<bool(const QUrl &)>;

    explicit LinkOpener(QObject *parent = nullptr);
    LinkOpener(Launcher launcher, QObject *parent = nullptr);

    /// Returns false when the link is refused or the system could not open it.
    Q_INVOKABLE bool openUrl(const QUrl &url);

    /// Shows the folder holding a file the program wrote. Returns false when the file is missing.
    Q_INVOKABLE bool revealFile(const QString &path);

private:
    Launcher m_launch;
};

} // namespace tavel::host
