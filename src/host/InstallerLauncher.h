#pragma once

#include <QString>

namespace tavel::host {

/// Hands a verified installer over to the operating system. The installer replaces the running
/// program, so it must outlive this process: it is started detached and the program then ends;
/// the installer starts the new version when it is done.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    /// Starts the installer at `path` detached from this process. Answers an empty text when it
    /// started, else the user's message.
    virtual QString startDetached(const QString &path) = 0;
    /// Ends the program (after the current event has been handled).
    virtual void quit() = 0;
};

/// Windows: `<system directory>\msiexec.exe /i <file> /passive` (a progress bar, no
/// questions). Elsewhere installing is refused: the program is shipped as a Windows package only.
class SystemInstallerLauncher : public InstallerLauncher {
public:
    QString startDetached(const QString &path) override;
    void quit() override;
};

} // namespace tavel::host
