#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tavel::updates {

/// The manifest is a JSON file signed with the same minisign key as the installers: its
/// signature file lies beside it under the manifest's address with ".minisig" appended
/// ("updater.json" -> "updater.json.minisig"), so the manifest's format stays as it is and a
/// standard `minisign -S -m updater.json` makes the signature. Both are read whole, within
/// these limits.
inline constexpr qint64 manifestSizeLimit = 64 * 1024;
inline constexpr qint64 manifestSignatureSizeLimit = 4 * 1024;
/// No installer is downloaded past this size, whatever the manifest declares.
inline constexpr qint64 installerSizeCeiling = 512LL * 1024 * 1024;

/// What the update manifest offers for one target ("windows-x86_64").
struct Manifest {
    QString version;
    QString notes;
    QString pubDate; ///< empty when the manifest gives none
    QUrl url;
    QByteArray signature;
    qint64 size = 0; ///< the installer's size in bytes as declared, 1 .. installerSizeCeiling
    /// The last segment of the installer's address: the name its signature must give.
    QString fileName;
};

/// Reads the manifest's JSON for `target`. Throws std::runtime_error when it is larger than
/// manifestSizeLimit, not a JSON object, has no readable version or date, or lacks the target's
/// entry, `url`, `signature` or a whole `size` within installerSizeCeiling.
Manifest readManifest(const QByteArray &json, const QString &target);

/// The installer's signed trusted comment must name what the manifest offers:
/// "timestamp:<t>\tfile:<file name>\tversion:<version>\tplatform:<target>". Throws
/// VerificationError (the user's message) when it names another file, version or platform,
/// or a version that is not newer than `running`: a genuinely signed older installer or another
/// platform's cannot be passed off under the manifest's name.
void checkInstallerComment(const QByteArray &trustedComment, const Manifest &manifest,
                           const QString &target, const QString &running);

/// The trusted comment a release's installer is signed with (see checkInstallerComment).
QByteArray installerComment(const QString &fileName, const QString &version,
                            const QString &target, qint64 timestamp);

/// The update offer the interface keeps: {version, notes, date}; notes made only of white space
/// become "Bug fixes and improvements.".
QVariantMap makeOffer(const QString &version, const QString &notes, const QString &date);

/// The target this program is built for, as the manifest keys it ("windows-x86_64").
QString currentTarget();

} // namespace tavel::updates
