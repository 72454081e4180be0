#pragma once

#include "host/InstallerLauncher.h"

#include <QFile>
#include <QStringList>

namespace tavel::tests {

/// Stands in for the system's installer: remembers what it was asked to start, and what the file
/// held at that moment, and never ends the program.
struct LauncherLog {
    QStringList started;
    QByteArray startedBytes;
    int quits = 0;
    QString refusal; ///< answered by startDetached when set
};

class FakeLauncher : public host::InstallerLauncher {
public:
    explicit FakeLauncher(LauncherLog &log)
        : m_log(log) {}

    QString startDetached(const QString &path) override {
        m_log.started << path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_log.startedBytes = file.readAll();
        return m_log.refusal;
    }
    void quit() override { ++m_log.quits; }

private:
    LauncherLog &m_log;
};

} // namespace tavel::tests
