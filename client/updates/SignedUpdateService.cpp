/*
 * Checks for and installs signed updates. newerOffer fetches the manifest and its .minisig
 * signature through get, verifies the manifest bytes against the configured key, and keeps the
 * manifest only when it offers a newer version. check turns that result into an offer map. install
 * repeats the check, streams the installer into a fresh folder with the manifest's size as a cap,
 * verifies the file and its trusted comment, then hands it to the launcher and quits. get follows
 * each redirect itself so every hop is checked, and track records the replies in flight so the
 * destructor can abort them.
 */
#include "SignedUpdateService.h"

#include "Minisign.h"
#include "Version.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

#include <stdexcept>

namespace tavel::updates {
namespace {

// Counts requests, not redirects: hop 0 is the first request, and a redirect answer at hop 4 fails
// because 4 + 1 reaches 5, so at most four redirects are followed.
constexpr int redirectLimit = 5;
// Serves both as the mask for leftover folders and as the start of each QTemporaryDir template, so
// cleanup only matches folders that install creates.
constexpr QLatin1StringView installerFolderPrefix("installer-");

// Releases a reply with deleteLater, so it is not destroyed while Qt may still be delivering one
// of its signals.
struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Each failure here leaves as std::runtime_error, with the user's message converted through
// toStdString.
[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

// Delegates to the host's Updates URL scope; the messages at the call sites tell the user that
// https is required.
bool isSecure(const QUrl &url) {
    return host::isAllowed(host::UrlScope::Updates, url);
}

// Empty when the reply carries no HTTP status attribute, for example when the request failed
// before any response arrived.
std::optional<int> statusOf(const QNetworkReply &reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

// Only these codes are followed; any other 3xx code is returned as an ordinary reply and then
// refused by the callers' 2xx checks.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The file name the installer is kept under; the offered version is digits and dots only.
QString installerName(const Manifest &manifest, const QString &target) {
    // For version 1.4.0 on a target starting with "windows", .msi is appended; every other target
    // keeps the bare name.
    const QString name = QStringLiteral("orvin-tavel-%1").arg(manifest.version);
    return target.startsWith(u"windows") ? name + QStringLiteral(".msi") : name;
}

} // namespace

// Only a key that is blank after trimming yields null; a key that is present but malformed is
// refused later, when newerOffer calls readPublicKey.
std::unique_ptr<core::UpdateService> makeUpdateService(
    UpdateSettings settings, std::unique_ptr<host::InstallerLauncher> launcher) {
    if (settings.publicKey.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<SignedUpdateService>(std::move(settings), std::move(launcher));
}

SignedUpdateService::SignedUpdateService(UpdateSettings settings,
                                         std::unique_ptr<host::InstallerLauncher> launcher)
    : m_settings(std::move(settings))
    , m_launcher(std::move(launcher))
    , m_network(host::UrlScope::Updates) {
    // Runs at construction, so installer folders kept for the previous run's installer are cleared
    // on the next start.
    removeLeftoverInstallers();
}

QString SignedUpdateService::downloadDir() const {
    if (!m_settings.downloadDir.isEmpty())
        return m_settings.downloadDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/updates");
}

void SignedUpdateService::removeLeftoverInstallers() const {
    // Only the folders this service makes: a misdirected setting never empties someone's folder.
    QDir dir(downloadDir());
    const QStringList leftovers =
        dir.entryList({installerFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers)
        QDir(dir.filePath(name)).removeRecursively();
}

SignedUpdateService::~SignedUpdateService() {
    // Aborting finishes a reply at once, which resumes the call waiting on it.
    const auto inFlight = m_inFlight;
    for (QNetworkReply *reply : inFlight)
        reply->abort();
}

// Both finished and destroyed remove the reply, so the set drops each reply once it ends or is
// deleted; m_network is the context object, so these connections go when the manager goes.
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
    // Each pass sends one request: a redirect reply is released and the loop goes on with the
    // resolved target, while any other reply is returned to the caller.
    for (int hop = 0;; ++hop) {
        // Checked before every request, each redirect target included, so a permitted first
        // address cannot be redirected to one the scope refuses.
        if (!isSecure(url))
            fail(hop == 0 ? QStringLiteral("The update address is not secure (https is required).")
                          : QStringLiteral("The update server redirected to an address that is "
                                           "not secure (https is required)."));
        QNetworkRequest request(url);
        // With the manual policy, Qt hands back the 3xx reply instead of following it, so the
        // check above sees every hop.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // This is an idle timeout in milliseconds: the transfer is aborted after 60 s with no
        // data, however long the whole download takes.
        request.setTransferTimeout(int(downloadIdleLimit.count()));
        QNetworkReply *reply = track(m_network.get(request));
        // The optional limit caps the whole request; the timer uses the reply as its context, so
        // it cannot fire once the reply is gone.
        if (limit)
            QTimer::singleShot(*limit, reply, [reply] { reply->abort(); });
        // Runs for every hop, redirects included, so callers' handlers are attached to each reply;
        // install's readyRead handler therefore skips bodies that are not 2xx.
        if (onStart)
            onStart(reply);
        // A reply aborted inside onStart has already finished, so it is inspected without waiting.
        if (!reply->isFinished())
            co_await reply;
        const std::optional<int> status = statusOf(*reply);
        if (!status || !isRedirect(*status))
            co_return reply;
        // The target may be relative; it is resolved against the current URL at the bottom of the
        // loop.
        const QUrl target =
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        reply->deleteLater();
        if (hop + 1 >= redirectLimit)
            fail(QStringLiteral("The update server redirected too many times."));
        url = url.resolved(target);
    }
}

QCoro::Task<QByteArray> SignedUpdateService::fetchSmall(QUrl url, qint64 limit, QString what) {
    bool tooLarge = false;
    // The 30 s manifestLimit is an overall deadline here. The progress handler aborts as soon as
    // more than limit bytes have arrived, and it is attached to every hop.
    ReplyPtr reply(co_await get(url, manifestLimit, [&](QNetworkReply *r) {
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [&, r](qint64 received, qint64) {
            // The flag makes the abort happen only once; any later progress report is ignored.
            if (received > limit && !tooLarge) {
                tooLarge = true;
                r->abort();
            }
        });
    }));
    // The flag covers an abort made by the handler. The buffered size covers a body that finished
    // before any progress report went past the limit.
    if (tooLarge || reply->bytesAvailable() > limit)
        fail(QStringLiteral("the %1 is too large").arg(what));
    // Checked after the size, so a reply aborted for its size reports that and not a missing
    // status; without a status, Qt's error text is shown.
    const std::optional<int> status = statusOf(*reply);
    if (!status || *status < 200 || *status > 299)
        fail(QStringLiteral("the %1 could not be read (%2)")
                 .arg(what, status ? QString::number(*status) : reply->errorString()));
    co_return reply->readAll();
}

QCoro::Task<std::optional<Manifest>> SignedUpdateService::newerOffer() {
    // Without a key nothing read could be trusted: nothing is fetched.
    readPublicKey(m_settings.publicKey);
    // StrictMode keeps a malformed endpoint from being silently corrected into a different
    // address.
    const QUrl endpoint(m_settings.endpoint, QUrl::StrictMode);
    if (!isSecure(endpoint))
        fail(QStringLiteral(
            "The configured updater endpoint must use a secure protocol like `https`."));
    const QByteArray json =
        co_await fetchSmall(endpoint, manifestSizeLimit, QStringLiteral("update manifest"));
    // The signature sits beside the manifest: a path /latest.json becomes /latest.json.minisig,
    // with host and query unchanged.
    QUrl signatureUrl = endpoint;
    signatureUrl.setPath(endpoint.path() + QStringLiteral(".minisig"));
    const QByteArray signature = co_await fetchSmall(signatureUrl, manifestSignatureSizeLimit,
                                                     QStringLiteral("update manifest's signature"));
    // The raw bytes are verified before any JSON is parsed, so readManifest only sees signed
    // input; the trusted comment returned here is not checked.
    try {
        verifyBytes(json, signature, m_settings.publicKey);
    } catch (const VerificationError &error) {
        fail(QStringLiteral("the update manifest is not genuine: %1")
                 .arg(QString::fromUtf8(error.what())));
    }
    const Manifest manifest = readManifest(json, m_settings.target);
    // A version that is equal or older is no offer; isNewerVersion decides what counts as newer.
    if (!isNewerVersion(manifest.version, m_settings.runningVersion))
        co_return std::nullopt;
    co_return manifest;
}

QCoro::Task<QVariant> SignedUpdateService::check() {
    const std::optional<Manifest> manifest = co_await newerOffer();
    // An empty QVariant stands for "no update"; otherwise the offer map is returned, with default
    // notes when none were given.
    if (!manifest)
        co_return QVariant();
    co_return makeOffer(manifest->version, manifest->notes, manifest->pubDate);
}

QCoro::Task<void> SignedUpdateService::install(core::UpdateProgress progress) {
    // Refuses a second install while one is running; the Done guard below clears the flag however
    // the coroutine ends, a throw included.
    if (m_installing)
        fail(QStringLiteral("The update is already being installed."));
    m_installing = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_installing};

    // The manifest is fetched and verified anew for each install, so the file downloaded is the
    // one offered now.
    const std::optional<Manifest> manifest = co_await newerOffer();
    if (!manifest)
        fail(core::noUpdateToInstall());

    // A folder only this user can read; the installer inside is the file verified and run. Any
    // failure below removes the folder with what was downloaded (the file is closed first).
    if (!QDir().mkpath(downloadDir()))
        fail(QStringLiteral("The update could not be saved: the folder %1 could not be made.")
                 .arg(QDir::toNativeSeparators(downloadDir())));
    // QTemporaryDir replaces the six X's with a unique suffix and deletes the folder when `folder`
    // is destroyed, unless auto-removal is turned off before that.
    auto folder = std::make_unique<QTemporaryDir>(downloadDir() + QLatin1Char('/') +
                                                  installerFolderPrefix + QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        fail(QStringLiteral("The update could not be saved: %1").arg(folder->errorString()));
    QFile file(folder->filePath(installerName(*manifest, m_settings.target)));
    // NewOnly fails when the name already exists, so the installer is written to a newly created
    // file that only the owner can read and write.
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner |
                                                                  QFileDevice::WriteOwner))
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));

    qint64 received = 0;
    std::optional<qint64> total;
    bool started = false;
    bool writeFailed = false;
    bool tooLarge = false;
    // Reads Content-Length once, at the first 2xx data or after the download ends, and reports 0
    // of that total before any byte is counted.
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
    // No overall deadline is set, since an installer can take longer than the manifest's 30 s;
    // only the idle timeout in get applies.
    ReplyPtr reply(co_await get(manifest->url, std::nullopt, [&](QNetworkReply *r) {
        QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
            if (!isAnswer(r))
                return; // a redirect's or an error page's body is never kept
            start(r);
            const QByteArray chunk = r->readAll();
            // The download is refused when the server announces more than the declared size, or
            // when this chunk would pass it: with a size of 1000 and 900 bytes received, a
            // 200-byte chunk is refused before it is written.
            if ((total && *total > manifest->size) || received + chunk.size() > manifest->size) {
                tooLarge = true;
                r->abort();
                return;
            }
            // A short write aborts the download; the error is reported once the await returns.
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
    const auto announced = [&] {
        return QStringLiteral("The update is larger than announced (%1 bytes); it was not kept.")
            .arg(manifest->size);
    };
    if (tooLarge)
        fail(announced());
    if (writeFailed)
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    // A non-2xx answer reports its status. A reply without a status, or a 2xx reply that ended
    // with a network error, reports Qt's error text.
    const std::optional<int> status = statusOf(*reply);
    if (status && !isAnswer(reply.get()))
        fail(QStringLiteral("The update could not be downloaded (HTTP %1).").arg(*status));
    if (!status || reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("The update could not be downloaded: %1").arg(reply->errorString()));
    // The body can be complete without any readyRead having run, so start runs here too, and any
    // bytes still buffered are held to the same size cap before they are written.
    start(reply.get());
    if (const QByteArray rest = reply->readAll(); !rest.isEmpty()) {
        if (received + rest.size() > manifest->size)
            fail(announced());
        if (file.write(rest) != rest.size())
            fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
        received += rest.size();
    }
    // With a length header, the written byte count must equal it; without one, only the
    // declared-size cap applies.
    if (total && received != *total)
        fail(QStringLiteral("The update download was cut short."));
    if (progress)
        progress(received, total);
    // Flushed so that verify, reading through the same QFile, sees every byte that was written.
    if (!file.flush())
        fail(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));

    // Read back from the same open file: what was verified is what is handed over.
    const QByteArray comment = verify(file, manifest->signature, m_settings.publicKey,
                                      manifest->size);
    // Requires the signed comment to name this file, platform and version, and that version to be
    // newer; a throw here removes the folder.
    checkInstallerComment(comment, *manifest, m_settings.target, m_settings.runningVersion);
    file.close();

    // A non-empty string from the launcher is its refusal, passed on as the error; the folder is
    // then removed.
    if (const QString refused = m_launcher->startDetached(file.fileName()); !refused.isEmpty())
        fail(refused);
    // The installer reads the file after this process has ended.
    folder->setAutoRemove(false);
    // Reached only after a successful start: the folder is kept for the installer, and the program
    // is asked to end.
    m_launcher->quit();
}

} // namespace tavel::updates
