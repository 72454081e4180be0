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

struct Step {
    qint64 received;
    std::optional<qint64> total;
};

QCoro::Task<QString> failureOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
        co_return QString();
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
}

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
    QTemporaryDir m_files;
    std::unique_ptr<devserver::Server> m_server;
    std::unique_ptr<devserver::Server> m_plainServer;
    TestSigner m_key;
    TestSigner m_otherKey;
    QByteArray m_installer;

    QString url(const QString &name) const {
        return QString::fromStdString(m_server->baseUrl()) + "/downloads/" + name;
    }

    void write(const QString &name, const QByteArray &bytes) {
        QFile file(m_files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    /// Writes a manifest offering 1.4.0 with the given installer address and signature.
    QString manifest(const QString &name, const QString &installerUrl, const QByteArray &signature,
                     const QString &version = "1.4.0") {
        const QJsonObject entry{{"url", installerUrl}, {"signature", QString::fromUtf8(signature)}};
        const QJsonObject root{
            {"version", version},
            {"notes", "- Faster sync\n- Clearer receipts"},
            {"pub_date", "2026-12-01T00:00:00Z"},
            {"platforms", QJsonObject{{"windows-x86_64", entry}}}};
        write(name, QJsonDocument(root).toJson());
        return url(name);
    }

    SignedUpdateService service(const QString &endpoint, LauncherLog &log,
                                const QByteArray &key, const QString &running = "1.3.8") {
        return SignedUpdateService(
            UpdateSettings{endpoint, key, running, QStringLiteral("windows-x86_64")},
            std::make_unique<FakeLauncher>(log));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid() && m_files.isValid());
        devserver::Options options;
        options.tls = true;
        options.dataDir = m_data.path().toStdString();
        options.updatesDir = m_files.path().toStdString();
        m_server = std::make_unique<devserver::Server>(options);
        m_server->start();
        options.tls = false;
        m_plainServer = std::make_unique<devserver::Server>(options);
        m_plainServer->start();

        // This process trusts the local back end's own certificate; the program trusts only the
        // system's authorities.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QVERIFY(tls.addCaCertificates(QString::fromStdString(m_server->certificatePath())));
        QSslConfiguration::setDefaultConfiguration(tls);

        // Large enough to arrive in several pieces.
        m_installer.reserve(600 * 1024);
        for (int i = 0; m_installer.size() < 600 * 1024; ++i)
            m_installer.append(QByteArray::number(i)).append('\n');
        write("orvin-tavel-1.4.0.msi", m_installer);
    }

    void checkOffersOnlyNewerVersions_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("offer");
        QTest::newRow("newer") << "1.4.0" << "1.3.8" << true;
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
            "updater-check.json", url("orvin-tavel-1.4.0.msi"),
            m_key.manifestSignature(m_installer), offered);
        auto updates = service(endpoint, log, m_key.publicKeySetting(), running);
        QString failure;
        const QVariant answer = QCoro::waitFor(offerOf(updates.check(), failure));
        QCOMPARE(failure, QString());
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
        QTest::newRow("http endpoint")
            << plain + "/downloads/updater.json"
            << "The configured updater endpoint must use a secure protocol like `https`.";
        QTest::newRow("no manifest") << url("missing.json")
                                     << "the update manifest could not be read (404)";
        write("not-json.json", "<html>Maintenance</html>");
        QTest::newRow("not a manifest") << url("not-json.json")
                                        << "the updater response is not a JSON object";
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
        QTest::newRow("ED") << true;
        QTest::newRow("Ed") << false;
    }

    void installHandsTheVerifiedFileToTheInstaller() {
        QFETCH(bool, prehashed);
        LauncherLog log;
        const QString endpoint =
            manifest("updater.json", url("orvin-tavel-1.4.0.msi"),
                     m_key.manifestSignature(m_installer, prehashed));
        auto updates = service(endpoint, log, m_key.publicKeySetting());
        QList<Step> steps;
        const QString failure = QCoro::waitFor(failureOf(updates.install(
            [&](qint64 received, std::optional<qint64> total) { steps.append({received, total}); })));
        QCOMPARE(failure, QString());

        const qint64 size = m_installer.size();
        QVERIFY(steps.size() >= 3);
        QCOMPARE(steps.first().received, 0);
        QCOMPARE(steps.first().total, std::optional<qint64>(size));
        QCOMPARE(steps.last().received, size);
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].received >= steps[i - 1].received);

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
        QDir(kept.path()).removeRecursively();
    }

    void installRefusals_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("failure");
        const QByteArray key = m_key.publicKeySetting();
        const QString mismatch = "The update's signature does not match the downloaded file.";

        QByteArray tampered = m_installer;
        tampered[1000] = '#';
        write("tampered.msi", tampered);
        QTest::newRow("tampered installer")
            << manifest("updater-tampered.json", url("tampered.msi"),
                        m_key.manifestSignature(m_installer))
            << key << mismatch;
        QTest::newRow("signed by another key")
            << manifest("updater-other.json", url("orvin-tavel-1.4.0.msi"),
                        m_otherKey.manifestSignature(m_installer))
            << key << "The update was signed with a different key than this program trusts.";
        const QString good = manifest("updater-good.json", url("orvin-tavel-1.4.0.msi"),
                                      m_key.manifestSignature(m_installer));
        QTest::newRow("no key configured")
            << good << QByteArray() << "The update cannot be verified: no update key is configured.";
        const QString plainInstaller =
            QString::fromStdString(m_plainServer->baseUrl()) + "/downloads/orvin-tavel-1.4.0.msi";
        QTest::newRow("http installer")
            << manifest("updater-http.json", plainInstaller, m_key.manifestSignature(m_installer))
            << key << "The update address is not secure (https is required).";
        write("moved.msi.redirect", plainInstaller.toUtf8());
        QTest::newRow("redirect to http")
            << manifest("updater-moved.json", url("moved.msi"),
                        m_key.manifestSignature(m_installer))
            << key
            << "The update server redirected to an address that is not secure (https is required).";
        QTest::newRow("installer missing")
            << manifest("updater-missing.json", url("gone.msi"),
                        m_key.manifestSignature(m_installer))
            << key << "The update could not be downloaded (HTTP 404).";
        QTest::newRow("nothing newer on the second check")
            << manifest("updater-old.json", url("orvin-tavel-1.4.0.msi"),
                        m_key.manifestSignature(m_installer), "1.3.8")
            << key << "No update is available to install.";
    }

    void installRefusals() {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, key);
        QFETCH(QString, failure);
        LauncherLog log;
        auto updates = service(endpoint, log, key);
        QCOMPARE(QCoro::waitFor(failureOf(updates.install({}))), failure);
        QCOMPARE(log.started, QStringList());
        QCOMPARE(log.quits, 0);
    }

    void launcherRefusalIsTheFailure() {
        LauncherLog log;
        log.refusal = QStringLiteral("Updates can only be installed on Windows.");
        auto updates = service(manifest("updater.json", url("orvin-tavel-1.4.0.msi"),
                                        m_key.manifestSignature(m_installer)),
                               log, m_key.publicKeySetting());
        QCOMPARE(QCoro::waitFor(failureOf(updates.install({}))), log.refusal);
        QCOMPARE(log.quits, 0);
    }
};

QTEST_GUILESS_MAIN(TstUpdateFlow)
#include "tst_update_flow.moc"
