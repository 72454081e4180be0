/*
 * Keeps the text of the QML engine's latest batch of warnings, so an error boundary can read why
 * its view failed.
 */
#include "ViewErrors.h"

#include <QQmlEngine>
#include <QQmlError>

namespace tavel::core {

ViewErrors::ViewErrors(QObject *parent)
    : QObject(parent) {}

void ViewErrors::classBegin() {
    // Created outside QML there is no engine: nothing is listened to and last stays empty.
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &errors) {
        QStringList lines;
        for (const QQmlError &error : errors)
            lines << error.toString();
        m_last = lines.join(u'\n');
        emit lastChanged();
    });
}

} // namespace tavel::core
