#include "CartFrameLog.h"

#include "PosCartController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

namespace tavel::selling {

CartFrameLog::CartFrameLog(QObject *parent)
    : QObject(parent) {}

CartFrameLog::~CartFrameLog() {
    if (wanted() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    for (const auto &connection : std::as_const(m_windowConnections))
        disconnect(connection);
}

bool CartFrameLog::wanted() {
    static const bool on = qEnvironmentVariableIsSet("TAVEL_LOG_CART_FRAMES");
    return on;
}

qint64 CartFrameLog::monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void CartFrameLog::setCart(PosCartController *cart) {
    if (m_cart == cart)
        return;
    disconnect(m_cartConnection);
    m_cart = cart;
    if (cart && wanted()) {
        m_cartConnection = connect(cart, &PosCartController::totalsChanged, this,
                                   &CartFrameLog::cartChangedNow);
        watchKeys();
    }
    emit cartChanged();
}

void CartFrameLog::setWindow(QQuickWindow *window) {
    if (m_window == window)
        return;
    for (const auto &connection : std::as_const(m_windowConnections))
        disconnect(connection);
    m_windowConnections.clear();
    m_window = window;
    if (window && wanted()) {
        // Both come from the render thread; they are handled there, at the moment they happen.
        m_windowConnections.append(connect(window, &QQuickWindow::afterSynchronizing, this,
                                           &CartFrameLog::synchronized, Qt::DirectConnection));
        m_windowConnections.append(connect(window, &QQuickWindow::frameSwapped, this,
                                           &CartFrameLog::swapped, Qt::DirectConnection));
    }
    emit windowChanged();
}

void CartFrameLog::cartChangedNow() {
    qint64 units = 0;
    for (const CartLine &line : m_cart->cart().lines())
        units += line.quantity;
    m_lines = int(m_cart->cart().lines().size());
    m_units = units;
    m_changeKeyReceived = m_keyReceived;
    m_changeKeyTime = m_keyTime;
    ++m_changed;
    watchKeys();
    if (m_window)
        m_window->update();
}

void CartFrameLog::synchronized() {
    // The interface thread is blocked while the scene is synchronised: what changed before now
    // is in the frame being made.
    m_syncedLines = m_lines.load();
    m_syncedUnits = m_units.load();
    m_syncedKeyReceived = m_changeKeyReceived.load();
    m_syncedKeyTime = m_changeKeyTime.load();
    m_synced = m_changed.load();
}

void CartFrameLog::swapped() {
    const quint64 synced = m_synced.load();
    if (synced == m_logged.load())
        return;
    m_logged = synced;
    std::fprintf(stderr, "cart-frame %lld lines=%d units=%lld key=%lld xtime=%llu\n",
                 static_cast<long long>(monotonicMicroseconds()), m_syncedLines.load(),
                 static_cast<long long>(m_syncedUnits.load()),
                 static_cast<long long>(m_syncedKeyReceived.load()),
                 static_cast<unsigned long long>(m_syncedKeyTime.load()));
    std::fflush(stderr);
}

void CartFrameLog::watchKeys() {
    // The scanner's filter withholds a scan's Enter and is put in again whenever it is switched
    // on; the filter put in last sees events first, so this one goes in again after each change.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    app->removeEventFilter(this);
    app->installEventFilter(this);
}

bool CartFrameLog::eventFilter(QObject *watched, QEvent *event) {
    // The same press passes here once for the window and again for the item it is given to:
    // its first arrival is the one that counts.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->timestamp() != m_keyTime || m_keyReceived == 0) {
            m_keyTime = key->timestamp();
            m_keyReceived = monotonicMicroseconds();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavel::selling
