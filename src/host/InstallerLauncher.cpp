#include "InstallerLauncher.h"

#include "SystemPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace tavel::host {

QString SystemInstallerLauncher::startDetached(const QString &path) {
#ifdef Q_OS_WIN
    // The system's own msiexec by its full path, never one found by a search. The arguments go
    // to the process as a list: the path is never parsed by a shell.
    const QString msiexec = systemProgramPath(SystemFolder::System, QStringLiteral("msiexec.exe"));
    if (msiexec.isEmpty())
        return QStringLiteral("The installer could not be started.");
    if (QProcess::startDetached(msiexec,
                                {QStringLiteral("/i"), QDir::toNativeSeparators(path),
                                 QStringLiteral("/passive")}))
        return {};
    return QStringLiteral("The installer could not be started.");
#else
    Q_UNUSED(path);
    return QStringLiteral("Updates can only be installed on Windows.");
#endif
}

void SystemInstallerLauncher::quit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace tavel::host
