#include "Version.h"

#include <limits>

namespace tavel::updates {

std::optional<QList<quint64>> parseVersion(const QString &text) {
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('v')))
        body.remove(0, 1);
    if (body.isEmpty())
        return std::nullopt;
    QList<quint64> numbers;
    for (const QString &part : body.split(QLatin1Char('.'))) {
        if (part.isEmpty() || part.size() > 18)
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        numbers.append(part.toULongLong());
    }
    return numbers;
}

int compareVersions(const QList<quint64> &a, const QList<quint64> &b) {
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < a.size() ? a[i] : 0;
        const quint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(const QString &offered, const QString &running) {
    const auto a = parseVersion(offered);
    const auto b = parseVersion(running);
    return a && b && compareVersions(*a, *b) > 0;
}

} // namespace tavel::updates
