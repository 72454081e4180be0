#include "ScannerListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>

namespace tavel::products {

namespace {

qint64 steadyMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

ScannerListener::ScannerListener(QObject *parent)
    : QObject(parent) {
    listen(true);
}

qint64 ScannerListener::timeOf(const QKeyEvent *key) const {
    if (m_clock)
        return m_clock();
    // When the key was pressed, as the window system stamped it: a busy moment of the interface
    // (a list being laid out) delays the handling of a burst's keys but not their stamps, so the
    // burst still reads as one.
    return key->timestamp() != 0 ? qint64(key->timestamp()) : steadyMs();
}

ScannerListener::~ScannerListener() {
    listen(false);
}

void ScannerListener::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    listen(enabled);
    emit enabledChanged();
}

void ScannerListener::setMinLength(int length) {
    if (length == m_buffer.minLength())
        return;
    m_buffer.setMinLength(length);
    emit settingsChanged();
}

void ScannerListener::setMaxGap(int ms) {
    if (ms == m_buffer.maxGapMs())
        return;
    m_buffer.setMaxGapMs(ms);
    emit settingsChanged();
}

void ScannerListener::listen(bool on) {
    auto *app = QCoreApplication::instance();
    if (!app || on == m_listening)
        return;
    if (on)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
    m_listening = on;
}

bool ScannerListener::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Asked of the focused element before a key press may trigger a shortcut: claiming the
        // key for a scan keeps a terminator from triggering, say, a dialog's default action.
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_buffer.wouldComplete(key->key(), timeOf(key))) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        // A window hands each key press on to its focused item, which passes this filter again:
        // only the window's own delivery counts.
        if (!watched->isWindowType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<QString> code =
            m_buffer.press(key->key(), key->text(), key->modifiers(), timeOf(key));
        if (!code)
            return false;
        m_withheldKey = key->key();
        emit scanned(*code);
        return true;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_withheldKey == 0 || key->key() != m_withheldKey || key->isAutoRepeat())
            return false;
        if (watched->isWindowType())
            m_withheldKey = 0;
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavel::products
