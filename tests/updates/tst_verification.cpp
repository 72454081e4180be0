// Version comparison, the update manifest and minisign verification of downloaded installers.

#include "TestSigner.h"
#include "updates/Minisign.h"
#include "updates/UpdateManifest.h"
#include "updates/Version.h"

#include <QBuffer>
#include <QTest>

using namespace tavel::updates;
using tavel::tests::TestSigner;

class TstVerification : public QObject {
    Q_OBJECT

    TestSigner m_key;
    TestSigner m_otherKey;

    /// Empty when `file` verifies, else the refusal's message.
    static QString refusal(const QByteArray &file, const QByteArray &signature,
                           const QByteArray &key, qint64 limit) {
        QByteArray copy = file;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        try {
            verify(buffer, signature, key, limit);
            return {};
        } catch (const VerificationError &error) {
            return QString::fromUtf8(error.what());
        }
    }

private slots:
    void newerVersions_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << "1.3.9" << "1.3.8" << true;
        QTest::newRow("numbers, not text") << "1.10.0" << "1.9.0" << true;
        QTest::newRow("text order would say newer") << "1.9.0" << "1.10.0" << false;
        QTest::newRow("same") << "1.3.8" << "1.3.8" << false;
        QTest::newRow("older") << "1.0.1" << "1.3.8" << false;
        QTest::newRow("major") << "2.0.0" << "1.99.99" << true;
        QTest::newRow("missing part is zero") << "1.4" << "1.4.0" << false;
        QTest::newRow("extra part") << "1.3.8.1" << "1.3.8" << true;
        QTest::newRow("leading v") << "v1.4.0" << "1.3.8" << true;
        QTest::newRow("leading zeros") << "1.03.10" << "1.3.9" << true;
        QTest::newRow("unreadable offer") << "1.4.0-beta" << "1.3.8" << false;
        QTest::newRow("empty offer") << "" << "1.3.8" << false;
        QTest::newRow("empty part") << "1..4" << "1.3.8" << false;
        QTest::newRow("not a number") << "latest" << "1.3.8" << false;
    }

    void newerVersions() {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(offered, running), newer);
    }

    void manifestFields_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        const QByteArray entry = "\"platforms\":{\"windows-x86_64\":{\"url\":\"https://dl.example.in/a.msi\",\"signature\":\"c2ln\",\"size\":1048576}}";
        const auto sized = [](const QByteArray &size) {
            return "{\"version\":\"1.4.0\",\"platforms\":{\"windows-x86_64\":{\"url\":\"https://dl.example.in/a.msi\",\"signature\":\"c2ln\"" + size + "}}}";
        };
        const QString badSize = "the `size` field of the updater response is not a size within the limit";
        QTest::newRow("no size") << sized("") << badSize;
        QTest::newRow("size as text") << sized(",\"size\":\"1048576\"") << badSize;
        QTest::newRow("size zero") << sized(",\"size\":0") << badSize;
        QTest::newRow("negative size") << sized(",\"size\":-5") << badSize;
        QTest::newRow("fractional size") << sized(",\"size\":1.5") << badSize;
        QTest::newRow("size past the ceiling") << sized(",\"size\":536870913") << badSize;
        QTest::newRow("size at the ceiling") << sized(",\"size\":536870912") << "";
        QTest::newRow("size beyond any integer") << sized(",\"size\":1e300") << badSize;
        QTest::newRow("address names no file")
            << QByteArray("{\"version\":\"1.4.0\",\"platforms\":{\"windows-x86_64\":{\"url\":\"https://dl.example.in/\",\"signature\":\"c2ln\",\"size\":10}}}")
            << "the `url` field of the updater response does not name a file";
        QByteArray padded = "{\"version\":\"1.4.0\",\"notes\":\"" + QByteArray(64 * 1024, 'a') + "\"," + entry + "}";
        QTest::newRow("larger than 64 KiB") << padded << "the update manifest is too large";
        QTest::newRow("complete")
            << QByteArray("{\"version\":\"1.4.0\",\"notes\":\"- a\",\"pub_date\":\"2026-04-01T00:00:00Z\"," + entry + "}")
            << "";
        QTest::newRow("no date") << QByteArray("{\"version\":\"1.4.0\"," + entry + "}") << "";
        QTest::newRow("unreadable date")
            << QByteArray("{\"version\":\"1.4.0\",\"pub_date\":\"April 1st\"," + entry + "}")
            << "the `pub_date` field of the updater response is not a date";
        QTest::newRow("no target")
            << QByteArray("{\"version\":\"1.4.0\",\"platforms\":{\"linux-x86_64\":{\"url\":\"https://x/a\",\"signature\":\"s\"}}}")
            << "the `url` field was not set on the updater response";
        QTest::newRow("no signature")
            << QByteArray("{\"version\":\"1.4.0\",\"platforms\":{\"windows-x86_64\":{\"url\":\"https://x/a\"}}}")
            << "the `signature` field was not set on the updater response";
        QTest::newRow("html page") << QByteArray("<html>Not found</html>")
                                   << "the updater response is not a JSON object";
        QTest::newRow("no version")
            << QByteArray("{" + entry + "}")
            << "the `version` field of the updater response is not a version";
    }

    void manifestFields() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            const Manifest manifest = readManifest(json, QStringLiteral("windows-x86_64"));
            QVERIFY2(error.isEmpty(), "the manifest should have been refused");
            QCOMPARE(manifest.url, QUrl("https://dl.example.in/a.msi"));
            QCOMPARE(manifest.fileName, QStringLiteral("a.msi"));
            QCOMPARE(manifest.signature, QByteArray("c2ln"));
            QVERIFY(manifest.size > 0);
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void offerNotes_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("kept");
        QTest::newRow("trimmed") << "\n- Faster start\n  " << "- Faster start";
        QTest::newRow("white space only") << " \n\t " << "Bug fixes and improvements.";
        QTest::newRow("none") << "" << "Bug fixes and improvements.";
    }

    void offerNotes() {
        QFETCH(QString, notes);
        QFETCH(QString, kept);
        const QVariantMap offer = makeOffer("1.4.0", notes, "");
        QCOMPARE(offer.value("notes").toString(), kept);
        QCOMPARE(offer.value("version").toString(), QStringLiteral("1.4.0"));
        QCOMPARE(offer.value("date").toString(), QString());
    }

    void signatures_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<qint64>("limit");
        const QByteArray installer = "MSI installer bytes\0\x01\x02 for 1.4.0";
        const QByteArray key = m_key.publicKeySetting();
        const QByteArray goodEd = m_key.signatureFile(installer, false);
        const QByteArray goodED = m_key.signatureFile(installer, true);

        QTest::newRow("good Ed") << installer << goodEd.toBase64() << key << "" << qint64(1 << 20);
        QTest::newRow("good ED") << installer << goodED.toBase64() << key << "" << qint64(1 << 20);
        QTest::newRow("signature file as text") << installer << goodED << key << "" << qint64(1 << 20);
        QTest::newRow("key file as text") << installer << goodED << m_key.publicKeyFile() << "" << qint64(1 << 20);
        const QString fileMismatch = "The update's signature does not match the downloaded file.";
        QByteArray tampered = installer;
        tampered[3] = 'X';
        QTest::newRow("tampered file, Ed") << tampered << goodEd << key << fileMismatch << qint64(1 << 20);
        QTest::newRow("tampered file, ED") << tampered << goodED << key << fileMismatch << qint64(1 << 20);
        QTest::newRow("file cut short") << installer.left(10) << goodED << key << fileMismatch << qint64(1 << 20);
        QByteArray comment = goodED;
        comment.replace("file:app.msi", "file:evil.msi");
        QTest::newRow("tampered trusted comment")
            << installer << comment << key
            << "The update's trusted comment does not match its signature." << qint64(1 << 20);
        QTest::newRow("other key id")
            << installer << m_otherKey.signatureFile(installer) << key
            << "The update was signed with a different key than this program trusts." << qint64(1 << 20);
        QTest::newRow("same key id, other key")
            << installer << m_otherKey.withKeyIdOf(m_key).signatureFile(installer) << key
            << fileMismatch << qint64(1 << 20);
        QTest::newRow("empty key")
            << installer << goodED << QByteArray()
            << "The update cannot be verified: no update key is configured." << qint64(1 << 20);
        QTest::newRow("blank key")
            << installer << goodED << QByteArray("  \n")
            << "The update cannot be verified: no update key is configured." << qint64(1 << 20);
        QTest::newRow("unreadable key")
            << installer << goodED << QByteArray("bm90IGEga2V5")
            << "The update cannot be verified: the configured update key is not readable." << qint64(1 << 20);
        QTest::newRow("unreadable signature") << installer << QByteArray("c2lnbmF0dXJl") << key
                                              << "The update's signature could not be read." << qint64(1 << 20);
        QTest::newRow("unknown algorithm")
            << installer << m_key.signatureFile(installer, true, "t", "EX") << key
            << "The update's signature uses an unknown algorithm." << qint64(1 << 20);
        const QString larger = "The downloaded update is larger than allowed.";
        QTest::newRow("ED past the limit") << installer << goodED << key << larger
                                           << qint64(installer.size() - 1);
        QTest::newRow("ED at the limit") << installer << goodED << key << ""
                                         << qint64(installer.size());
        QTest::newRow("Ed past the limit") << installer << goodEd << key << larger
                                           << qint64(installer.size() - 1);
        QTest::newRow("Ed at the limit") << installer << goodEd << key << ""
                                         << qint64(installer.size());
    }

    /// A legacy "Ed" signature holds the file in memory: beyond its own ceiling the file is
    /// refused before it is read whole, while the same file signed "ED" verifies.
    void legacySignatureCeiling() {
        const QByteArray big(legacySignatureLimit + 1, 'x');
        const QByteArray key = m_key.publicKeySetting();
        QCOMPARE(refusal(big, m_key.signatureFile(big, false), key, installerSizeCeiling),
                 QStringLiteral("The update is too large for its kind of signature (\"Ed\")."));
        QCOMPARE(refusal(big, m_key.signatureFile(big, true), key, installerSizeCeiling),
                 QString());
    }

    void installerComments_data() {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("refused");
        const QString target = "windows-x86_64";
        QTest::newRow("names the offer")
            << installerComment("orvin-tavel-1.4.0.msi", "1.4.0", target, 1767225600) << "1.3.8"
            << "";
        QTest::newRow("field order does not matter")
            << QByteArray("platform:windows-x86_64\tversion:1.4.0\tfile:orvin-tavel-1.4.0.msi")
            << "1.3.8" << "";
        QTest::newRow("minisign's default comment")
            << QByteArray("timestamp:1767225600\tfile:orvin-tavel-1.4.0.msi") << "1.3.8"
            << "The update's signature does not say which file, version and platform it is for.";
        QTest::newRow("unreadable comment")
            << QByteArray("file orvin-tavel-1.4.0.msi, version 1.4.0") << "1.3.8"
            << "The update's signature does not say which file, version and platform it is for.";
        QTest::newRow("a field given twice")
            << installerComment("orvin-tavel-1.4.0.msi", "1.4.0", target, 1) + "\tversion:1.2.0"
            << "1.3.8"
            << "The update's signature does not say which file, version and platform it is for.";
        QTest::newRow("an older release passed off as the offer")
            << installerComment("orvin-tavel-1.4.0.msi", "1.2.0", target, 1) << "1.3.8"
            << "The update's signature is for version 1.2.0, not 1.4.0.";
        QTest::newRow("another file")
            << installerComment("orvin-tavel-1.2.0.msi", "1.4.0", target, 1) << "1.3.8"
            << "The update's signature is for another file (orvin-tavel-1.2.0.msi).";
        QTest::newRow("another platform")
            << installerComment("orvin-tavel-1.4.0.msi", "1.4.0", "linux-x86_64", 1) << "1.3.8"
            << "The update's signature is for another platform (linux-x86_64).";
        QTest::newRow("not newer than the running version")
            << installerComment("orvin-tavel-1.4.0.msi", "1.4.0", target, 1) << "1.4.0"
            << "The update's version 1.4.0 is not newer than this version (1.4.0).";
    }

    void installerComments() {
        QFETCH(QByteArray, comment);
        QFETCH(QString, running);
        QFETCH(QString, refused);
        Manifest manifest;
        manifest.version = "1.4.0";
        manifest.fileName = "orvin-tavel-1.4.0.msi";
        try {
            checkInstallerComment(comment, manifest, "windows-x86_64", running);
            QCOMPARE(QString(), refused);
        } catch (const VerificationError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), refused);
        }
    }

    void signatures() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, key);
        QFETCH(QString, refused);
        QFETCH(qint64, limit);
        QCOMPARE(refusal(file, signature, key, limit), refused);
    }
};

QTEST_GUILESS_MAIN(TstVerification)
#include "tst_verification.moc"
