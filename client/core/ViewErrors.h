#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavel::core {

/// What the QML engine reported last as errors, so that an error boundary can say why a view
/// could not be built: a Loader hands its errors to the engine just before its status turns to
/// Error, so `last` read at that moment is that view's failure. A boundary declares one beside its
/// Loader; it listens from the moment it is created, before the Loader loads anything.
class ViewErrors : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// One error a line, as the engine words it ("url:line:column: description").
    Q_PROPERTY(QString last READ last NOTIFY lastChanged)
public:
    explicit ViewErrors(QObject *parent = nullptr);

    QString last() const { return m_last; }

    void classBegin() override;
    void componentComplete() override {}

signals:
    void lastChanged();

private:
    QString m_last;
};

} // namespace tavel::core
