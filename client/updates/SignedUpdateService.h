#pragma once

#include "UpdateManifest.h"
#include "core/UpdateService.h"
#include "host/InstallerLauncher.h"
#include "host/ScopedNetworkAccessManager.h"

#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

class QNetworkReply;

namespace tavel::updates {

/// Where updates come from and what they are checked against; fixed when the program is built
/// (see the composition root), given by tests.
struct UpdateSettings {
    QString endpoint;     ///< the manifest's https address
    QByteArray publicKey; ///< the minisign public-key file, Base64 (empty: installs are refused)
    QString runningVersion;
    QString target = currentTarget();
    /// Where installers are downloaded, each into an owner-only folder of its own; empty: the
    /// "updates" folder of the program's local data. An installer handed to the system must
    /// outlive the program, so it is removed when the next service is made (the next start).
    QString downloadDir = {};
};

/// The update service the program runs with, or nothing when the build holds no update key:
/// without a key no offer could be trusted, so updates are never checked for at all.
std::unique_ptr<core::UpdateService> makeUpdateService(
    UpdateSettings settings, std::unique_ptr<host::InstallerLauncher> launcher);

/// Reads the manifest and its minisign signature over https and verifies it against the built-in
/// key, offers only a newer version, downloads the installer (at most the size the manifest
/// declares) into a private folder, verifies its minisign signature and that its signed trusted
/// comment names the offered file, version and this platform, and hands exactly that file to the
/// launcher, which starts it and ends the program. Every address on the way (the endpoint, the
/// installer's address and each redirect) must be https. Nothing is fetched without a key.
class SignedUpdateService : public core::UpdateService {
public:
    static constexpr std::chrono::milliseconds manifestLimit{30'000};
    static constexpr std::chrono::milliseconds downloadIdleLimit{60'000};

    SignedUpdateService(UpdateSettings settings, std::unique_ptr<host::InstallerLauncher> launcher);
    ~SignedUpdateService() override;

    QCoro::Task<QVariant> check() override;
    QCoro::Task<void> install(core::UpdateProgress progress) override;

private:
    /// The manifest when it offers a newer version, else nothing.
    QCoro::Task<std::optional<Manifest>> newerOffer();
    /// Sends a GET, following redirects itself so that each one can be held to https. The
    /// reply that is answered last (not a redirect) is returned, finished.
    QCoro::Task<QNetworkReply *> get(QUrl url, std::optional<std::chrono::milliseconds> limit,
                                     std::function<void(QNetworkReply *)> onStart = {});
    QNetworkReply *track(QNetworkReply *reply);
    /// The whole body of a small file (the manifest, its signature): refused past `limit` bytes.
    QCoro::Task<QByteArray> fetchSmall(QUrl url, qint64 limit, QString what);
    QString downloadDir() const;
    void removeLeftoverInstallers() const;

    UpdateSettings m_settings;
    std::unique_ptr<host::InstallerLauncher> m_launcher;
    /// Before the manager: its replies, destroyed with it, still remove themselves from here.
    QSet<QNetworkReply *> m_inFlight;
    host::ScopedNetworkAccessManager m_network;
    bool m_installing = false;
};

} // namespace tavel::updates
