#pragma once

#include "PosCartController.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <atomic>

namespace tavel::selling {

/// For timing the counter through the window system: when the environment variable
/// TAVEL_LOG_CART_FRAMES is set, each frame swap that first shows a changed cart writes one line
/// to standard error,
///
///     cart-frame <CLOCK_MONOTONIC in µs> lines=<cart lines> units=<units in the cart>
///         key=<CLOCK_MONOTONIC in µs when the last key before the change reached the program>
///         xtime=<that key's time stamp from the X server, in ms>
///
/// (one line), so a script driving the program can measure from the key it sent to the frame on
/// screen: the X server stamps input with CLOCK_MONOTONIC milliseconds. Without the variable it
/// does nothing at all.
class CartFrameLog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::selling::PosCartController *cart READ cart WRITE setCart NOTIFY cartChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit CartFrameLog(QObject *parent = nullptr);
    ~CartFrameLog() override;

    static bool wanted();
    /// Microseconds of CLOCK_MONOTONIC (Python's time.monotonic() on Linux reads the same clock).
    static qint64 monotonicMicroseconds();

    PosCartController *cart() const { return m_cart; }
    void setCart(PosCartController *cart);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void cartChanged();
    void windowChanged();

private:
    void cartChangedNow();
    void synchronized();
    void swapped();
    void watchKeys();

    QPointer<PosCartController> m_cart;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_cartConnection;
    QList<QMetaObject::Connection> m_windowConnections;
    // Written on the interface thread; read on the render thread while the interface thread
    // waits for the scene to be synchronised, or after.
    std::atomic<quint64> m_changed{0};
    std::atomic<quint64> m_synced{0};
    std::atomic<quint64> m_logged{0};
    std::atomic<int> m_lines{0};
    std::atomic<qint64> m_units{0};
    std::atomic<int> m_syncedLines{0};
    std::atomic<qint64> m_syncedUnits{0};
    // The last key press seen (interface thread only), and the one before the change shown.
    qint64 m_keyReceived = 0;
    quint64 m_keyTime = 0;
    std::atomic<qint64> m_changeKeyReceived{0};
    std::atomic<quint64> m_changeKeyTime{0};
    std::atomic<qint64> m_syncedKeyReceived{0};
    std::atomic<quint64> m_syncedKeyTime{0};
};

} // namespace tavel::selling
