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
};

/// Reads the manifest over https, offers only a newer version, downloads the installer into a
/// private temporary folder, verifies its minisign signature against the built-in key and hands
/// exactly that file to the launcher, which starts it and ends the program. Every address on the
/// way (the endpoint, the installer's address and each redirect) must be https.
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

    UpdateSettings m_settings;
    std::unique_ptr<host::InstallerLauncher> m_launcher;
    /// Before the manager: its replies, destroyed with it, still remove themselves from here.
    QSet<QNetworkReply *> m_inFlight;
    host::ScopedNetworkAccessManager m_network;
    bool m_installing = false;
};

} // namespace tavel::updates
