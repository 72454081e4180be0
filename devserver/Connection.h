#pragma once

#include <httplib.h>

namespace devserver {

/// An HTTP server that knows, on each worker thread, which connection it is serving, so a
/// handler can close that connection without answering (the "drop" faults).
///
/// It replaces the library's connection loop with an equivalent one that also polls for the
/// server stopping while it waits between keep-alive requests, so `stop()` never waits out an
/// idle connection's keep-alive time.
class TrackingServer : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override;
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
