#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavel::updates {

/// A dotted version ("1.10.0") as its numbers; nothing when the text is not dotted numbers.
/// A leading "v" is allowed ("v1.4.0").
std::optional<QList<quint64>> parseVersion(const QString &text);

/// Compares number by number, missing numbers counting as 0 (1.4 equals 1.4.0): below zero when
/// `a` is older, zero when equal, above zero when newer.
int compareVersions(const QList<quint64> &a, const QList<quint64> &b);

/// Whether `offered` is a readable version strictly newer than `running`.
bool isNewerVersion(const QString &offered, const QString &running);

} // namespace tavel::updates
