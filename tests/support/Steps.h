#pragma once

// What tests do to the client the way a user would: sign in, find an item on screen.

#include "core/ApiClient.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QString>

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

} // namespace tavel::testing
