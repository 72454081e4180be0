#pragma once

#include <QString>

namespace tavel::host {

/// Where a program that ships with Windows lives.
enum class SystemFolder {
    System,  ///< the system directory (System32): msiexec.exe
    Windows, ///< the Windows directory: explorer.exe
};

/// The full path of a program that ships with Windows, read from the system's own folders
/// (GetSystemDirectoryW, GetSystemWindowsDirectoryW) rather than found by a search: a file of
/// the same name in the current folder, the program's folder or on PATH is never started in its
/// place. Empty when the folder cannot be read, and on other systems (where nothing is started
/// this way).
QString systemProgramPath(SystemFolder folder, const QString &program);

} // namespace tavel::host
