#include "WindowTable.h"

#include "AppInfo.h"

#include <QScreen>
#include <QWindow>

namespace tavel::host {

void applyWindowSpec(QWindow &window, const WindowSpec &spec) {
    window.setObjectName(QString::fromLatin1(spec.label));
    window.setTitle(AppInfo::name());

    // A tool window stays out of the taskbar on Windows and X11 alike.
    Qt::WindowFlags flags = spec.skipTaskbar ? Qt::Tool : Qt::Window;
    if (spec.frameless)
        flags |= Qt::FramelessWindowHint;
    if (spec.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    window.setFlags(flags);

    window.resize(spec.size);
    if (!spec.minimumSize.isEmpty())
        window.setMinimumSize(spec.minimumSize);
    if (!spec.resizable) {
        window.setMinimumSize(spec.size);
        window.setMaximumSize(spec.size);
    }

    if (const QScreen *screen = window.screen()) {
        QRect frame({}, spec.size);
        frame.moveCenter(screen->availableGeometry().center());
        window.setPosition(frame.topLeft());
    }
}

} // namespace tavel::host
