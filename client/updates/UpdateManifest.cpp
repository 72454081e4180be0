/*
 * Parses the update manifest JSON for one target, checks an installer's signed trusted comment
 * against that manifest, and builds the offer map and the target name. readManifest throws
 * std::runtime_error at the first missing or malformed field, while checkInstallerComment throws
 * VerificationError. installerComment writes the tab-separated fields that checkInstallerComment
 * reads back.
 */
#include "UpdateManifest.h"

#include "Minisign.h"
#include "Version.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <cmath>
#include <stdexcept>

namespace tavel::updates {
namespace {

[[noreturn]] void fail(const char *message) {
    throw std::runtime_error(message);
}

} // namespace

Manifest readManifest(const QByteArray &json, const QString &target) {
    // Checked before parsing, so an oversized body is never parsed.
    if (json.size() > manifestSizeLimit)
        fail("the update manifest is too large");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail("the updater response is not a JSON object");
    const QJsonObject root = document.object();

    Manifest manifest;
    manifest.version = root.value(u"version").toString();
    if (!parseVersion(manifest.version))
        fail("the `version` field of the updater response is not a version");
    manifest.notes = root.value(u"notes").toString();
    // pub_date is optional: when absent or null it stays empty. Any other value must parse as an
    // ISO date, so a number becomes an empty string and is refused.
    if (const QJsonValue date = root.value(u"pub_date"); !date.isUndefined() && !date.isNull()) {
        manifest.pubDate = date.toString();
        if (!QDateTime::fromString(manifest.pubDate, Qt::ISODateWithMs).isValid())
            fail("the `pub_date` field of the updater response is not a date");
    }
    // A missing platforms object or target entry yields an empty object, which then fails at the
    // url check.
    const QJsonObject entry =
        root.value(u"platforms").toObject().value(target).toObject();
    const QString url = entry.value(u"url").toString();
    if (url.isEmpty())
        fail("the `url` field was not set on the updater response");
    const QString signature = entry.value(u"signature").toString();
    if (signature.isEmpty())
        fail("the `signature` field was not set on the updater response");
    const QJsonValue size = entry.value(u"size");
    // The default of -1 marks a non-number; 0, 1024.5, a string, or anything past
    // installerSizeCeiling is refused.
    const double declared = size.toDouble(-1);
    // A double holds every whole number up to the ceiling exactly.
    if (!size.isDouble() || declared < 1 || declared > double(installerSizeCeiling) ||
        declared != std::floor(declared))
        fail("the `size` field of the updater response is not a size within the limit");
    manifest.url = QUrl(url, QUrl::StrictMode);
    manifest.signature = signature.toUtf8();
    manifest.size = qint64(declared);
    // This is the name the signed comment must match: a URL ending in /dl/app-1.4.0.msi gives
    // app-1.4.0.msi.
    manifest.fileName = manifest.url.fileName();
    if (!manifest.url.isValid() || manifest.fileName.isEmpty())
        fail("the `url` field of the updater response does not name a file");
    return manifest;
}

void checkInstallerComment(const QByteArray &trustedComment, const Manifest &manifest,
                           const QString &target, const QString &running) {
    const auto fields = commentFields(trustedComment);
    // An unreadable comment gives empty values, so it fails the check below just as missing fields
    // do.
    const auto field = [&](const char *name) {
        return fields ? QString::fromUtf8(fields->value(name)) : QString();
    };
    const QString file = field("file");
    const QString version = field("version");
    const QString platform = field("platform");
    if (file.isEmpty() || version.isEmpty() || platform.isEmpty())
        throw VerificationError("The update's signature does not say which file, version and "
                                "platform it is for.");
    // File, platform and version are compared in that order, and only the first mismatch is
    // reported.
    if (file != manifest.fileName)
        throw VerificationError(QStringLiteral("The update's signature is for another file (%1).")
                                    .arg(file)
                                    .toStdString());
    if (platform != target)
        throw VerificationError(
            QStringLiteral("The update's signature is for another platform (%1).")
                .arg(platform)
                .toStdString());
    if (version != manifest.version)
        throw VerificationError(
            QStringLiteral("The update's signature is for version %1, not %2.")
                .arg(version, manifest.version)
                .toStdString());
    // Checked again on the signed version itself, so a genuine but older signed installer is
    // refused.
    if (!isNewerVersion(version, running))
        throw VerificationError(
            QStringLiteral("The update's version %1 is not newer than this version (%2).")
                .arg(version, running)
                .toStdString());
}

QByteArray installerComment(const QString &fileName, const QString &version,
                            const QString &target, qint64 timestamp) {
    // For file a.msi, version 1.4.0, target windows-x86_64 and timestamp 100, this gives
    // "timestamp:100", "file:a.msi", "version:1.4.0" and "platform:windows-x86_64", joined by
    // tabs.
    return "timestamp:" + QByteArray::number(timestamp) + "\tfile:" + fileName.toUtf8() +
           "\tversion:" + version.toUtf8() + "\tplatform:" + target.toUtf8();
}

QVariantMap makeOffer(const QString &version, const QString &notes, const QString &date) {
    const QString trimmed = notes.trimmed();
    // Notes that are blank or only whitespace get a default line.
    return {{QStringLiteral("version"), version},
            {QStringLiteral("notes"),
             trimmed.isEmpty() ? QStringLiteral("Bug fixes and improvements.") : trimmed},
            {QStringLiteral("date"), date}};
}

QString currentTarget() {
#if defined(Q_OS_WIN)
    const QString os = QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    const QString os = QStringLiteral("darwin");
#else
    const QString os = QStringLiteral("linux");
#endif
    QString cpu = QSysInfo::buildCpuArchitecture();
    // Renamed to aarch64, so an arm64 macOS build gives darwin-aarch64.
    if (cpu == u"arm64")
        cpu = QStringLiteral("aarch64");
    return os + QLatin1Char('-') + cpu;
}

} // namespace tavel::updates
