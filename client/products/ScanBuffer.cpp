/*
 * Collects printable key presses into a buffer and, on Return, Enter or Tab, hands back the
 * buffered code if it is long enough and came fast enough. Every press first drops a stale buffer,
 * so a pause longer than the gap starts the count again; wouldComplete asks the terminator's
 * question without changing the buffer.
 */
#include "ScanBuffer.h"

#include <QList>

namespace tavel::products {

bool ScanBuffer::isTerminator(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

bool ScanBuffer::stale(qint64 nowMs) const {
    return !m_buffer.isEmpty() && nowMs - m_lastMs > m_maxGapMs;
}

std::optional<QString> ScanBuffer::candidate(qint64 nowMs) const {
    if (stale(nowMs))
        return std::nullopt;
    const QString code = m_buffer.trimmed();
    // Both counts must reach minLength: with minLength 4, "ab  " from four presses trims to "ab"
    // and is refused.
    if (code.size() >= m_minLength && m_count >= m_minLength)
        return code;
    return std::nullopt;
}

bool ScanBuffer::wouldComplete(int key, qint64 nowMs) const {
    return isTerminator(key) && candidate(nowMs).has_value();
}

std::optional<QString> ScanBuffer::press(int key, const QString &text,
                                         Qt::KeyboardModifiers modifiers, qint64 nowMs) {
    if (stale(nowMs))
        reset();
    if (isTerminator(key)) {
        const std::optional<QString> code = candidate(nowMs);
        // Cleared on every terminator, whether or not it completed a scan.
        reset();
        return code;
    }
    // One printable character without Ctrl, Alt or the system key: Shift (capitals) and
    // keypad digits count.
    const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QList<uint> codePoints = text.toUcs4();
    if (!command && codePoints.size() == 1 && QChar::isPrint(char32_t(codePoints.first()))) {
        m_buffer += text;
        ++m_count;
        m_lastMs = nowMs;
    }
    return std::nullopt;
}

void ScanBuffer::reset() {
    m_buffer.clear();
    m_count = 0;
}

} // namespace tavel::products
