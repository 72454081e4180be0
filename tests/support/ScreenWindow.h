#pragma once

// One routed screen alone in a 1280 × 800 window, as the frame shows it: the screen's type from
// its QML module, given the session and a toast centre of its own.

#include "core/Session.h"
#include "host/QmlConfinement.h"
#include "ui/ToastCenter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace tavel::testing {

class ScreenWindow {
public:
    ScreenWindow(const QString &module, const QString &screen, core::Session *session) {
        host::confineEngine(m_engine);
        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral("import QtQuick\nimport %1\nimport Tavel.Core\n"
                                         "Window { id: w; width: 1280; height: 800; visible: true\n"
                                         "  required property Session session\n"
                                         "  required property var toasts\n"
                                         "  %2 { anchors.fill: parent; session: w.session;"
                                         " toasts: w.toasts } }")
                              .arg(module, screen)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tavel/test-%1.qml").arg(screen)));
        m_root.reset(component.createWithInitialProperties(
            {{QStringLiteral("session"), QVariant::fromValue(session)},
             {QStringLiteral("toasts"), QVariant::fromValue(&m_toasts)}}));
        m_error = component.errorString();
    }

    ScreenWindow(const ScreenWindow &) = delete;
    ScreenWindow &operator=(const ScreenWindow &) = delete;

    /// The window, null when the screen did not load (error() says why).
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_root.get()); }
    QString error() const { return m_error; }
    ui::ToastCenter &toasts() { return m_toasts; }

    /// Brings the window forward and waits until it has the keyboard.
    bool activate() const {
        if (!window())
            return false;
        window()->requestActivate();
        return QTest::qWaitForWindowActive(window());
    }

    template <class T> T *find(const QString &name = {}) const {
        return m_root ? m_root->findChild<T *>(name) : nullptr;
    }

private:
    // Declared before the engine and the root so that they go first.
    ui::ToastCenter m_toasts;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QString m_error;
};

} // namespace tavel::testing
