#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace tavel::products {

/// Tells a keyboard-wedge scanner's burst of key presses from typing: a scan is at least
/// `minLength` printable characters, each within `maxGapMs` of the one before, ended by Enter
/// (or Tab, which some scanners are set to send instead).
///
/// Fed every key press with the time it was seen; answers the scanned code for the press that
/// completes a scan (that press is to be withheld from the focused element). Character keys are
/// never withheld.
class ScanBuffer {
public:
    static constexpr int defaultMinLength = 4;
    static constexpr qint64 defaultMaxGapMs = 50;

    explicit ScanBuffer(int minLength = defaultMinLength, qint64 maxGapMs = defaultMaxGapMs)
        : m_minLength(minLength)
        , m_maxGapMs(maxGapMs) {}

    /// One key press: `text` is what the key types (empty for keys that type nothing).
    std::optional<QString> press(int key, const QString &text, Qt::KeyboardModifiers modifiers,
                                 qint64 nowMs);
    /// Whether a press of `key` at `nowMs` would complete a scan, without changing anything.
    bool wouldComplete(int key, qint64 nowMs) const;
    void reset();

    void setMinLength(int length) { m_minLength = length; }
    void setMaxGapMs(qint64 gap) { m_maxGapMs = gap; }
    int minLength() const { return m_minLength; }
    qint64 maxGapMs() const { return m_maxGapMs; }
    const QString &buffer() const { return m_buffer; }

    static bool isTerminator(int key);

private:
    bool stale(qint64 nowMs) const;
    std::optional<QString> candidate(qint64 nowMs) const;

    int m_minLength;
    qint64 m_maxGapMs;
    QString m_buffer;
    int m_count = 0;
    qint64 m_lastMs = 0;
};

} // namespace tavel::products
