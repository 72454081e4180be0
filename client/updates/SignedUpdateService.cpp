#include "SignedUpdateService.h"

#include "Minisign.h"
#include "Version.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkReply>
#include <QTimer>

#include <stdexcept>

namespace tavel::updates {
namespace {

constexpr int redirectLimit = 5;
constexpr qint64 manifestSizeLimit = 1024 * 1024;

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

bool isSecure(const QUrl &url) {
    return host::isAllowed(host::UrlScope::Updates, url);
}

std::optional<int> statusOf(const QNetworkReply &reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The file name the installer is kept under; the offered version is digits and dots only.
QString installerName(const Manifest &manifest, const QString &target) {
    const QString name = QStringLiteral("orvin-tavel-%1").arg(manifest.version);
    return target.startsWith(u"windows") ? name + QStringLiteral(".msi") : name;
}

} // namespace

SignedUpdateService::SignedUpdateService(UpdateSettings settings,
                                         std::unique_ptr<host::InstallerLauncher> launcher)
    : m_settings(std::move(settings))
    , m_launcher(std::move(launcher))
    , m_network(host::UrlScope::Updates) {}

SignedUpdateService::~SignedUpdateService() {
    // Aborting finishes a reply at once, which resumes the call waiting on it.
    const auto inFlight = m_inFlight;
    for (QNetworkReply *reply : inFlight)
        reply->abort();
}

QNetworkReply *SignedUpdateService::track(QNetworkReply *reply) {
    m_inFlight.insert(reply);
    QObject::connect(reply, &QNetworkReply::finished, &m_network,
                     [this, reply] { m_inFlight.remove(reply); });
    QObject::connect(reply, &QObject::destroyed, &m_network,
                     [this, reply] { m_inFlight.remove(reply); });
    return reply;
}

QCoro::Task<QNetworkReply *> SignedUpdateService::get(
    QUrl url, std::optional<std::chrono::milliseconds> limit,
    std::function<void(QNetworkReply *)> onStart) {
    for (int hop = 0;; ++hop) {
        if (!isSecure(url))
            fail(hop == 0 ? QStringLiteral("The update address is not secure (https is required).")
                          : QStringLiteral("The update server redirected to an address that is "
                                           "not secure (https is required)."));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(int(downloadIdleLimit.count()));
        QNetworkReply *reply = track(m_network.get(request));
        if (limit)
            QTimer::singleShot(*limit, reply, [reply] { reply->abort(); });
        if (onStart)
            onStart(reply);
        if (!reply->isFinished())
            co_await reply;
        const std::optional<int> status = statusOf(*reply);
        if (!status || !isRedirect(*status))
            co_return reply;
        const QUrl target =
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        reply->deleteLater();
        if (hop + 1 >= redirectLimit)
            fail(QStringLiteral("The update server redirected too many times."));
        url = url.resolved(target);
    }
}

QCoro::Task<std::optional<Manifest>> SignedUpdateService::newerOffer() {
    const QUrl endpoint(m_settings.endpoint, QUrl::StrictMode);
    if (!isSecure(endpoint))
        fail(QStringLiteral(
            "The configured updater endpoint must use a secure protocol like `https`."));
    ReplyPtr reply(co_await get(endpoint, manifestLimit));
    const std::optional<int> status = statusOf(*reply);
    if (!status || *status < 200 || *status > 299)
        fail(QStringLiteral("the update manifest could not be read (%1)")
                 .arg(status ? QString::number(*status) : reply->errorString()));
    if (reply->bytesAvailable() > manifestSizeLimit)
        fail(QStringLiteral("the update manifest is too large"));
    const Manifest manifest = readManifest(reply->readAll(), m_settings.target);
    if (!isNewerVersion(manifest.version, m_settings.runningVersion))
        co_return std::nullopt;
    co_return manifest;
}

QCoro::Task<QVariant> SignedUpdateService::check() {
    const std::optional<Manifest> manifest = co_await newerOffer();
    if (!manifest)
        co_return QVariant();
    co_return makeOffer(manifest->version, manifest->notes, manifest->pubDate);
}

QCoro::Task<void> SignedUpdateService::install(core::UpdateProgress progress) {
    if (m_installing)
        fail(QStringLiteral("The update is already being installed."));
    m_installing = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_installing};

    const std::optional<Manifest> manifest = co_await newerOffer();
    if (!manifest)
        fail(core::noUpdateToInstall());
    // Checked before anything is fetched: a key that cannot verify means nothing is downloaded.
    readPublicKey(m_settings.publicKey);

    // A folder only this user can read; the installer inside is the file verified and run.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        fail(QStringLiteral("The update could not be saved: %1").arg(folder->errorString()));
    QFile file(folder->filePath(installerName(*manifest, m_settings.target)));
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner |
                                                                  QFileDevice::WriteOwner))
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));

    qint64 received = 0;
    std::optional<qint64> total;
    bool started = false;
    bool writeFailed = false;
    const auto start = [&](QNetworkReply *reply) {
        if (started)
            return;
        started = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        total = length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt;
        if (progress)
            progress(0, total);
    };
    const auto isAnswer = [](QNetworkReply *reply) {
        const std::optional<int> status = statusOf(*reply);
        return status && *status >= 200 && *status <= 299;
    };
    ReplyPtr reply(co_await get(manifest->url, std::nullopt, [&](QNetworkReply *r) {
        QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
            if (!isAnswer(r))
                return; // a redirect's or an error page's body is never kept
            start(r);
            const QByteArray chunk = r->readAll();
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                r->abort();
                return;
            }
            received += chunk.size();
            if (progress)
                progress(received, total);
        });
    }));
    if (writeFailed)
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    const std::optional<int> status = statusOf(*reply);
    if (status && !isAnswer(reply.get()))
        fail(QStringLiteral("The update could not be downloaded (HTTP %1).").arg(*status));
    if (!status || reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("The update could not be downloaded: %1").arg(reply->errorString()));
    start(reply.get());
    if (const QByteArray rest = reply->readAll(); !rest.isEmpty()) {
        if (file.write(rest) != rest.size())
            fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
        received += rest.size();
    }
    if (total && received != *total)
        fail(QStringLiteral("The update download was cut short."));
    if (progress)
        progress(received, total);
    if (!file.flush())
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));

    // Read back from the same open file: what was verified is what is handed over.
    verify(file, manifest->signature, m_settings.publicKey);
    file.close();

    if (const QString refused = m_launcher->startDetached(file.fileName()); !refused.isEmpty())
        fail(refused);
    // The installer reads the file after this process has ended.
    folder->setAutoRemove(false);
    m_launcher->quit();
}

} // namespace tavel::updates
