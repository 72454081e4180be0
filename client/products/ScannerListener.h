#pragma once

#include "ScanBuffer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QKeyEvent;

namespace tavel::products {

/// Watches every key press of the program's windows, whatever has the focus, and reports each
/// keyboard-wedge scan (see ScanBuffer) through scanned().
///
/// While enabled it filters the application's events, so it sees a key before the window hands
/// it to the focused element; it withholds only the Enter (or Tab) that completes a scan, and
/// that key's shortcut and release, so the scan neither submits a form nor triggers a shortcut.
/// Disabled, it sees nothing; its buffer survives and is emptied by the gap rule at the next key.
class ScannerListener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int minLength READ minLength WRITE setMinLength NOTIFY settingsChanged)
    Q_PROPERTY(int maxGap READ maxGap WRITE setMaxGap NOTIFY settingsChanged)
public:
    using Clock = std::function<qint64()>;

    explicit ScannerListener(QObject *parent = nullptr);
    ~ScannerListener() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int minLength() const { return m_buffer.minLength(); }
    void setMinLength(int length);
    int maxGap() const { return int(m_buffer.maxGapMs()); }
    void setMaxGap(int ms);

    /// Replaces the keys' own time stamps with a clock (tests).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    Q_INVOKABLE void reset() { m_buffer.reset(); }

signals:
    void enabledChanged();
    void settingsChanged();
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listen(bool on);
    qint64 timeOf(const QKeyEvent *key) const;

    ScanBuffer m_buffer;
    Clock m_clock;
    bool m_enabled = true;
    bool m_listening = false;
    /// The terminator withheld last, so that its release is withheld too.
    int m_withheldKey = 0;
};

} // namespace tavel::products
