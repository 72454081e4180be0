#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tavel::updates {

/// What the update manifest offers for one target ("windows-x86_64").
struct Manifest {
    QString version;
    QString notes;
    QString pubDate; ///< empty when the manifest gives none
    QUrl url;
    QByteArray signature;
};

/// Reads the manifest's JSON for `target`. Throws std::runtime_error when it is not a JSON
/// object, has no readable version or date, or lacks the target's entry, `url` or `signature`.
Manifest readManifest(const QByteArray &json, const QString &target);

/// The update offer the interface keeps: {version, notes, date}; notes made only of white space
/// become "Bug fixes and improvements.".
QVariantMap makeOffer(const QString &version, const QString &notes, const QString &date);

/// The target this program is built for, as the manifest keys it ("windows-x86_64").
QString currentTarget();

} // namespace tavel::updates
