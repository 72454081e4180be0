// The update service against the local back end over TLS: the manifest, the download, the
// signature check and the hand-over to the installer (a fake).

#include "FakeLauncher.h"
#include "TestSigner.h"
#include "devserver/Server.h"
#include "updates/SignedUpdateService.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace tavel::updates;
using tavel::tests::FakeLauncher;
using tavel::tests::LauncherLog;
using tavel::tests::TestSigner;

namespace {

// One call of the install's progress callback: the bytes received so far and the total, when it is
// known.
struct Step {
    qint64 received;
    std::optional<qint64> total;
};

// Turns a task's exception into its what() text, or an empty string on success, so tests can
// compare failures as strings under QCoro::waitFor.
QCoro::Task<QString> failureOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
        co_return QString();
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
}

// Returns the check's answer, or an invalid QVariant after storing the exception text in failure.
// On success failure is left untouched, so callers pass in an empty one.
QCoro::Task<QVariant> offerOf(QCoro::Task<QVariant> task, QString &failure) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        co_return QVariant();
    }
}

} // namespace

class TstUpdateFlow : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // m_files is the folder both servers serve under /downloads/. m_downloads is the service's
    // download folder, which tests inspect for leftovers.
    QTemporaryDir m_files;
    QTemporaryDir m_downloads;
    std::unique_ptr<devserver::Server> m_server;
    // Serves the same folders over plain http, for the rows whose addresses are not secure.
    std::unique_ptr<devserver::Server> m_plainServer;
    TestSigner m_key;
    // Signs with a key the service is not configured to trust, for the wrong-key rows.
    TestSigner m_otherKey;
    QByteArray m_installer;
    QByteArray m_olderInstaller;

    // Chooses whether manifest() writes the .minisig beside the manifest with the trusted key,
    // with the other key, or not at all.
    enum class Signed { ByKey, ByOtherKey, Not };

    QString url(const QString &name) const {
        return QString::fromStdString(m_server->baseUrl()) + "/downloads/" + name;
    }

    void write(const QString &name, const QByteArray &bytes) {
        QFile file(m_files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    /// Writes a manifest offering `version` (1.4.0) with the given installer address, signature
    /// and declared size (the installer's), and its signature beside it.
    QString manifest(const QString &name, const QString &installerUrl, const QByteArray &signature,
                     const QString &version = "1.4.0", qint64 size = -1,
                     Signed manifestSigned = Signed::ByKey, const QString &padding = {}) {
        // A negative size means the real installer's size. The oversize and downgrade rows pass
        // their own.
        const QJsonObject entry{{"url", installerUrl},
                                {"signature", QString::fromUtf8(signature)},
                                {"size", size < 0 ? m_installer.size() : size}};
        const QJsonObject root{
            {"version", version},
            {"notes", "- Faster sync\n- Clearer receipts" + padding},
            {"pub_date", "2026-12-01T00:00:00Z"},
            {"platforms", QJsonObject{{"windows-x86_64", entry}}}};
        const QByteArray json = QJsonDocument(root).toJson();
        write(name, json);
        // The old signature is removed first, so Signed::Not really leaves none (the server
        // answers 404) instead of reusing one written earlier for the same name.
        QFile::remove(m_files.filePath(name + ".minisig"));
        if (manifestSigned != Signed::Not)
            write(name + ".minisig",
                  (manifestSigned == Signed::ByKey ? m_key : m_otherKey)
                      .signatureFile(json, true, "timestamp:1767225600\tfile:" + name.toUtf8()));
        return url(name);
    }

    /// The installer's signature as a release carries it: its trusted comment names the file,
    /// the version and the platform.
    QByteArray signedFor(const QByteArray &bytes, const QString &file, const QString &version,
                         const QString &platform = "windows-x86_64", bool prehashed = true) {
        // The comment carries file, version, platform and a timestamp. The refusal rows show the
        // service compares the first three with the manifest and the address.
        return m_key.manifestSignature(bytes, prehashed,
                                       installerComment(file, version, platform, 1767225600));
    }
    QByteArray goodSignature(bool prehashed = true) {
        return signedFor(m_installer, "orvin-tavel-1.4.0.msi", "1.4.0", "windows-x86_64",
                         prehashed);
    }

    SignedUpdateService service(const QString &endpoint, LauncherLog &log,
                                const QByteArray &key, const QString &running = "1.3.8") {
        // Each service checks for platform windows-x86_64 and downloads into m_downloads. Building
        // one also clears what an earlier install left there, as the install test shows.
        return SignedUpdateService(UpdateSettings{endpoint, key, running,
                                                  QStringLiteral("windows-x86_64"),
                                                  m_downloads.path()},
                                   std::make_unique<FakeLauncher>(log));
    }

    QStringList downloaded() const {
        // Lists everything in the download folder except "." and "..".
        return QDir(m_downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid() && m_files.isValid() && m_downloads.isValid());
        devserver::Options options;
        options.tls = true;
        options.dataDir = m_data.path().toStdString();
        options.updatesDir = m_files.path().toStdString();
        m_server = std::make_unique<devserver::Server>(options);
        m_server->start();
        // The second server reuses the same options; only TLS is turned off.
        options.tls = false;
        m_plainServer = std::make_unique<devserver::Server>(options);
        m_plainServer->start();

        // This process trusts the local back end's own certificate; the program trusts only the
        // system's authorities.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Adds the local server's certificate to this process's default TLS settings, so https
        // requests to it succeed here.
        QVERIFY(tls.addCaCertificates(QString::fromStdString(m_server->certificatePath())));
        QSslConfiguration::setDefaultConfiguration(tls);

        // Large enough to arrive in several pieces.
        m_installer.reserve(600 * 1024);
        // Appends numbered lines until the installer reaches at least 614,400 bytes, enough to
        // arrive in several pieces and so give several progress steps.
        for (int i = 0; m_installer.size() < 600 * 1024; ++i)
            m_installer.append(QByteArray::number(i)).append('\n');
        write("orvin-tavel-1.4.0.msi", m_installer);
        m_olderInstaller = "a genuine, older release: 1.2.0";
        write("orvin-tavel-1.2.0.msi", m_olderInstaller);
    }

    void checkOffersOnlyNewerVersions_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("offer");
        QTest::newRow("newer") << "1.4.0" << "1.3.8" << true;
        // Versions compare part by part as numbers: 1.10.0 is newer than 1.9.0 even though it
        // sorts lower as text.
        QTest::newRow("1.10.0 after 1.9.0") << "1.10.0" << "1.9.0" << true;
        QTest::newRow("same") << "1.3.8" << "1.3.8" << false;
        QTest::newRow("older") << "1.0.1" << "1.3.8" << false;
    }

    void checkOffersOnlyNewerVersions() {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(bool, offer);
        LauncherLog log;
        const QString endpoint = manifest(
            "updater-check.json", url("orvin-tavel-1.4.0.msi"), goodSignature(), offered);
        auto updates = service(endpoint, log, m_key.publicKeySetting(), running);
        QString failure;
        const QVariant answer = QCoro::waitFor(offerOf(updates.check(), failure));
        QCOMPARE(failure, QString());
        // An offer that is not newer gives an invalid answer and no failure.
        QCOMPARE(answer.isValid(), offer);
        if (offer) {
            const QVariantMap map = answer.toMap();
            QCOMPARE(map.value("version").toString(), offered);
            QCOMPARE(map.value("notes").toString(), QStringLiteral("- Faster sync\n- Clearer receipts"));
            QCOMPARE(map.value("date").toString(), QStringLiteral("2026-12-01T00:00:00Z"));
        }
    }

    void checkFailures_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("failure");
        const QString plain = QString::fromStdString(m_plainServer->baseUrl());
        // Messages from the manifest stage start in lower case, and manifest errors from install
        // keep that text.
        QTest::newRow("http endpoint")
            << plain + "/downloads/updater.json"
            << "The configured updater endpoint must use a secure protocol like `https`.";
        QTest::newRow("no manifest") << url("missing.json")
                                     << "the update manifest could not be read (404)";
        write("not-json.json", "<html>Maintenance</html>");
        // The signature is genuine, so this row fails at parsing, not at verification.
        write("not-json.json.minisig", m_key.signatureFile("<html>Maintenance</html>"));
        QTest::newRow("not a manifest") << url("not-json.json")
                                        << "the updater response is not a JSON object";
        const QString good = url("orvin-tavel-1.4.0.msi");
        QTest::newRow("manifest unsigned")
            << manifest("updater-unsigned.json", good, goodSignature(), "1.4.0", -1, Signed::Not)
            << "the update manifest's signature could not be read (404)";
        QTest::newRow("manifest signed by another key")
            << manifest("updater-other-key.json", good, goodSignature(), "1.4.0", -1,
                        Signed::ByOtherKey)
            << "the update manifest is not genuine: The update was signed with a different key "
               "than this program trusts.";
        // The manifest changed after it was signed: a newer version named on the old signature.
        const QString altered = manifest("updater-altered.json", good, goodSignature(), "1.4.0");
        // Keeps the signature of the 1.4.0 manifest, rewrites the manifest naming 9.9.9 and puts
        // the old signature back, so the bytes no longer match it.
        const QByteArray signature = [&] {
            QFile file(m_files.filePath("updater-altered.json.minisig"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        manifest("updater-altered.json", good, goodSignature(), "9.9.9");
        write("updater-altered.json.minisig", signature);
        QTest::newRow("manifest altered after signing")
            << altered
            << "the update manifest is not genuine: The update's signature does not match the "
               "downloaded file.";
        QTest::newRow("manifest over 64 KiB")
            << manifest("updater-large.json", good, goodSignature(), "1.4.0", -1, Signed::ByKey,
                        QString(64 * 1024, 'a'))
            << "the update manifest is too large";
        write("updater-large-signature.json", "{}");
        // 5,000 bytes is over the 4 KiB (4,096-byte) limit for the signature file.
        write("updater-large-signature.json.minisig", QByteArray(5000, 'a'));
        QTest::newRow("signature file over 4 KiB")
            << url("updater-large-signature.json")
            << "the update manifest's signature is too large";
    }

    void checkFailures() {
        QFETCH(QString, endpoint);
        QFETCH(QString, failure);
        LauncherLog log;
        auto updates = service(endpoint, log, m_key.publicKeySetting());
        QString got;
        QCoro::waitFor(offerOf(updates.check(), got));
        QCOMPARE(got, failure);
    }

    void installHandsTheVerifiedFileToTheInstaller_data() {
        QTest::addColumn<bool>("prehashed");
        // Both rows sign the same installer; they differ only in the prehashed flag passed to the
        // signer.
        QTest::newRow("ED") << true;
        QTest::newRow("Ed") << false;
    }

    void installHandsTheVerifiedFileToTheInstaller() {
        QFETCH(bool, prehashed);
        LauncherLog log;
        const QString endpoint =
            manifest("updater.json", url("orvin-tavel-1.4.0.msi"), goodSignature(prehashed));
        auto updates = service(endpoint, log, m_key.publicKeySetting());
        QList<Step> steps;
        const QString failure = QCoro::waitFor(failureOf(updates.install(
            [&](qint64 received, std::optional<qint64> total) { steps.append({received, total}); })));
        QCOMPARE(failure, QString());

        const qint64 size = m_installer.size();
        // Progress must begin at 0 with the full size as total, end at the full size and never go
        // backwards. Three or more steps show the file came in pieces.
        QVERIFY(steps.size() >= 3);
        QCOMPARE(steps.first().received, 0);
        QCOMPARE(steps.first().total, std::optional<qint64>(size));
        QCOMPARE(steps.last().received, size);
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].received >= steps[i - 1].received);

        // The launcher started once with exactly the installer's bytes, and the program asked to
        // quit once.
        QCOMPARE(log.started.size(), 1);
        QCOMPARE(log.startedBytes, m_installer);
        QCOMPARE(log.quits, 1);
        const QFileInfo kept(log.started.first());
        QCOMPARE(kept.fileName(), QStringLiteral("orvin-tavel-1.4.0.msi"));
#ifndef Q_OS_WIN
        // Only this user can reach the folder the installer waits in.
        QCOMPARE(QFileInfo(kept.path()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
#endif
        QVERIFY(kept.absolutePath().startsWith(m_downloads.path()));
        // The installer outlives this run; the next start removes it (and nothing else).
        write("unrelated.txt", "kept");
        QVERIFY(QFile::copy(m_files.filePath("unrelated.txt"), m_downloads.filePath("notes.txt")));
        QVERIFY(QFileInfo::exists(kept.filePath()));
        // Building a new service removes the installer's folder but leaves notes.txt, the
        // unrelated file placed beside it.
        service(endpoint, log, m_key.publicKeySetting());
        QVERIFY(!QFileInfo::exists(kept.path()));
        QCOMPARE(downloaded(), QStringList{"notes.txt"});
        QFile::remove(m_downloads.filePath("notes.txt"));
    }

    void installRefusals_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("failure");
        const QByteArray key = m_key.publicKeySetting();
        const QString mismatch = "The update's signature does not match the downloaded file.";

        QByteArray tampered = m_installer;
        // Changes one byte without changing the size, so only the signature check can catch it.
        tampered[1000] = '#';
        write("tampered.msi", tampered);
        QTest::newRow("tampered installer")
            << manifest("updater-tampered.json", url("tampered.msi"), goodSignature()) << key
            << mismatch;
        // Every other part of the comment is valid, so the wrong key is the only cause of refusal.
        QTest::newRow("signed by another key")
            << manifest("updater-other.json", url("orvin-tavel-1.4.0.msi"),
                        m_otherKey.manifestSignature(
                            m_installer, true,
                            installerComment("orvin-tavel-1.4.0.msi", "1.4.0", "windows-x86_64",
                                             1)))
            << key << "The update was signed with a different key than this program trusts.";
        const QString good =
            manifest("updater-good.json", url("orvin-tavel-1.4.0.msi"), goodSignature());
        // The same good manifest installed with an empty key setting.
        QTest::newRow("no key configured")
            << good << QByteArray() << "The update cannot be verified: no update key is configured.";
        const QString plainInstaller =
            QString::fromStdString(m_plainServer->baseUrl()) + "/downloads/orvin-tavel-1.4.0.msi";
        QTest::newRow("http installer")
            << manifest("updater-http.json", plainInstaller, goodSignature())
            << key << "The update address is not secure (https is required).";
        // Places a .redirect file beside moved.msi whose content is the plain http address. The
        // row expects the refusal of a redirect to http.
        write("moved.msi.redirect", plainInstaller.toUtf8());
        QTest::newRow("redirect to http")
            << manifest("updater-moved.json", url("moved.msi"), goodSignature())
            << key
            << "The update server redirected to an address that is not secure (https is required).";
        QTest::newRow("installer missing")
            << manifest("updater-missing.json", url("gone.msi"), goodSignature())
            << key << "The update could not be downloaded (HTTP 404).";
        // Install checks the manifest again: here it names the running version 1.3.8, so there is
        // nothing to install.
        QTest::newRow("nothing newer on the second check")
            << manifest("updater-old.json", url("orvin-tavel-1.4.0.msi"), goodSignature(), "1.3.8")
            << key << "No update is available to install.";

        // A genuinely signed older release served under a newer manifest version.
        QTest::newRow("downgrade")
            << manifest("updater-downgrade.json", url("orvin-tavel-1.2.0.msi"),
                        signedFor(m_olderInstaller, "orvin-tavel-1.2.0.msi", "1.2.0"), "9.9.9",
                        m_olderInstaller.size())
            << key << "The update's signature is for version 1.2.0, not 9.9.9.";
        write("orvin-tavel-9.9.9.msi", m_olderInstaller);
        // Both file and version differ here, and the refusal names the file, so the file is judged
        // before the version.
        QTest::newRow("downgrade under the offered name")
            << manifest("updater-downgrade-renamed.json", url("orvin-tavel-9.9.9.msi"),
                        signedFor(m_olderInstaller, "orvin-tavel-1.2.0.msi", "1.2.0"), "9.9.9",
                        m_olderInstaller.size())
            << key << "The update's signature is for another file (orvin-tavel-1.2.0.msi).";
        QTest::newRow("same version")
            << manifest("updater-same.json", url("orvin-tavel-1.4.0.msi"), goodSignature(),
                        "1.3.8")
            << key << "No update is available to install.";
        QTest::newRow("signature names another file")
            << manifest("updater-cross-file.json", url("orvin-tavel-1.4.0.msi"),
                        signedFor(m_installer, "orvin-tavel-1.4.0-beta.msi", "1.4.0"))
            << key << "The update's signature is for another file (orvin-tavel-1.4.0-beta.msi).";
        QTest::newRow("another platform's installer")
            << manifest("updater-platform.json", url("orvin-tavel-1.4.0.msi"),
                        signedFor(m_installer, "orvin-tavel-1.4.0.msi", "1.4.0", "linux-x86_64"))
            << key << "The update's signature is for another platform (linux-x86_64).";
        // This comment names only the file, with no version or platform, and that alone is
        // refused.
        QTest::newRow("minisign's plain comment")
            << manifest("updater-plain-comment.json", url("orvin-tavel-1.4.0.msi"),
                        m_key.manifestSignature(m_installer, true,
                                                "timestamp:1767225600\tfile:orvin-tavel-1.4.0.msi"))
            << key
            << "The update's signature does not say which file, version and platform it is for.";
        // Declaring one byte fewer than the real size is refused, and the partial download is
        // removed.
        QTest::newRow("installer larger than declared")
            << manifest("updater-oversize.json", url("orvin-tavel-1.4.0.msi"), goodSignature(),
                        "1.4.0", m_installer.size() - 1)
            << key
            << QStringLiteral("The update is larger than announced (%1 bytes); it was not kept.")
                   .arg(m_installer.size() - 1);
        QTest::newRow("manifest signed by another key")
            << manifest("updater-install-other-key.json", url("orvin-tavel-1.4.0.msi"),
                        goodSignature(), "1.4.0", -1, Signed::ByOtherKey)
            << key
            << "the update manifest is not genuine: The update was signed with a different key "
               "than this program trusts.";
    }

    void installRefusals() {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, key);
        QFETCH(QString, failure);
        LauncherLog log;
        auto updates = service(endpoint, log, key);
        // No progress callback is given. A refusal must launch nothing, ask for no quit and leave
        // the download folder empty.
        QCOMPARE(QCoro::waitFor(failureOf(updates.install({}))), failure);
        QCOMPARE(log.started, QStringList());
        QCOMPARE(log.quits, 0);
        // Nothing downloaded is kept after a refusal, not even a part.
        QCOMPARE(downloaded(), QStringList());
    }

    /// A build without an update key has no update service: the session never checks.
    void noKeyNoChecks() {
        LauncherLog log;
        // A key setting of only whitespace gives no service. A real key with the same endpoint
        // gives one.
        QVERIFY(!makeUpdateService(UpdateSettings{url("updater.json"), QByteArray(" \n"), "1.3.8"},
                                   std::make_unique<FakeLauncher>(log)));
        QVERIFY(makeUpdateService(
            UpdateSettings{url("updater.json"), m_key.publicKeySetting(), "1.3.8",
                           QStringLiteral("windows-x86_64"), m_downloads.path()},
            std::make_unique<FakeLauncher>(log)));
    }

    /// The local back end signs a hand-written manifest with its update key, and the program
    /// accepts what it serves.
    void localBackEndSignsTheManifest() {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QString keyPath = files.filePath("update.key");
        {
            QFile key(keyPath);
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write(m_key.secretKeyFile());
        }
        QVERIFY(QFile::copy(m_files.filePath("orvin-tavel-1.4.0.msi"),
                            files.filePath("orvin-tavel-1.4.0.msi")));
        devserver::Options options;
        options.tls = true;
        options.dataDir = m_data.path().toStdString();
        options.updatesDir = files.path().toStdString();
        // With a signing key configured, the server provides the manifest's signature itself. The
        // test writes only updater.json, with no notes or date.
        options.updateSigningKey = keyPath.toStdString();
        devserver::Server server(options);
        server.start();
        const QString base = QString::fromStdString(server.baseUrl()) + "/downloads/";
        const QJsonObject entry{{"url", base + "orvin-tavel-1.4.0.msi"},
                                {"signature", QString::fromUtf8(goodSignature())},
                                {"size", m_installer.size()}};
        QFile json(files.filePath("updater.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(QJsonObject{{"version", "1.4.0"},
                                             {"platforms", QJsonObject{{"windows-x86_64", entry}}}})
                       .toJson());
        json.close();

        LauncherLog log;
        auto updates = service(base + "updater.json", log, m_key.publicKeySetting());
        QString failure;
        const QVariant offer = QCoro::waitFor(offerOf(updates.check(), failure));
        QCOMPARE(failure, QString());
        QCOMPARE(offer.toMap().value("version").toString(), QStringLiteral("1.4.0"));
        QCOMPARE(QCoro::waitFor(failureOf(updates.install({}))), QString());
        QCOMPARE(log.startedBytes, m_installer);

        // Another key's program refuses the same manifest.
        auto other = service(base + "updater.json", log, m_otherKey.publicKeySetting());
        // failure is still empty from the first check, so the text tested comes only from this
        // check.
        QCoro::waitFor(offerOf(other.check(), failure));
        QVERIFY(failure.startsWith("the update manifest is not genuine"));
    }

    /// A key file that cannot sign stops the local back end at its start, not at the first call.
    void localBackEndRefusesAnUnreadableKey() {
        QTemporaryDir files;
        QFile key(files.filePath("update.key"));
        QVERIFY(key.open(QIODevice::WriteOnly));
        // The server gets no TLS option here; the error is expected from start() itself.
        key.write(m_key.publicKeyFile()); // a public key cannot sign
        key.close();
        devserver::Options options;
        options.dataDir = m_data.path().toStdString();
        options.updatesDir = files.path().toStdString();
        options.updateSigningKey = key.fileName().toStdString();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, devserver::Server(options).start());
    }

    void launcherRefusalIsTheFailure() {
        LauncherLog log;
        // The launcher's refusal text becomes the install's failure unchanged, and no quit
        // follows.
        log.refusal = QStringLiteral("Updates can only be installed on Windows.");
        auto updates = service(manifest("updater.json", url("orvin-tavel-1.4.0.msi"),
                                        goodSignature()),
                               log, m_key.publicKeySetting());
        QCOMPARE(QCoro::waitFor(failureOf(updates.install({}))), log.refusal);
        QCOMPARE(log.quits, 0);
    }
};

QTEST_GUILESS_MAIN(TstUpdateFlow)
#include "tst_update_flow.moc"
