#include "HandOver.h"

namespace tavel::host {

HandOver::HandOver(WindowOps &ops, std::chrono::milliseconds pause)
    : m_ops(ops)
    , m_pause(pause) {}

HandOver::~HandOver() {
    if (m_fallback.joinable()) {
        m_fallback.request_stop();
        m_fallback.join();
    }
}

bool HandOver::run() {
    if (m_done.exchange(true))
        return false;
    try {
        m_ops.showAndFocusMain();
    } catch (...) {
        // A window that cannot be shown must not keep the program from starting.
    }
    std::this_thread::sleep_for(m_pause);
    try {
        m_ops.closeSplash();
    } catch (...) {
    }
    return true;
}

void HandOver::startFallback(std::chrono::milliseconds delay) {
    if (m_fallback.joinable())
        return;
    m_fallback = std::jthread([this, delay](std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        // Wakes early only when asked to stop; then the hand-over is not performed.
        m_wake.wait_for(lock, stop, delay, [] { return false; });
        if (stop.stop_requested())
            return;
        lock.unlock();
        run();
    });
}

} // namespace tavel::host
