#include "host/HandOver.h"
#include "host/LinkOpener.h"
#include "host/LogoParticles.h"
#include "host/ScopedNetworkAccessManager.h"
#include "host/UrlScope.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace tavel::host;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(tavel::host::UrlScope)

namespace {

struct CountingOps : WindowOps {
    std::atomic<int> shown{0};
    std::atomic<int> closed{0};
    void showAndFocusMain() override { ++shown; }
    void closeSplash() override { ++closed; }
};

struct ThrowingOps : WindowOps {
    int closed = 0;
    void showAndFocusMain() override { throw std::runtime_error("no window"); }
    void closeSplash() override { ++closed; }
};

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private slots:
    void handOverActsOnceForRepeatedCommands() {
        CountingOps ops;
        HandOver handOver(ops, 0ms);
        QVERIFY(handOver.run());
        QVERIFY(!handOver.run());
        QCOMPARE(ops.shown.load(), 1);
        QCOMPARE(ops.closed.load(), 1);
    }

    void handOverFallbackDoesNothingAfterCommand() {
        CountingOps ops;
        HandOver handOver(ops, 0ms);
        QVERIFY(handOver.run());
        handOver.startFallback(10ms);
        QTest::qWait(100);
        QCOMPARE(ops.shown.load(), 1);
        QCOMPARE(ops.closed.load(), 1);
    }

    void handOverFallbackActsWhenCommandNeverComes() {
        CountingOps ops;
        HandOver handOver(ops, 0ms);
        handOver.startFallback(20ms);
        QTRY_COMPARE_WITH_TIMEOUT(ops.closed.load(), 1, 2000);
        QCOMPARE(ops.shown.load(), 1);
    }

    void handOverStoppedFallbackNeverActs() {
        CountingOps ops;
        {
            HandOver handOver(ops, 0ms);
            handOver.startFallback(10s);
        } // must not wait the ten seconds out
        QCOMPARE(ops.shown.load(), 0);
    }

    void handOverCommandAndFallbackRaceExactlyOnce() {
        for (int i = 0; i < 500; ++i) {
            CountingOps ops;
            HandOver handOver(ops, 0ms);
            std::atomic<bool> go{false};
            std::vector<std::thread> callers;
            for (int t = 0; t < 2; ++t)
                callers.emplace_back([&] {
                    while (!go.load()) {
                    }
                    handOver.run();
                });
            handOver.startFallback(0ms);
            go = true;
            for (auto &c : callers)
                c.join();
            QTRY_VERIFY(handOver.done());
            QTest::qWait(0);
            QCOMPARE(ops.shown.load(), 1);
            QCOMPARE(ops.closed.load(), 1);
        }
    }

    void handOverSwallowsWindowFailures() {
        ThrowingOps ops;
        HandOver handOver(ops, 0ms);
        QVERIFY(handOver.run());
        QCOMPARE(ops.closed, 1);
    }

    void particleField_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("delay");
        QTest::newRow("0") << 0 << 90.00 << 50.00 << 0.30 << 0.0;
        QTest::newRow("1") << 1 << 96.10 << 59.18 << 0.60 << 1.3;
        QTest::newRow("2") << 2 << 99.88 << 70.68 << 0.90 << 2.6;
    }

    void particleField() {
        QFETCH(int, index);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, radius);
        QFETCH(double, delay);
        const Particle &p = tavel::host::particleField()[static_cast<size_t>(index)];
        QCOMPARE(p.x, x);
        QCOMPARE(p.y, y);
        QCOMPARE(p.radius, radius);
        QCOMPARE(p.delay, delay);
    }

    void particleModelShowsAllEightyAtBaseOpacity() {
        const QVariantList particles = LogoParticles::particles();
        QCOMPARE(particles.size(), 80);
        QCOMPARE(particleBaseOpacity, 0.3);
        QCOMPARE(particles.last().toMap().value("cx").toDouble(),
                 tavel::host::particleField()[79].x);
    }

    void scopes_data() {
        QTest::addColumn<UrlScope>("scope");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const auto backend = UrlScope::Backend;
        const auto opener = UrlScope::Opener;
        const auto iface = UrlScope::Interface;
        const auto updates = UrlScope::Updates;
        QTest::newRow("https") << backend << "https://api.example.in/api/v1/sales" << true;
        QTest::newRow("https upper-case scheme") << backend << "HTTPS://Api.Example.in/x" << true;
        QTest::newRow("localhost with port") << backend << "http://localhost:8787/health" << true;
        QTest::newRow("localhost mixed case") << backend << "HTTP://LocalHost:8787/x" << true;
        QTest::newRow("localhost without port") << backend << "http://localhost/health" << false;
        QTest::newRow("plain http elsewhere") << backend << "http://example.com:8787/" << false;
        QTest::newRow("loopback address") << backend << "http://127.0.0.1:8787/" << false;
        QTest::newRow("localhost as user name")
            << backend << "http://localhost:80@evil.com/" << false;
        QTest::newRow("https with userinfo") << backend << "https://user:pw@example.com/" << false;
        QTest::newRow("file") << backend << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << backend << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << backend << "ftp://example.com/" << false;
        QTest::newRow("no host") << backend << "https:///path" << false;
        QTest::newRow("engine https image") << iface << "https://cdn.example.in/logo.png" << true;
        QTest::newRow("engine plain http") << iface << "http://localhost:8787/logo.png" << false;
        QTest::newRow("open mailto") << opener << "mailto:owner@example.in" << true;
        QTest::newRow("open tel") << opener << "tel:+919800000000" << true;
        QTest::newRow("open http") << opener << "http://example.com/page" << true;
        QTest::newRow("open https") << opener << "HTTPS://example.com/" << true;
        QTest::newRow("open file") << opener << "file:///C:/Windows/system32/calc.exe" << false;
        QTest::newRow("open javascript") << opener << "javascript:alert(1)" << false;
        QTest::newRow("open https userinfo") << opener << "https://a:b@example.com/" << false;
        QTest::newRow("open empty mailto") << opener << "mailto:" << false;
        QTest::newRow("update https") << updates << "https://dl.example.in/app.msi" << true;
        QTest::newRow("update localhost http")
            << updates << "http://localhost:8787/downloads/app.msi" << false;
        QTest::newRow("update plain http") << updates << "http://dl.example.in/app.msi" << false;
        QTest::newRow("update userinfo") << updates << "https://a:b@dl.example.in/x" << false;
    }

    void scopes() {
        QFETCH(UrlScope, scope);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowed(scope, QUrl(url)), allowed);
    }

    void refusedRequestFailsWithoutNetwork() {
        ScopedNetworkAccessManager manager(UrlScope::Backend);
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl("http://example.com:80/")));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(1000));
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
        reply->deleteLater();
    }

    void openerPassesOnlyAllowedLinks() {
        QList<QUrl> opened;
        LinkOpener opener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QVERIFY(opener.openUrl(QUrl("https://example.com/")));
        QVERIFY(!opener.openUrl(QUrl("file:///etc/passwd")));
        QVERIFY(!opener.revealFile(QStringLiteral("/no/such/file")));
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/")});
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
