// The local back end's TLS: the certificate it makes can vouch for nothing but itself, its key is
// private from the start, and requests read the same over TLS as without.

#include "devserver/Server.h"

#include <QTemporaryDir>
#include <QTest>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
using CertPtr = std::unique_ptr<X509, X509Free>;

CertPtr readCertificate(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    CertPtr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert;
}

int connectTo(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

/// Sends `raw` as it is and reads what comes back for up to `limitMs`; over TLS when
/// `trusted` names the certificate to trust (verified for the name "localhost" by OpenSSL).
std::string rawExchange(int port, const std::string &raw, int limitMs,
                        const std::string &trusted = {}) {
    const int sock = connectTo(port);
    if (sock < 0)
        return "no connection";
    std::string answer;
    if (trusted.empty()) {
        if (::send(sock, raw.data(), raw.size(), MSG_NOSIGNAL) == ssize_t(raw.size())) {
            pollfd p{sock, POLLIN, 0};
            char buffer[4096];
            while (::poll(&p, 1, limitMs) > 0) {
                const auto n = ::recv(sock, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                answer.append(buffer, std::size_t(n));
            }
        }
        ::close(sock);
        return answer;
    }
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx, trusted.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, sock);
    SSL_set_tlsext_host_name(ssl, "localhost");
    SSL_set1_host(ssl, "localhost");
    if (SSL_connect(ssl) != 1) {
        answer = "handshake failed: " + std::to_string(SSL_get_verify_result(ssl));
    } else if (SSL_write(ssl, raw.data(), int(raw.size())) == int(raw.size())) {
        pollfd p{sock, POLLIN, 0};
        char buffer[4096];
        while (SSL_pending(ssl) > 0 || ::poll(&p, 1, limitMs) > 0) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, std::size_t(n));
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(sock);
    return answer;
}

} // namespace

class TestTls : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    std::unique_ptr<devserver::Server> m_tls;
    std::unique_ptr<devserver::Server> m_plain;
    std::string m_tlsToken;
    std::string m_plainToken;

    std::string tokenOn(devserver::Server &server) {
        const auto shop = server.createTenant("TLS Test Shop");
        return server.issueToken(server.createUser(shop, "owner@tls.test", "Secret@1", "owner"));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid());
        // Nothing the process's umask allows may reach the key file.
        const mode_t before = ::umask(0);
        devserver::Options options;
        options.fastPasswordHashing = true;
        options.tls = true;
        options.dataDir = m_data.path().toStdString();
        m_tls = std::make_unique<devserver::Server>(options);
        m_tls->start();
        ::umask(before);
        options.tls = false;
        m_plain = std::make_unique<devserver::Server>(options);
        m_plain->start();
        m_tlsToken = tokenOn(*m_tls);
        m_plainToken = tokenOn(*m_plain);
    }

    void cleanupTestCase() {
        m_tls->stop();
        m_plain->stop();
    }

    void certificateIsALeafForTheLoopbackNames() {
        const CertPtr cert = readCertificate(m_tls->certificatePath());
        QVERIFY(cert);
        QCOMPARE(X509_check_ca(cert.get()), 0); // cannot sign other certificates
        QVERIFY(X509_get_extension_flags(cert.get()) & EXFLAG_BCONS);
        QVERIFY(X509_get_extended_key_usage(cert.get()) & XKU_SSL_SERVER);
        QCOMPARE(X509_get_extended_key_usage(cert.get()) & ~uint32_t(XKU_SSL_SERVER), 0u);
        QCOMPARE(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
        QCOMPARE(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
        QCOMPARE(X509_check_host(cert.get(), "orvintavel.in", 0, 0, nullptr), 0);
    }

    void keyIsReadableByItsOwnerOnly() {
        struct stat info {};
        QCOMPARE(::stat((m_data.path() + "/devserver-key.pem").toLocal8Bit().constData(), &info),
                 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    /// A certificate authority made by an earlier version is replaced by a leaf.
    void anEarlierAuthorityIsReplaced() {
        QTemporaryDir dir;
        const std::string cert = (dir.path() + "/devserver-cert.pem").toStdString();
        const std::string key = (dir.path() + "/devserver-key.pem").toStdString();
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
            "-subj /CN=localhost -addext basicConstraints=critical,CA:TRUE -keyout '" +
            key + "' -out '" + cert + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            QSKIP("the openssl command is not available");
        QCOMPARE(X509_check_ca(readCertificate(cert).get()), 1);
        devserver::Options options;
        options.tls = true;
        options.dataDir = dir.path().toStdString();
        devserver::Server server(options);
        server.start();
        QCOMPARE(X509_check_ca(readCertificate(server.certificatePath()).get()), 0);
        QVERIFY(rawExchange(server.start(), "GET /health HTTP/1.1\r\nHost: localhost\r\n"
                                            "Connection: close\r\n\r\n",
                            3000, server.certificatePath())
                    .starts_with("HTTP/1.1 200"));
        server.stop();
    }

    void postWithoutBodyOrLengthIsAnEmptyBody_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("message");
        for (const bool tls : {false, true}) {
            const char *over = tls ? "TLS: " : "plain: ";
            QTest::addRow("%sa command without a body", over)
                << tls << "/api/v1/bank/reconcile" << "HTTP/1.1 200" << "";
            QTest::addRow("%sa call that needs a body", over)
                << tls << "/api/v1/sales" << "HTTP/1.1 400" << "has no body";
        }
    }

    void postWithoutBodyOrLengthIsAnEmptyBody() {
        QFETCH(bool, tls);
        QFETCH(QString, path);
        QFETCH(QString, statusLine);
        QFETCH(QString, message);
        devserver::Server &server = tls ? *m_tls : *m_plain;
        const std::string raw = "POST " + path.toStdString() +
                                " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                                (tls ? m_tlsToken : m_plainToken) + "\r\nConnection: close\r\n\r\n";
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = rawExchange(server.start(), raw, 3000,
                                               tls ? server.certificatePath() : std::string());
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(3));
        QVERIFY2(answer.starts_with(statusLine.toStdString()), answer.c_str());
        QVERIFY2(answer.find(message.toStdString()) != std::string::npos, answer.c_str());
    }

    /// Keep-alive over TLS: two requests on one connection, the first without a body.
    void twoRequestsOnOneTlsConnection() {
        const std::string first = "POST /api/v1/bank/reconcile HTTP/1.1\r\nHost: localhost\r\n"
                                  "Authorization: Bearer " + m_tlsToken + "\r\n\r\n";
        const std::string second = "GET /health HTTP/1.1\r\nHost: localhost\r\n"
                                   "Connection: close\r\n\r\n";
        const std::string answer =
            rawExchange(m_tls->start(), first + second, 3000, m_tls->certificatePath());
        QVERIFY2(answer.starts_with("HTTP/1.1 200"), answer.c_str());
        QVERIFY2(answer.find("HTTP/1.1 200", 10) != std::string::npos, answer.c_str());
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_devserver_tls.moc"
