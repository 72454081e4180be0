/*
 * Opens links through a replaceable launcher once they pass the opener's URL scope, and shows
 * saved files in the system file manager. The default constructor's launcher is
 * QDesktopServices::openUrl, and tests pass their own. Outside Windows, revealFile also goes
 * through that launcher.
 */
#include "LinkOpener.h"

#include "SystemPrograms.h"
#include "UrlScope.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcOpener, "tavel.host.opener")

namespace tavel::host {

LinkOpener::LinkOpener(QObject *parent)
    : LinkOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }, parent) {}

LinkOpener::LinkOpener(Launcher launcher, QObject *parent)
    : QObject(parent)
    , m_launch(std::move(launcher)) {}

bool LinkOpener::openUrl(const QUrl &url) {
    // A refused link never reaches the launcher, and only its scheme is logged, never the whole
    // URL.
    if (!isAllowed(UrlScope::Opener, url)) {
        qCWarning(lcOpener) << "refused to open a" << url.scheme() << "link";
        return false;
    }
    return m_launch(url);
}

bool LinkOpener::revealFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
#ifdef Q_OS_WIN
    // Explorer (the system's own, by its full path) selects the file in its folder. The path is
    // one argument, never a command line.
    const QString explorer =
        systemProgramPath(SystemFolder::Windows, QStringLiteral("explorer.exe"));
    if (explorer.isEmpty())
        return false;
    return QProcess::startDetached(
        explorer,
        {QStringLiteral("/select,%1").arg(QDir::toNativeSeparators(info.absoluteFilePath()))});
#else
    // No file manager is asked to select the file here, so the folder holding it is opened
    // instead.
    return m_launch(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

} // namespace tavel::host
