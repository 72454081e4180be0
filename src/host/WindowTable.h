#pragma once

#include <QSize>

class QWindow;

namespace tavel::host {

/// How one of the program's two windows is set up when the process starts.
struct WindowSpec {
    const char *label;
    QSize size;
    QSize minimumSize; ///< empty: no minimum
    bool frameless;
    bool resizable;
    bool alwaysOnTop;
    bool skipTaskbar;
    bool visibleAtStart;
};

inline constexpr WindowSpec splashWindowSpec{"splashscreen", {480, 360}, {},   true,
                                             false,          true,       true, true};
inline constexpr WindowSpec mainWindowSpec{"main", {1280, 800}, {1024, 600}, false,
                                           true,   false,       false,       false};

/// Applies title, size, limits and flags, and centres the window on its screen. Does not show it.
void applyWindowSpec(QWindow &window, const WindowSpec &spec);

} // namespace tavel::host
