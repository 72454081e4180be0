/*
 * Serves the HTTP connections of a cpp-httplib server subclass over plain sockets or TLS, in place
 * of the library's own per-socket processing. process_and_close_socket chooses a stream by whether
 * a TLS context was loaded, runs the handshake first for TLS, then serve loops over keep-alive
 * requests until the count runs out, a wait times out, a request fails or a close is asked for,
 * and finally closes the socket. Thread-local state records the connection the current thread is
 * serving, so dropConnection and closeAfterAnswer, called from a handler during a request, act on
 * that connection.
 */
#include "devserver/Connection.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <openssl/ssl.h>

#include <chrono>
#include <cstring>

namespace devserver {

namespace {

// Holds the socket only while process_and_close_socket runs on this thread, and is cleared before
// the socket closes, so dropConnection outside a request finds nothing.
thread_local socket_t t_socket = INVALID_SOCKET;
// Cleared before each request in serve; once set, the keep-alive loop ends after the current
// answer.
thread_local bool t_closeAfter = false;

#ifdef _WIN32
int pollOne(socket_t sock, short events, int timeoutMs) {
    WSAPOLLFD p{sock, events, 0};
    return WSAPoll(&p, 1, timeoutMs);
}
void closeSocket(socket_t sock) {
    ::shutdown(sock, SD_BOTH);
    ::closesocket(sock);
}
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;
#else
int pollOne(socket_t sock, short events, int timeoutMs) {
    pollfd p{sock, events, 0};
    int rc;
    // A poll interrupted by a signal is retried with the full timeout.
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc;
}
void closeSocket(socket_t sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}
// A send to a peer that has closed then returns an error instead of raising SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;
#endif

// Example: 5 seconds and 250000 microseconds give 5250 ms.
int toMs(time_t sec, time_t usec) {
    return static_cast<int>(sec * 1000 + usec / 1000);
}

void addressOf(const sockaddr_storage &addr, std::string &ip, int &port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    // buf starts zeroed, so an address of another family yields an empty ip and leaves port as it
    // was.
    ip = buf;
}

// A plain socket stream with a small read buffer (the request parser reads byte by byte).

/// The address and port of one end of a socket (getpeername or getsockname).
void endpointOf(int (*name)(int, sockaddr *, socklen_t *), socket_t sock, std::string &ip,
                int &port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (name(sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        addressOf(addr, ip, port);
}

class SocketStream final : public httplib::Stream {
public:
    SocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : m_sock(sock)
        , m_readTimeoutMs(readTimeoutMs)
        , m_writeTimeoutMs(writeTimeoutMs) {}

    bool hasBuffered() const { return m_begin < m_end; }

    bool is_readable() const override {
        return hasBuffered() || pollOne(m_sock, POLLIN, m_readTimeoutMs) > 0;
    }
    bool is_writable() const override { return pollOne(m_sock, POLLOUT, m_writeTimeoutMs) > 0; }

    ssize_t read(char *ptr, size_t size) override {
        if (!hasBuffered()) {
            // Refills only when the buffer is empty, waiting at most the read timeout; recv
            // returning 0 for a closed peer or a negative error is passed up unchanged.
            if (!is_readable())
                return -1;
            const auto n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            if (n <= 0)
                return n;
            m_begin = 0;
            m_end = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override {
        if (!is_writable())
            return -1;
        // May send fewer bytes than asked; the count sent is returned.
        return ::send(m_sock, ptr, size, kSendFlags);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        endpointOf(::getpeername, m_sock, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        endpointOf(::getsockname, m_sock, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    socket_t m_sock;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    char m_buffer[4096];
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The same over a TLS session: OpenSSL keeps what it decrypted ahead of the reader.
class TlsStream final : public httplib::Stream {
public:
    TlsStream(socket_t sock, SSL *ssl, int readTimeoutMs, int writeTimeoutMs)
        : m_sock(sock)
        , m_ssl(ssl)
        , m_readTimeoutMs(readTimeoutMs)
        , m_writeTimeoutMs(writeTimeoutMs) {}

    // Bytes OpenSSL has already decrypted do not show on the socket's poll, so they must count as
    // readable here.
    bool hasBuffered() const { return SSL_pending(m_ssl) > 0; }

    bool is_readable() const override {
        return hasBuffered() || pollOne(m_sock, POLLIN, m_readTimeoutMs) > 0;
    }
    bool is_writable() const override { return pollOne(m_sock, POLLOUT, m_writeTimeoutMs) > 0; }

    ssize_t read(char *ptr, size_t size) override {
        if (!is_readable())
            return -1;
        // The length is capped at 1 MiB so it fits SSL_read's int argument.
        const int n = SSL_read(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 20)));
        if (n > 0)
            return n;
        // A close_notify from the peer reads as end of stream (0); any other failure is -1.
        return SSL_get_error(m_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }

    ssize_t write(const char *ptr, size_t size) override {
        if (!is_writable())
            return -1;
        const int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 20)));
        return n > 0 ? n : -1;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        endpointOf(::getpeername, m_sock, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        endpointOf(::getsockname, m_sock, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    socket_t m_sock;
    SSL *m_ssl;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
};

/// Runs the TLS handshake on a blocking socket within the read time limit.
bool acceptTls(socket_t sock, SSL *ssl, int timeoutMs) {
#ifdef _WIN32
    const DWORD limit = static_cast<DWORD>(timeoutMs);
    const char *value = reinterpret_cast<const char *>(&limit);
    const int size = sizeof limit;
#else
    // Example: 2500 ms becomes 2 seconds and 500000 microseconds; these socket timeouts bound the
    // blocking reads and writes inside SSL_accept.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const void *value = &limit;
    const socklen_t size = sizeof limit;
#endif
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, static_cast<const char *>(value), size);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, static_cast<const char *>(value), size);
    // A client that sends nothing within the limit is dropped before any handshake.
    if (pollOne(sock, POLLIN, timeoutMs) <= 0)
        return false;
    SSL_set_fd(ssl, static_cast<int>(sock));
    return SSL_accept(ssl) == 1;
}

} // namespace

// m_tlsWanted is set even when loading fails, so is_valid reports false rather than falling back
// to plain HTTP.
TrackingServer::TrackingServer(const std::string &certificateChainFile,
                               const std::string &privateKeyFile)
    : m_tlsWanted(true) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(ctx, certificateChainFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        SSL_CTX_free(ctx);
        return;
    }
    // The context is kept only when the certificate chain and key loaded and match.
    m_tls = ctx;
}

TrackingServer::~TrackingServer() {
    if (m_tls)
        SSL_CTX_free(m_tls);
}

bool TrackingServer::is_valid() const {
    return !m_tlsWanted || m_tls != nullptr;
}

bool TrackingServer::process_and_close_socket(socket_t sock) {
    t_socket = sock;
    const int readMs = toMs(read_timeout_sec_, read_timeout_usec_);
    const int writeMs = toMs(write_timeout_sec_, write_timeout_usec_);
    bool ok = false;
    if (m_tls) {
        SSL *ssl = SSL_new(m_tls);
        // A failed handshake closes the connection with ok false and no request served.
        if (ssl && acceptTls(sock, ssl, readMs)) {
            TlsStream strm(sock, ssl, readMs, writeMs);
            ok = serve(
                strm,
                [](const httplib::Stream &s) { return static_cast<const TlsStream &>(s).hasBuffered(); },
                ssl);
            // Sends close_notify before the session is freed and the socket closed.
            SSL_shutdown(ssl);
        }
        if (ssl)
            SSL_free(ssl);
    } else {
        SocketStream strm(sock, readMs, writeMs);
        ok = serve(
            strm,
            [](const httplib::Stream &s) { return static_cast<const SocketStream &>(s).hasBuffered(); },
            nullptr);
    }
    t_socket = INVALID_SOCKET;
    closeSocket(sock);
    return ok;
}

bool TrackingServer::serve(httplib::Stream &strm, bool (*hasBuffered)(const httplib::Stream &),
                           SSL *ssl) {
    const socket_t sock = strm.socket();
    // Waits for the next request of the connection in short steps, giving up when the keep-alive
    // time has passed or the server is stopping.
    const auto nextRequest = [&] {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        // Polling in 50 ms steps lets a stopping server, whose listening socket becomes
        // INVALID_SOCKET, end the wait promptly.
        while (svr_sock_ != INVALID_SOCKET) {
            if (hasBuffered(strm))
                return true;
            const int rc = pollOne(sock, POLLIN, 50);
            // A positive result means readable or hung up and lets process_request find out which;
            // a poll error ends the connection.
            if (rc != 0)
                return rc > 0;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
        return false;
    };
    bool ok = false;
    // left == 1 on the last allowed request tells process_request to close after it; with
    // keep_alive_max_count_ of 5 at most five requests are served.
    for (size_t left = keep_alive_max_count_; left > 0 && nextRequest(); --left) {
        bool connectionClosed = false;
        t_closeAfter = false;
        ok = process_request(strm, left == 1, connectionClosed, [ssl](httplib::Request &req) {
            req.ssl = ssl;
            // A request with neither Content-Length nor Transfer-Encoding has no body (RFC 9112,
            // 6.3); without this the library would read until the client closes the connection.
            if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
                req.set_header("Content-Length", "0");
        });
        if (!ok || connectionClosed || t_closeAfter)
            break;
    }
    return ok;
}

bool dropConnection(const httplib::Request &req) {
    socket_t sock = t_socket;
    // A TLS request carries its own descriptor through req.ssl, set in serve.
    if (req.ssl)
        sock = static_cast<socket_t>(SSL_get_fd(req.ssl));
    if (sock == INVALID_SOCKET)
        return false;
    ::shutdown(sock, kShutdownBoth);
    return true;
}

void closeAfterAnswer() {
    t_closeAfter = true;
}

} // namespace devserver
