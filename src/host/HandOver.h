#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavel::host {

/// What the hand-over does to the two windows. Implementations swallow their own failures and
/// skip a window that no longer exists; they may be called from any thread.
class WindowOps {
public:
    virtual ~WindowOps() = default;
    /// Returns once the main window is on screen (or known to be gone), not merely once showing it
    /// has been asked for: the pause that follows is what the user sees between the two windows.
    virtual void showAndFocusMain() = 0;
    virtual void closeSplash() = 0;
};

/// Hands over from the splash window to the main window exactly once per process.
///
/// Two callers race for it: the interface's `close_splashscreen` command and the fallback thread
/// started at process start. An atomic exchange decides; the loser returns at once. The pause
/// between showing the main window and closing the splash blocks only the calling thread, so the
/// command is expected to run off the GUI thread (see HostCommands).
class HandOver {
public:
    static constexpr std::chrono::milliseconds defaultPause{150};
    static constexpr std::chrono::milliseconds defaultFallbackDelay{6000};

    explicit HandOver(WindowOps &ops, std::chrono::milliseconds pause = defaultPause);
    ~HandOver();

    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;

    /// Performs the hand-over unless it already happened. Returns whether this call performed it.
    bool run();

    /// Starts the fallback thread: after `delay` it calls run(). Destroying the object stops the
    /// thread without waiting out the delay.
    void startFallback(std::chrono::milliseconds delay = defaultFallbackDelay);

    bool done() const { return m_done.load(); }

private:
    WindowOps &m_ops;
    std::chrono::milliseconds m_pause;
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_fallback;
};

} // namespace tavel::host
