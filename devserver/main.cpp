// tavel-devserver: the local back end for development, demos, tests and benchmarks.

#include "devserver/DemoAccounts.h"
#include "devserver/Server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void onSignal(int) {
    g_stopRequested = 1;
}

void printUsage() {
    std::printf("Usage: tavel-devserver [options]\n"
                "  --port N    port on 127.0.0.1 (default 8787; 0 picks a free port)\n"
                "  --db PATH   SQLite database (default: devserver.sqlite in the data folder;\n"
                "              :memory: keeps nothing)\n"
                "  --demo      seed the demo shop and its accounts (skipped when already there)\n"
                "  --demo-products N\n"
                "              with the demo, grow the shop's catalogue to N products (a large\n"
                "              shop: believable names, SKUs, EAN-13 barcodes, HSN codes)\n"
                "  --tls       serve HTTPS with a self-signed certificate kept in the data folder\n"
                "  --faults    enable fault mode (POST/DELETE /__faults)\n"
                "  --updates DIR\n"
                "              serve the files in DIR (an update manifest, installers) under\n"
                "              /downloads/\n"
                "  --update-key FILE\n"
                "              with --updates: sign what is served (<name>.minisig) with this\n"
                "              minisign secret key (made without a password: minisign -G -W)\n"
                "  --quiet     do not print a line per request\n"
                "  --help      show this text\n"
                "Data folder: %s\n",
                devserver::defaultDataDir().string().c_str());
}

bool parsePort(const char *text, int &port) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0 || v > 65535)
        return false;
    port = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    devserver::Options options;
    options.port = 8787;
    options.dbPath.clear();
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            if (!parsePort(argv[++i], options.port)) {
                std::fprintf(stderr, "tavel-devserver: --port needs a number from 0 to 65535\n");
                return 2;
            }
        } else if (arg == "--db" && hasValue) {
            options.dbPath = argv[++i];
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--demo-products" && hasValue) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || n < 1 || n > 1'000'000) {
                std::fprintf(stderr,
                             "tavel-devserver: --demo-products needs a number from 1 to 1000000\n");
                return 2;
            }
            options.demo = true;
            options.demoProducts = static_cast<int>(n);
        } else if (arg == "--tls") {
            options.tls = true;
        } else if (arg == "--updates" && hasValue) {
            options.updatesDir = argv[++i];
        } else if (arg == "--update-key" && hasValue) {
            options.updateSigningKey = argv[++i];
        } else if (arg == "--faults") {
            options.faults = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            printUsage();
            return 0;
        } else {
            std::fprintf(stderr, "tavel-devserver: unknown or incomplete option %s\n", arg.c_str());
            printUsage();
            return 2;
        }
    }

    try {
        if (options.dbPath.empty()) {
            std::filesystem::create_directories(devserver::defaultDataDir());
            options.dbPath = (devserver::defaultDataDir() / "devserver.sqlite").string();
        }
        if (!quiet)
            options.requestLog = [](const std::string &line) {
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
            };

        devserver::Server server(options);
        const int port = server.start();

        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);

        std::printf("tavel-devserver listening on %s\n", server.baseUrl().c_str());
        std::printf("database: %s\n", options.dbPath.c_str());
        if (options.tls)
            std::printf("certificate (trust this file in the client): %s\n",
                        server.certificatePath().c_str());
        if (options.faults)
            std::printf("fault mode on: POST/DELETE http%s://127.0.0.1:%d/__faults\n",
                        options.tls ? "s" : "", port);
        if (options.demo) {
            std::printf("demo accounts (public demo passwords):\n");
            for (const auto &a : devserver::demo::kAccounts)
                std::printf("  %-24.*s %-16.*s %-8.*s %.*s\n", static_cast<int>(a.email.size()),
                            a.email.data(), static_cast<int>(a.password.size()), a.password.data(),
                            static_cast<int>(a.role.size()), a.role.data(),
                            static_cast<int>(a.tenant.size()), a.tenant.data());
        }
        std::fflush(stdout);

        while (!g_stopRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::printf("tavel-devserver stopping\n");
        server.stop();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tavel-devserver: %s\n", e.what());
        return 1;
    }
}
