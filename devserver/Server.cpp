#include "devserver/Server.h"

#include "devserver/Accounts.h"
#include "devserver/Connection.h"
#include "devserver/Db.h"
#include "devserver/Demo.h"
#include "devserver/FaultTable.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Schema.h"
#include "devserver/books/Postings.h"
#include "devserver/Tls.h"
#include "devserver/UpdateSigning.h"

#include <fstream>
#include <iterator>
#include "devserver/routes/Routes.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace devserver {

namespace {

constexpr const char *kMalformedBody =
    "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
    "<body><h1>502 Bad Gateway</h1><p>The upstream server is not responding.</p></body></html>\n";

// Set by the fault check of a request whose connection is to be closed once it has been applied.
thread_local bool t_dropAfterHandling = false;
// Set by the fault check of a request whose answer is to be replaced, once it has been applied,
// by this body (an answer that is not JSON).
thread_local std::optional<std::string> t_garbleAfterHandling;

/// What went wrong with a request the server refused before any route saw it.
std::string failureText(int status, std::size_t maxBodyBytes) {
    switch (status) {
    case 400:
        return "The request could not be read: its headers or body are not valid HTTP, or the "
               "body did not arrive in time";
    case 405:
        return "This method is not allowed on this path";
    case 413:
        return "The request body is too large: at most " + std::to_string(maxBodyBytes) +
               " bytes are taken";
    case 414:
        return "The request address is too long";
    case 415:
        return "The request body's encoding is not supported";
    case 416:
        return "The requested range is not available";
    default:
        return "The request was refused with status " + std::to_string(status);
    }
}

} // namespace

std::filesystem::path defaultDataDir() {
    const auto env = [](const char *name) -> std::filesystem::path {
        const char *v = std::getenv(name);
        return v && *v ? std::filesystem::path(v) : std::filesystem::path();
    };
#ifdef _WIN32
    std::filesystem::path base = env("LOCALAPPDATA");
#else
    std::filesystem::path base = env("XDG_DATA_HOME");
    if (base.empty() && !env("HOME").empty())
        base = env("HOME") / ".local" / "share";
#endif
    if (base.empty())
        base = std::filesystem::temp_directory_path();
    return base / "orvin-tavel-devserver";
}

struct Server::Impl {
    explicit Impl(Options o)
        : options(std::move(o))
        , db(options.dbPath)
        , accounts(db, options.fastPasswordHashing) {
        migrate(db);
        if (options.demo)
            seedDemo(db, accounts);
        if (options.demo && options.demoProducts > 0)
            seedLargeCatalogue(db, accounts, options.demoProducts);
        // Events written before the journal existed, or by the demo's own hand, get their
        // entries now.
        books::postMissing(db);
    }

    httplib::Server::HandlerResponse applyFault(const httplib::Request &req,
                                                httplib::Response &res);
    // Waits `ms` (forever when negative) or until the server stops; true when it is stopping.
    bool waitOrStop(int ms);
    void configure();

    Options options;
    Db db;
    Accounts accounts;
    FaultTable faults;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<Router> router;
    std::thread thread;
    std::string certificate;
    int port = 0;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
};

bool Server::Impl::waitOrStop(int ms) {
    std::unique_lock lock(stopMutex);
    if (ms < 0)
        stopSignal.wait(lock, [this] { return stopping; });
    else
        stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    return stopping;
}

