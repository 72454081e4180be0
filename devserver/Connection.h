#pragma once

#include <httplib.h>

namespace devserver {

/// An HTTP server that knows, on each worker thread, which connection it is serving, so a
/// handler can close that connection without answering (the "drop" faults).
///
/// It replaces the library's connection loop with an equivalent one that also polls for the
/// server stopping while it waits between keep-alive requests, so `stop()` never waits out an
/// idle connection's keep-alive time. With TLS the same loop runs over an OpenSSL session, so
/// that plain and TLS connections read requests alike (a request with neither Content-Length nor
/// Transfer-Encoding has an empty body on both).
class TrackingServer : public httplib::Server {
public:
    TrackingServer() = default;
    /// Serves TLS with the certificate chain and key in these PEM files (TLS 1.2 and later).
    /// is_valid() is false when they cannot be used.
    TrackingServer(const std::string &certificateChainFile, const std::string &privateKeyFile);
    ~TrackingServer() override;

    bool is_valid() const override;

private:
    bool process_and_close_socket(socket_t sock) override;
    bool serve(httplib::Stream &strm, bool (*hasBuffered)(const httplib::Stream &), SSL *ssl);

    SSL_CTX *m_tls = nullptr;
    bool m_tlsWanted = false;
};

/// Closes the connection of the request being handled, in both directions. Whatever the handler
/// answers afterwards is never sent; the client sees the connection close. False when the
/// connection cannot be found (a server that is not a TrackingServer and not TLS).
bool dropConnection(const httplib::Request &req);

/// Marks the connection of the request being handled to be closed once its answer is sent, for
/// answers given before the request body was read (which would otherwise be parsed as the next
/// request). The answer should also carry "Connection: close".
void closeAfterAnswer();

} // namespace devserver
