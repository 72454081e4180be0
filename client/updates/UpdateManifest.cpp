#include "UpdateManifest.h"

#include "Version.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <stdexcept>

namespace tavel::updates {
namespace {

[[noreturn]] void fail(const char *message) {
    throw std::runtime_error(message);
}

} // namespace

Manifest readManifest(const QByteArray &json, const QString &target) {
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
    if (const QJsonValue date = root.value(u"pub_date"); !date.isUndefined() && !date.isNull()) {
        manifest.pubDate = date.toString();
        if (!QDateTime::fromString(manifest.pubDate, Qt::ISODateWithMs).isValid())
            fail("the `pub_date` field of the updater response is not a date");
    }
    const QJsonObject entry =
        root.value(u"platforms").toObject().value(target).toObject();
    const QString url = entry.value(u"url").toString();
    if (url.isEmpty())
        fail("the `url` field was not set on the updater response");
    const QString signature = entry.value(u"signature").toString();
    if (signature.isEmpty())
        fail("the `signature` field was not set on the updater response");
    manifest.url = QUrl(url, QUrl::StrictMode);
    manifest.signature = signature.toUtf8();
    return manifest;
}

QVariantMap makeOffer(const QString &version, const QString &notes, const QString &date) {
    const QString trimmed = notes.trimmed();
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
    if (cpu == u"arm64")
        cpu = QStringLiteral("aarch64");
    return os + QLatin1Char('-') + cpu;
}

} // namespace tavel::updates