httplib::Server::HandlerResponse Server::Impl::applyFault(const httplib::Request &req,
                                                          httplib::Response &res) {
    using R = httplib::Server::HandlerResponse;
    t_dropAfterHandling = false;
    t_garbleAfterHandling.reset();
    if (req.path == "/__faults")
        return R::Unhandled;
    const auto fault = faults.take(req.method, req.path);
    if (!fault)
        return R::Unhandled;
    const bool hang = fault->mode == FaultMode::Hang;
    if ((hang || fault->delayMs > 0) && waitOrStop(hang ? -1 : fault->delayMs)) {
        dropConnection(req);
        return R::Handled;
    }
    // These run before the request body is read; the connection is closed after the answer so
    // the unread body is never taken for the next request.
    const auto answerNow = [&](int status, const std::string &body, const char *type) {
        closeAfterAnswer();
        res.status = status;
        res.set_header("Connection", "close");
        res.set_content(body, type);
        return R::Handled;
    };
    switch (fault->mode) {
    case FaultMode::Delay:
        return R::Unhandled;
    case FaultMode::DropBefore:
    case FaultMode::Hang:
        dropConnection(req);
        return R::Handled;
    case FaultMode::DropAfter:
        t_dropAfterHandling = true;
        return R::Unhandled;
    case FaultMode::Status: {
        if (fault->body.empty())
            return answerNow(fault->status, errorBody("Injected fault", "FAULT_INJECTED").dump(),
                             "application/json");
        const bool json = !nlohmann::json::parse(fault->body, nullptr, false).is_discarded();
        return answerNow(fault->status, fault->body,
                         json ? "application/json" : "text/plain; charset=utf-8");
    }
    case FaultMode::Malformed:
        return answerNow(200, fault->body.empty() ? kMalformedBody : fault->body,
                         "text/html; charset=utf-8");
    case FaultMode::MalformedAfter:
        t_garbleAfterHandling = fault->body.empty() ? kMalformedBody : fault->body;
        return R::Unhandled;
    }
    return R::Unhandled;
}

/// Update manifests and installers for the update check: plain files, no sign-in. Names are
/// one path segment of safe characters, so nothing outside the folder can be named.
static void serveDownloads(Router &router, const std::filesystem::path &dir,
                           std::optional<SigningKey> key) {
    router.get(R"(/downloads/([A-Za-z0-9][A-Za-z0-9._-]*))", Access::open(), [dir, key](Call &call) {
        const std::string name = call.pathParam(1);
        const auto readAll = [](const std::filesystem::path &path, std::string &into) {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return false;
            into.assign(std::istreambuf_iterator<char>(in), {});
            return true;
        };
        std::string text;
        if (readAll(dir / (name + ".redirect"), text)) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            call.res.set_redirect(text, 302);
            return;
        }
        if (!readAll(dir / name, text)) {
            constexpr std::string_view suffix = ".minisig";
            std::string signedText;
            if (key && name.size() > suffix.size() && name.ends_with(suffix) &&
                readAll(dir / name.substr(0, name.size() - suffix.size()), signedText)) {
                const std::string comment =
                    "timestamp:" + std::to_string(std::time(nullptr)) +
                    "\tfile:" + name.substr(0, name.size() - suffix.size());
                call.res.set_content(signMinisign(signedText, comment, *key), "text/plain");
                return;
            }
            call.res.status = 404;
            return;
        }
        const bool json = name.size() > 5 && name.ends_with(".json");
        call.res.set_content(std::move(text),
                             json ? "application/json" : "application/octet-stream");
    });
}

