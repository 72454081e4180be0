#pragma once

// What tests do to the client the way a user would: sign in, find an item on screen, move
// through a screen with the keyboard.

#include "core/ApiClient.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace tavel::testing {

/// Signs `api` in; whether it worked. QCoro's waitFor() does not hand an exception back out, so
/// a failure is caught here.
inline QCoro::Task<bool> signIn(core::ApiClient *api, QString email, QString password) {
    try {
        co_await api->login(email, password);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

/// The first visible item named `name` below `item`, itself included (dialogs live in the
/// window's overlay, which is below its content item too).
inline QQuickItem *findItem(QQuickItem *item, QStringView name) {
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

/// The object name of the item with the keyboard focus, or of its nearest named parent (a
/// field's name sits on its wrapper, the focus on the editor inside).
inline QString focusedName(QQuickWindow *window) {
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return QString();
}

/// Presses Tab until the item named `name` has the focus (at most 12 times); whether it got it.
inline bool tabTo(QQuickWindow *window, const QString &name) {
    for (int i = 0; i < 12 && focusedName(window) != name; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    return focusedName(window) == name;
}

/// Types `text` (Latin-1) key by key, as a person or a scanner does.
inline void typeKeys(QQuickWindow *window, const QString &text) {
    for (const QChar ch : text)
        QTest::keyClick(window, ch.toLatin1());
}

} // namespace tavel::testing
