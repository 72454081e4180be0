#include "SystemPrograms.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavel::host {

QString systemProgramPath(SystemFolder folder, const QString &program) {
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = folder == SystemFolder::System
                            ? GetSystemDirectoryW(buffer, MAX_PATH + 1)
                            : GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    // 0 is a failure; a length above the buffer is the size it would have needed.
    if (length == 0 || length > MAX_PATH)
        return {};
    const QString directory = QString::fromWCharArray(buffer, int(length));
    return QDir::toNativeSeparators(QDir(directory).filePath(program));
#else
    Q_UNUSED(folder);
    Q_UNUSED(program);
    return {};
#endif
}

} // namespace tavel::host