void Server::Impl::configure() {
    http->set_keep_alive_max_count(100);
    http->set_keep_alive_timeout(5);
    // Headers and body go out in separate writes; without this each answer waits on Nagle.
    http->set_tcp_nodelay(true);
    http->set_read_timeout(10);
    http->set_write_timeout(10);
    http->set_payload_max_length(options.maxBodyBytes);
    // Enough workers that a few hanging requests in a fault test leave room for the rest.
    http->new_task_queue = [] {
        return new httplib::ThreadPool(std::max(16u, 2 * std::thread::hardware_concurrency()));
    };

    if (options.faults) {
        http->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
            return applyFault(req, res);
        });
        http->set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
            if (t_dropAfterHandling) {
                t_dropAfterHandling = false;
                dropConnection(req);
            }
            if (t_garbleAfterHandling) {
                // The length was worked out from the handler's body before this runs.
                res.status = 200;
                res.body = std::move(*t_garbleAfterHandling);
                t_garbleAfterHandling.reset();
                res.headers.erase("Content-Type");
                res.headers.erase("Content-Length");
                res.set_header("Content-Type", "text/html; charset=utf-8");
                res.set_header("Content-Length", std::to_string(res.body.size()));
            }
        });
    }
    http->set_error_handler(httplib::Server::HandlerWithResponse(
        [maxBodyBytes = options.maxBodyBytes](const httplib::Request &req,
                                              httplib::Response &res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404)
                sendError(res, 404, "Not found: " + req.method + " " + req.path, "NOT_FOUND");
            else
                sendError(res, res.status, failureText(res.status, maxBodyBytes),
                          "HTTP_" + std::to_string(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    http->set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            sendError(res, 500, "Internal server error", "INTERNAL_ERROR");
        });
    if (options.requestLog) {
        http->set_logger(
            [log = options.requestLog](const httplib::Request &req, const httplib::Response &res) {
                log(req.method + " " + req.path + " " + std::to_string(res.status));
            });
    }

    router =
        std::make_unique<Router>(*http, Services{db, accounts, options.faults ? &faults : nullptr});
    if (!options.updatesDir.empty())
        serveDownloads(*router, options.updatesDir,
                       options.updateSigningKey.empty()
                           ? std::nullopt
                           : std::optional<SigningKey>(readSigningKey(options.updateSigningKey)));
    registerSystemRoutes(*router);
    registerAuthRoutes(*router);
    registerTenantRoutes(*router);
    registerStockRoutes(*router);
    registerProductRoutes(*router);
    registerLabelRoutes(*router);
    registerCustomerRoutes(*router);
    registerSaleRoutes(*router);
    registerSaleHistoryRoutes(*router);
    registerReceiptRoutes(*router);
    registerReturnRoutes(*router);
    registerReportRoutes(*router);
    registerReportFigureRoutes(*router);
    registerGstr1Routes(*router);
    registerIntelligenceRoutes(*router);
    registerAssistantRoutes(*router);
    registerPaymentRoutes(*router);
    registerWhatsappRoutes(*router);
    registerPurchaseRoutes(*router);
    registerPartyLedgerRoutes(*router);
    registerTeamRoutes(*router);
    registerEmployeeRoutes(*router);
    registerIntegrationRoutes(*router);
    registerBankRoutes(*router);
    registerWarehouseRoutes(*router);
    registerBatchRoutes(*router);
    if (options.faults)
        registerFaultRoutes(*router, faults);
}

Server::Server(Options options)
    : d(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() {
    stop();
}

int Server::start() {
    if (d->thread.joinable())
        return d->port;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = false;
    }
    if (d->options.tls) {
        const auto dir = d->options.dataDir.empty() ? defaultDataDir() : d->options.dataDir;
        const auto files = ensureCertificate(dir);
        d->certificate = files.certificate.string();
        d->http = std::make_unique<TrackingServer>(files.certificate.string(),
                                                   files.privateKey.string());
    } else {
        d->http = std::make_unique<TrackingServer>();
    }
    if (!d->http->is_valid())
        throw std::runtime_error("the HTTP server could not be set up (certificate?)");
    d->configure();

    constexpr const char *host = "127.0.0.1";
    if (d->options.port == 0) {
        d->port = d->http->bind_to_any_port(host);
        if (d->port <= 0)
            throw std::runtime_error("cannot bind a free port on 127.0.0.1");
    } else {
        if (!d->http->bind_to_port(host, d->options.port))
            throw std::runtime_error("cannot listen on 127.0.0.1:" +
                                     std::to_string(d->options.port) + " (is it in use?)");
        d->port = d->options.port;
    }
    d->thread = std::thread([http = d->http.get()] { http->listen_after_bind(); });
    // stop() only reaches a server that has begun listening.
    while (!d->http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->port;
}

void Server::stop() {
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopSignal.notify_all();
    d->http->stop();
    d->thread.join();
}

int Server::port() const {
    return d->port;
}

bool Server::isRunning() const {
    return d->http && d->http->is_running();
}

std::string Server::baseUrl() const {
    return std::string(d->options.tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(d->port);
}

std::string Server::certificatePath() const {
    return d->certificate;
}

FaultTable &Server::faults() {
    if (!d->options.faults)
        throw std::logic_error("the fault table exists only in fault mode");
    return d->faults;
}

Db &Server::db() {
    return d->db;
}

Accounts &Server::accounts() {
    return d->accounts;
}

std::vector<const RouteRule *> Server::routes() const {
    return d->router ? d->router->registered() : std::vector<const RouteRule *>{};
}

std::int64_t Server::createTenant(std::string_view name) {
    return d->accounts.createTenant(name);
}

std::int64_t Server::createUser(std::int64_t tenantId, std::string_view email,
                                std::string_view password, std::string_view role,
                                const std::optional<std::vector<std::string>> &permissions) {
    return d->accounts.createUser(tenantId, email, password, role, permissions);
}

std::string Server::issueToken(std::int64_t userId, std::chrono::seconds lifetime) {
    return d->accounts.issueToken(userId, lifetime);
}

} // namespace devserver
