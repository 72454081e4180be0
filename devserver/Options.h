#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace devserver {

struct Options {
    /// SQLite database file; ":memory:" keeps everything in memory for the server's lifetime.
    std::string dbPath = ":memory:";
    /// Seed the demo tenants and accounts (DemoAccounts.h) when they are not there yet.
    bool demo = false;
    /// With `demo`: grow the demo shop's catalogue to this many products (0 leaves it as seeded).
    int demoProducts = 0;
    /// Fault mode: the fault table and the "/__faults" calls exist only then.
    bool faults = false;
    /// Serve HTTPS with a self-signed certificate kept in `dataDir`.
    bool tls = false;
    /// 0 picks a free port.
    int port = 0;
    /// Files served under "/downloads/<name>" (an update manifest and installers); empty serves
    /// nothing there. A file "<name>.redirect" holding an address answers "<name>" with a
    /// redirect to that address instead.
    std::filesystem::path updatesDir;
    /// With `updatesDir`: a minisign secret key without a password. "<name>.minisig" with no file
    /// of its own is then answered with a signature of "<name>" made with it (trusted comment
    /// "timestamp:<now>\tfile:<name>"), so that a manifest written by hand is served signed as
    /// the program requires. The server refuses to start when the key cannot be read.
    std::filesystem::path updateSigningKey;
    /// Where the certificate lives; empty means defaultDataDir().
    std::filesystem::path dataDir;
    /// libsodium's minimum password-hashing cost instead of the interactive one; for tests only.
    bool fastPasswordHashing = false;
    /// The largest request body taken; a larger one is answered 413 without being read.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    /// Receives one line per answered request ("GET /health 200"); never headers or bodies.
    std::function<void(const std::string &)> requestLog;
};

/// $XDG_DATA_HOME/orvin-tavel-devserver, else ~/.local/share/orvin-tavel-devserver
/// (%LOCALAPPDATA%\orvin-tavel-devserver on Windows).
std::filesystem::path defaultDataDir();

} // namespace devserver
