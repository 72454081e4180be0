#include "SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavel::host {

namespace {

/// Qt's Windows clipboard passes a MIME type of this form through as the named clipboard format,
/// with the bytes as they are.
QString windowsFormat(const char *name) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

} // namespace

QMimeData *secretMimeData(const QString &text) {
    auto *data = new QMimeData;
    data->setText(text);
#ifdef Q_OS_WIN
    // A DWORD of zero says "no" to history and to the cloud; the presence of the first format is
    // enough to tell clipboard monitors to leave the content alone.
    const QByteArray no(4, '\0');
    data->setData(windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(1, '\0'));
    data->setData(windowsFormat("CanIncludeInClipboardHistory"), no);
    data->setData(windowsFormat("CanUploadToCloudClipboard"), no);
#else
    Q_UNUSED(windowsFormat);
#endif
    return data;
}

bool copySecret(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setMimeData(secretMimeData(text));
    return true;
}

} // namespace tavel::host
