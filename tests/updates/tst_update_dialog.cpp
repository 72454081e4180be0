// The update dialog's rules: when it shows (and waits for a sale at the counter), its phases,
// progress texts and closing rules, over a fake update service.

#include "FakeUpdates.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "updates/UpdateDialogController.h"

#include <QTest>

using namespace tavel;
using tavel::tests::FakeUpdates;
using updates::UpdateDialogController;

namespace {

// 10 MiB in bytes (10 × 1,048,576). sizeText shows it as "10.0 MB", and a quarter of it (2,621,440
// bytes) as "2.5 MB".
constexpr qint64 tenMegabytes = 10'485'760;

/// Lets a finished install reach the dialog.
void settle() {
    // Several passes of the event loop let an answer that the fake's finish queued, and anything
    // that answer posts in turn, reach the controller before a test reads the dialog.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Has the same keys a successful check returns: version, notes and date. The date is left empty
// because no test here reads it.
QVariantMap offer(const QString &version = "1.4.0", const QString &notes = "- Faster sync") {
    return {{"version", version}, {"notes", notes}, {"date", ""}};
}

} // namespace

class TstUpdateDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<core::Session> m_session;
    // Points at the fake after the session takes ownership of it. It stays valid only while
    // m_session lives, which is why cleanup resets the dialog and the session last.
    FakeUpdates *m_updates = nullptr;
    std::unique_ptr<UpdateDialogController> m_dialog;

    core::AppStore &store() { return *m_session->store(); }

    /// What a check that finds an offer does.
    void offerFound(const QVariantMap &found = offer()) {
        // Sets the offer before raising the flag, so that when the flag opens the dialog its
        // subtitle and notes can already come from the stored offer.
        store().setUpdateInfo(found);
        store().setShowUpdateModal(true);
    }

private slots:
    // Runs before each test function, so every test starts with a new session, a new fake and a
    // new dialog. The session gets in-memory secrets and a local address on port 9, where these
    // tests expect nothing to answer.
    void init() {
        m_session = std::make_unique<core::Session>(std::make_unique<core::MemorySecretStore>(),
                                                    QStringLiteral("http://localhost:9"), true);
        auto fake = std::make_unique<FakeUpdates>();
        m_updates = fake.get();
        m_session->setUpdateService(std::move(fake));
        m_dialog = std::make_unique<UpdateDialogController>();
        m_dialog->setSession(m_session.get());
    }

    // Order matters: the pending install is answered and its answer delivered while the dialog and
    // session still exist. Then the dialog, which holds the session pointer, goes before the
    // session.
    void cleanup() {
        // An install still waiting ends here: its answer arrives through the event loop.
        m_updates->finish(QStringLiteral("The test ended."));
        settle();
        m_dialog.reset();
        m_session.reset();
    }

    /// A build without an update key gives the session no update service: it never checks.
    void aSessionWithoutAnUpdateServiceNeverChecks() {
        // The fixture's session has a service from init. A plain session has none, and handing it
        // nullptr keeps it without one.
        QVERIFY(m_session->checksForUpdates());
        core::Session plain(std::make_unique<core::MemorySecretStore>(),
                            QStringLiteral("http://localhost:9"), true);
        QVERIFY(!plain.checksForUpdates());
        plain.setUpdateService(nullptr);
        QVERIFY(!plain.checksForUpdates());
        plain.interfaceReady();
        // Waits the first-check delay plus a 200 ms margin, so a check that had been scheduled
        // would already have raised the flag.
        QTest::qWait(int(core::Session::firstUpdateCheck.count()) + 200);
        QCOMPARE(plain.store()->showUpdateModal(), false);
    }

    void bullets_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("bullets");
        // Rows cover the marks "-", "•" and "*", blank lines, surrounding spaces and "\r\n"
        // endings. A line holding only a mark (with or without a space) yields no bullet.
        QTest::newRow("three marks, blank line between")
            << "- Fixed sync queue edge case\n\n• Improved POS shortcuts\n* Reduced startup time"
            << QStringList{"Fixed sync queue edge case", "Improved POS shortcuts",
                           "Reduced startup time"};
        QTest::newRow("no mark") << "Plain line" << QStringList{"Plain line"};
        QTest::newRow("mark without blank") << "-Tight" << QStringList{"Tight"};
        QTest::newRow("mark only") << "- \n*" << QStringList{};
        QTest::newRow("indented mark") << "   - Indented  " << QStringList{"Indented"};
        QTest::newRow("Windows line ends") << "- One\r\n- Two\r\n" << QStringList{"One", "Two"};
    }

    void bullets() {
        QFETCH(QString, notes);
        QFETCH(QStringList, bullets);
        QCOMPARE(UpdateDialogController::bulletsOf(notes), bullets);
    }

    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Below 1,048,576 bytes the text is whole KB, so 512 gives "1 KB" and 1,048,575 gives
        // "1024 KB". From 1 MiB up it is MB with one decimal: 3,407,872 bytes is 3.25 MiB, shown
        // as "3.3 MB".
        QTest::newRow("nothing") << qint64(0) << "0 KB";
        QTest::newRow("half a KB") << qint64(512) << "1 KB";
        QTest::newRow("just under 1 MB") << qint64(1'048'575) << "1024 KB";
        QTest::newRow("1 MB") << qint64(1'048'576) << "1.0 MB";
        QTest::newRow("10 MB") << tenMegabytes << "10.0 MB";
        QTest::newRow("3.25 MB") << qint64(3'407'872) << "3.3 MB";
    }

    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(UpdateDialogController::sizeText(bytes), text);
    }

    void opensOnEveryOfferAndFreshEachTime() {
        QVERIFY(!m_dialog->shown());
        offerFound(offer("1.4.0", "- A\n- B"));
        QVERIFY(m_dialog->shown());
        QCOMPARE(m_dialog->phase(), QStringLiteral("available"));
        QCOMPARE(m_dialog->subtitle(), QStringLiteral("Version 1.4.0 is ready to install"));
        QCOMPARE(m_dialog->notes(), (QStringList{"A", "B"}));

        // "Later" hides the dialog and lowers the store's flag but leaves the offer stored, as the
        // next line checks.
        m_dialog->later();
        QVERIFY(!m_dialog->shown());
        QVERIFY(!store().showUpdateModal());
        QCOMPARE(store().updateInfo().toMap().value("version").toString(), QStringLiteral("1.4.0"));

        // The 6-hour check finds the offer again: the dialog is back although "Later" was chosen.
        offerFound();
        QVERIFY(m_dialog->shown());
        QCOMPARE(m_dialog->phase(), QStringLiteral("available"));
    }

    void downloadWithKnownSizeThenInstalling() {
        offerFound();
        // Starting the update calls the fake's install once, moves to "downloading" and makes the
        // dialog unclosable.
        m_dialog->updateNow();
        QCOMPARE(m_dialog->phase(), QStringLiteral("downloading"));
        QCOMPARE(m_updates->installs, 1);
        QVERIFY(!m_dialog->closable());

        // With a known total, the label is the percentage and the size line reads received /
        // total.
        m_updates->progress(0, tenMegabytes);
        QCOMPARE(m_dialog->progressLabel(), QStringLiteral("0%"));
        QCOMPARE(m_dialog->sizeLine(), QStringLiteral("0 KB / 10.0 MB"));
        QCOMPARE(m_dialog->percent(), 0);

        m_updates->progress(tenMegabytes / 4, tenMegabytes);
        QCOMPARE(m_dialog->progressLabel(), QStringLiteral("25%"));
        QCOMPARE(m_dialog->sizeLine(), QStringLiteral("2.5 MB / 10.0 MB"));

        // Nothing closes it while downloading.
        m_dialog->escapePressed();
        m_dialog->backdropClicked();
        m_dialog->later();
        QVERIFY(m_dialog->shown());

        // A check finding the offer again leaves the download alone.
        offerFound();
        QCOMPARE(m_dialog->phase(), QStringLiteral("downloading"));

        // Receiving the whole total switches to "installing". A successful finish (empty message)
        // leaves it there, and nothing closes it.
        m_updates->progress(tenMegabytes, tenMegabytes);
        QCOMPARE(m_dialog->phase(), QStringLiteral("installing"));
        m_dialog->escapePressed();
        m_dialog->backdropClicked();
        QVERIFY(m_dialog->shown());
        m_updates->finish(QString());
        settle();
        QCOMPARE(m_dialog->phase(), QStringLiteral("installing"));
    }

    void downloadWithoutSizeShowsTheGrowingSize() {
        offerFound();
        m_dialog->updateNow();
        // Without a total, the label shows the bytes received so far, the percent stays 0 and the
        // size line is empty.
        m_updates->progress(0, std::nullopt);
        QCOMPARE(m_dialog->progressLabel(), QStringLiteral("0 KB"));
        QCOMPARE(m_dialog->percent(), 0);
        QCOMPARE(m_dialog->sizeLine(), QString());
        m_updates->progress(2 * 1'048'576, std::nullopt);
        QCOMPARE(m_dialog->progressLabel(), QStringLiteral("2.0 MB"));
        QCOMPARE(m_dialog->percent(), 0);
        QCOMPARE(m_dialog->phase(), QStringLiteral("downloading"));
    }

    void failures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // A message is prefixed with "Update failed. ". An empty message gets the connection hint,
        // and the row "not an error" gets the unknown-error text. In every row the dialog ends in
        // "error" and can be closed.
        QTest::newRow("with a message")
            << "The update's signature does not match the downloaded file."
            << "Update failed. The update's signature does not match the downloaded file.";
        QTest::newRow("empty message")
            << "" << "Update failed. Please check your connection and try again.";
        QTest::newRow("not an error object") << "not an error"
                                             << "Update failed. Unknown error during update.";
    }

    void failures() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        offerFound();
        m_dialog->updateNow();
        m_updates->finish(failure.isEmpty() ? QStringLiteral("") : failure);
        settle();
        QCOMPARE(m_dialog->phase(), QStringLiteral("error"));
        QCOMPARE(m_dialog->errorText(), shown);
        QVERIFY(m_dialog->closable());
    }

    void errorPhaseClosingAndRetry() {
        offerFound();
        m_dialog->updateNow();
        m_updates->finish(QStringLiteral("The update could not be downloaded (HTTP 404)."));
        settle();
        QCOMPARE(m_dialog->phase(), QStringLiteral("error"));

        // In the error phase, Escape does nothing, but the backdrop click at the end of this test
        // does close the dialog.
        m_dialog->escapePressed(); // Escape closes only an offer
        QVERIFY(m_dialog->shown());

        // Retrying clears the error text and calls install a second time, so installs reaches 2.
        m_dialog->updateNow(); // "Retry Update"
        QCOMPARE(m_dialog->phase(), QStringLiteral("downloading"));
        QCOMPARE(m_dialog->errorText(), QString());
        QCOMPARE(m_updates->installs, 2);
        m_updates->finish(QStringLiteral("again"));
        settle();

        m_dialog->backdropClicked();
        QVERIFY(!m_dialog->shown());
        // Closing after an error keeps the stored offer.
        QVERIFY(store().updateInfo().isValid());
    }

    void escapeAndBackdropCloseAnOffer_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("backdrop") << false;
    }

    void escapeAndBackdropCloseAnOffer() {
        QFETCH(bool, escape);
        offerFound();
        escape ? m_dialog->escapePressed() : m_dialog->backdropClicked();
        QVERIFY(!m_dialog->shown());
    }

    void waitsWhileASaleIsOpen() {
        auto pos = std::make_unique<QObject>();
        // Registers pos as the owner of an open sale. While the sale is open, a found offer raises
        // the flag but the dialog stays hidden.
        m_session->setSaleOpen(pos.get(), true);
        offerFound();
        QVERIFY(!m_dialog->shown());

        // The cart is emptied (the sale done): the offer shows.
        m_session->setSaleOpen(pos.get(), false);
        QVERIFY(m_dialog->shown());
        m_dialog->later();

        // Another screen is shown: the point of sale goes, and with it the sale.
        m_session->setSaleOpen(pos.get(), true);
        offerFound();
        QVERIFY(!m_dialog->shown());
        // Destroying the registered object ends the sale on its own, and the held offer then
        // shows.
        pos.reset();
        QVERIFY(!m_session->saleOpen());
        QVERIFY(m_dialog->shown());
    }

    void thePillOpensItDuringASale() {
        QObject pos;
        m_session->setSaleOpen(&pos, true);
        offerFound();
        m_dialog->later();
        QVERIFY(!m_dialog->shown());
        // The pill opens the dialog even during a sale and raises the store's flag again.
        m_dialog->openFromPill();
        QVERIFY(m_dialog->shown());
        QVERIFY(store().showUpdateModal());
    }
};

QTEST_GUILESS_MAIN(TstUpdateDialog)
#include "tst_update_dialog.moc"
