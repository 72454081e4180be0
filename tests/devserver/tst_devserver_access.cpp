// What the local back end takes from a client: the role × route table walked for every role and
// every route, the maker of a replayed queued operation (`queued_by`), requests without a body
// or with too large a one. Called over HTTP on a free loopback port in this process.

#include "devserver/Db.h"
#include "devserver/Permissions.h"
#include "devserver/Server.h"
#include "devserver/routes/Stock.h"

#include "HttpCall.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <set>

using devtest::Answer;
using nlohmann::json;

namespace {

const char *const kRoles[] = {"staff", "manager", "admin", "owner"};

/// A path the pattern matches, every parameter an id that no record has.
std::string concretePath(const std::string &pattern) {
    // Each parenthesised group in a route pattern is one parameter, and the group ends at the
    // first closing parenthesis. The compiled regex is static, so it is built once for all calls.
    // For example, "/api/v1/warehouses/transfers/(\d+)/dispatch" becomes
    // "/api/v1/warehouses/transfers/999999/dispatch".
    static const std::regex group(R"(\([^)]*\))");
    return std::regex_replace(pattern, group, "999999");
}

/// Any method, `body` sent as JSON (none for GET and DELETE).
Answer request(int port, const std::string &method, const std::string &path,
               const std::string &token, const json &body = json::object()) {
    // DELETE is sent directly through httplib below. Every other method goes through
    // devtest::call, and GET passes std::nullopt, so no body goes out at all rather than an empty
    // object.
    if (method != "DELETE")
        return devtest::call(port, method, path, token,
                             method == "GET" ? std::nullopt : std::optional<json>(body));
    // A new client per call, so no connection or state carries over between rows.
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, which is what noTokenNoEntry relies on
    // to expect 401.
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    // When the request gets no result, the Answer goes back as constructed, and callers read that
    // as no answer.
    Answer a;
    if (const auto result = client.Delete(path, headers)) {
        a.status = result->status;
        a.body = result->body;
        // With exceptions turned off, a body that is not JSON parses to a discarded value instead
        // of throwing, so `said` falls back to the raw text.
        a.parsed = json::parse(a.body, nullptr, false);
    }
    return a;
}

/// What an answer says, JSON or not.
QString said(const Answer &a) {
    // substr is safe on bodies shorter than 200 characters; it just returns the whole body.
    return a.parsed.is_object() ? a.message() : QString::fromStdString(a.body.substr(0, 200));
}

/// Sends `raw` as it is on a fresh connection and answers what came back until the server
/// closed it, waiting at most `limitMs` for each piece (empty when nothing came).
std::string rawExchange(int port, const std::string &raw, int limitMs) {
    // A raw socket is used so that the request goes out byte for byte, with no Content-Length
    // header added by a client library.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::send(sock, raw.data(), raw.size(), MSG_NOSIGNAL) == ssize_t(raw.size())) {
        pollfd p{sock, POLLIN, 0};
        // Each poll waits up to limitMs afresh. The loop ends on a timeout, on a poll error, or
        // when recv returns 0 because the server closed the connection.
        while (::poll(&p, 1, limitMs) > 0) {
            char buffer[4096];
            const auto n = ::recv(sock, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, std::size_t(n));
        }
    }
    ::close(sock);
    return answer;
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_updates;
    // A single server serves every test function; initTestCase builds it and cleanupTestCase stops
    // it.
    std::unique_ptr<devserver::Server> m_server;
    int m_port = 0;
    std::int64_t m_shop = 0;
    std::int64_t m_otherShop = 0;
    // Holds one user per entry of kRoles, each created with that role's default permissions.
    std::map<std::string, std::int64_t> m_users; // by role, in m_shop
    std::int64_t m_stranger = 0;                 // a staff user of m_otherShop
    // The product has an opening stock of 1000, so the quantity-1 adjustments made by the tests
    // never run it out.
    std::int64_t m_product = 0;

    // Each call issues a new token, so a row that signs out cannot break a later row.
    std::string tokenOf(std::int64_t user) { return m_server->issueToken(user); }

    // The product id is sent as a string, and the key is given by the caller so that each test can
    // find its own row later through adjustmentMaker.
    json adjustment(const std::string &key) const {
        return {{"idempotency_key", key},
                {"product_id", std::to_string(m_product)},
                {"quantity", 1},
                {"reason", "COUNT_CORRECTION"}};
    }

    // Returns -1 when no adjustment with this key exists in m_shop, which the tests read as
    // "nothing was applied". Otherwise it returns the stored created_by.
    std::int64_t adjustmentMaker(const std::string &key) {
        const auto row =
            m_server->db().queryOne("SELECT created_by FROM stock_adjustments "
                                    "WHERE tenant_id = ? AND idempotency_key = ?",
                                    {m_shop, key});
        return row ? row->integer("created_by") : -1;
    }

private slots:
    void initTestCase() {
        m_updates = std::make_unique<QTemporaryDir>();
        devserver::Options options;
        // Cheap hashing keeps the many createUser calls and sign-ins fast.
        options.fastPasswordHashing = true;
        // Every optional route is there: the fault calls and the downloads.
        options.faults = true;
        options.updatesDir = m_updates->path().toStdString();
        // 64 KiB is the limit that tooLargeABodyIsRefusedWithItsReason goes past with a 100 KiB
        // password.
        options.maxBodyBytes = 64 * 1024;
        m_server = std::make_unique<devserver::Server>(options);
        m_port = m_server->start();
        m_shop = m_server->createTenant("Access Test Shop");
        // All four roles live in the same shop, so only the role decides the outcome of each
        // roleRouteTable row.
        for (const char *role : kRoles)
            m_users[role] = m_server->createUser(m_shop, std::string(role) + "@access.test",
                                                 "Secret@1", role);
        m_otherShop = m_server->createTenant("Another Shop");
        // The stranger exists only so that queued_by can name a real user who belongs to another
        // shop.
        m_stranger = m_server->createUser(m_otherShop, "staff@another.test", "Secret@1", "staff");
        devserver::stock::NewProduct product;
        product.sku = "ACC-1";
        product.name = "Sugar 1 kg";
        product.openingStock = 1000;
        m_product = devserver::stock::createProduct(m_server->db(), m_shop, product);
    }

    void cleanupTestCase() { m_server->stop(); }

    void everyRouteHasItsRule() {
        // The set holds rule addresses, so a rule served twice fails the first check. The second
        // check requires the server to hand out pointers into the same table that routeTable()
        // returns.
        std::set<const devserver::RouteRule *> served;
        for (const devserver::RouteRule *rule : m_server->routes())
            QVERIFY2(served.insert(rule).second, rule->pattern.c_str()); // registered once
        for (const devserver::RouteRule &rule : devserver::routeTable())
            QVERIFY2(served.contains(&rule), (rule.method + " " + rule.pattern).c_str());
    }

    void roleRouteTable_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        // Builds one row for every rule and role pair. The expected outcome comes from the role's
        // default permissions, since std::nullopt means no custom permission list. The test data
        // and the server therefore read the same rule, so these rows check that the server
        // enforces the table, not the table itself.
        for (const devserver::RouteRule &rule : devserver::routeTable()) {
            for (const char *role : kRoles) {
                const bool allowed =
                    rule.allows(devserver::effectivePermissions(role, std::nullopt));
                const std::string name = std::string(role) + " " + rule.method + " " + rule.pattern;
                QTest::newRow(name.c_str())
                    << QString(role) << QString::fromStdString(rule.method)
                    << QString::fromStdString(concretePath(rule.pattern)) << allowed;
            }
        }
        // A few the table must say no to, written out so that a table that grows lax shows here.
        const std::pair<const char *, const char *> denied[] = {
            {"POST", "/api/products"},       {"GET", "/api/v1/bank/accounts"},
            {"GET", "/api/v1/bank/summary"}, {"POST", "/api/v1/bank/reconcile"},
            {"GET", "/api/v1/users"},        {"GET", "/api/v1/reports/tax/summary"},
        };
        // Fixed staff rows that expect 403 whatever the table says. If the table is loosened,
        // these rows fail even though the generated rows would still agree with it.
        for (const auto &[method, path] : denied)
            QTest::newRow((std::string("staff denied ") + method + " " + path).c_str())
                << QString("staff") << QString(method) << QString(path) << false;
    }

    void roleRouteTable() {
        QFETCH(QString, role);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        // A fresh token each time: some calls (sign-out) end the one they came with.
        const Answer answer = request(m_port, method.toStdString(), path.toStdString(),
                                      tokenOf(m_users[role.toStdString()]));
        // Status 0 means the request got no HTTP response at all.
        QVERIFY2(answer.status != 0, "no answer");
        if (!allowed) {
            QCOMPARE(answer.status, 403);
            return;
        }
        // An allowed call passes with any status other than 401, 403 or a 5xx. The 999999 ids mean
        // a 404 or 400 is an expected pass here.
        QVERIFY2(answer.status != 403 && answer.status != 401 && answer.status < 500,
                 qPrintable(QString("%1: %2").arg(answer.status).arg(said(answer))));
    }

    void noTokenNoEntry() {
        for (const devserver::RouteRule &rule : devserver::routeTable()) {
            if (rule.who == devserver::RouteRule::Who::Anyone)
                continue;
            // The paths use ids that no record has. A 401 rather than a 404 shows that
            // authentication is checked before any lookup.
            const Answer answer = request(m_port, rule.method, concretePath(rule.pattern), "");
            QVERIFY2(answer.status == 401, (rule.method + " " + rule.pattern).c_str());
        }
    }

    void queuedBy_data() {
        QTest::addColumn<QString>("sender");   // role of the user whose token sends it
        QTest::addColumn<QString>("queuedBy"); // what the body names
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("maker"); // role recorded as the maker, when it is applied

        // Each row is the sender's role, the queued_by value, the expected status, and the role
        // expected in created_by. Names are turned into ids in queuedBy(); the sender's own
        // identity is never recorded.
        QTest::newRow("a colleague's sale: the colleague made it")
            << "manager" << "staff" << 201 << "staff";
        QTest::newRow("the id as a number") << "owner" << "staff as number" << 201 << "staff";
        QTest::newRow("naming oneself") << "staff" << "staff" << 201 << "staff";
        // The stranger is a real user id, but from another shop, so it has to be refused just like
        // an id that does not exist.
        QTest::newRow("a user of another shop") << "manager" << "stranger" << 400 << "";
        QTest::newRow("no such user") << "manager" << "999999" << 400 << "";
        QTest::newRow("not an id") << "manager" << "cashier-1" << 400 << "";
        QTest::newRow("zero") << "manager" << "0" << 400 << "";
        QTest::newRow("null") << "manager" << "null" << 400 << "";
    }

    void queuedBy() {
        QFETCH(QString, sender);
        QFETCH(QString, queuedBy);
        QFETCH(int, status);
        QFETCH(QString, maker);
        // The data tag makes the key unique within a run, so no row collides with another row's
        // adjustment.
        const std::string key = "qb-" + std::to_string(std::rand()) + QTest::currentDataTag();
        json body = adjustment(key);
        // "stranger", "staff as number" and "null" are special tags. A role name becomes that
        // user's id as a string, so "staff" turns into something like "17". Anything else, such as
        // "0" or "cashier-1", is sent literally.
        if (queuedBy == "stranger")
            body["queued_by"] = std::to_string(m_stranger);
        else if (queuedBy == "staff as number")
            body["queued_by"] = m_users["staff"];
        else if (queuedBy == "null")
            body["queued_by"] = nullptr;
        else if (m_users.contains(queuedBy.toStdString()))
            body["queued_by"] = std::to_string(m_users[queuedBy.toStdString()]);
        else
            body["queued_by"] = queuedBy.toStdString();
        const Answer answer = request(m_port, "POST", "/api/v1/adjustments",
                                      tokenOf(m_users[sender.toStdString()]), body);
        QCOMPARE(answer.status, status);
        if (status >= 400) {
            // Every refusal must name queued_by in its message, and no adjustment row may exist
            // under the key.
            QVERIFY2(said(answer).contains("queued_by"), qPrintable(said(answer)));
            QCOMPARE(adjustmentMaker(key), -1); // nothing applied
            return;
        }
        // The maker recorded is the user named in queued_by, not the sender of the token.
        QCOMPARE(adjustmentMaker(key), m_users[maker.toStdString()]);
    }

    void queuedByNeedsTheMakersPermissionToo() {
        // A manager sends a purchase that a staff member (who may not buy) queued.
        json purchase{{"idempotency_key", "qb-purchase"},
                      {"queued_by", std::to_string(m_users["staff"])},
                      {"items", json::array({{{"product_id", std::to_string(m_product)},
                                              {"quantity", 1},
                                              {"unit_cost", 10}}})}};
        // The sender's own rights are not enough. The user named in queued_by must also hold the
        // permission, so this is refused with 403 and a message that mentions "queued".
        const Answer answer =
            request(m_port, "POST", "/api/v1/purchases", tokenOf(m_users["manager"]), purchase);
        QCOMPARE(answer.status, 403);
        QVERIFY2(said(answer).contains("queued"), qPrintable(said(answer)));
    }

    void aReplayByAColleagueIsTheSameOperation() {
        // The cashier's own send was applied but its answer lost; a colleague sends it again.
        const json first = adjustment("qb-replay");
        const Answer applied =
            request(m_port, "POST", "/api/v1/adjustments", tokenOf(m_users["staff"]), first);
        QCOMPARE(applied.status, 201);
        // A copy of `first` with the same key, which now names the cashier as the maker.
        json again = first;
        again["queued_by"] = std::to_string(m_users["staff"]);
        const Answer replayed =
            request(m_port, "POST", "/api/v1/adjustments", tokenOf(m_users["admin"]), again);
        QCOMPARE(replayed.status, 201);
        // The admin's send is treated as a replay of the stored operation: the answer is flagged
        // as a replay and its body equals the first answer exactly.
        QVERIFY(replayed.replayed);
        QVERIFY(replayed.parsed == applied.parsed);
        // The maker is still the cashier, so the replay did not apply a second adjustment under
        // the admin.
        QCOMPARE(adjustmentMaker("qb-replay"), m_users["staff"]);
    }

    void postWithoutBodyOrLengthIsAnEmptyBody_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("message");
        // A command without a body reaches its route at once.
        QTest::newRow("dispatch a transfer")
            << "/api/v1/warehouses/transfers/999999/dispatch" << "HTTP/1.1 404" << "";
        QTest::newRow("auto-reconcile") << "/api/v1/bank/reconcile" << "HTTP/1.1 200" << "";
        // A call that needs a body says so.
        QTest::newRow("a sale") << "/api/v1/sales" << "HTTP/1.1 400" << "has no body";
    }

    void postWithoutBodyOrLengthIsAnEmptyBody() {
        QFETCH(QString, path);
        QFETCH(QString, statusLine);
        QFETCH(QString, message);
        // "Connection: close" makes the server close the socket after it answers, which ends the
        // read loop in rawExchange.
        const std::string raw = "POST " + path.toStdString() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                tokenOf(m_users["owner"]) + "\r\nConnection: close\r\n\r\n";
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = rawExchange(m_port, raw, 3000);
        // If the server waited for a body that never comes, rawExchange would sit through its full
        // 3 s poll and this check would fail.
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(3));
        QVERIFY2(answer.starts_with(statusLine.toStdString()), answer.c_str());
        QVERIFY2(answer.find(message.toStdString()) != std::string::npos, answer.c_str());
    }

    /// What goods cost reaches only those who read the reports: every call that hands out a
    /// product leaves `cost_price` out for the others (not zero: absent).
    void costReachesOnlyThoseWhoReadReports_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("seesCost");
        QTest::newRow("staff") << "staff" << false;
        QTest::newRow("manager") << "manager" << true;
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("owner") << "owner" << true;
        // "stocker" and "reader" are keys into the `custom` map, not roles. Both are staff users
        // with their own permission lists.
        QTest::newRow("staff allowed to add products") << "stocker" << false;
        QTest::newRow("staff allowed the reports") << "reader" << true;
    }

    void costReachesOnlyThoseWhoReadReports() {
        QFETCH(QString, user);
        QFETCH(bool, seesCost);
        // The map is static, so the two extra users and the costed product are created on the
        // first row only and reused by the rest.
        static std::map<std::string, std::int64_t> custom;
        if (custom.empty()) {
            custom["stocker"] = m_server->createUser(
                m_shop, "stocker@access.test", "Secret@1", "staff",
                std::vector<std::string>{"sales:create", "sales:view", "products:create"});
            custom["reader"] = m_server->createUser(
                m_shop, "reader@access.test", "Secret@1", "staff",
                std::vector<std::string>{"sales:create", "reports:view"});
            devserver::stock::NewProduct product;
            product.sku = "ACC-COST";
            product.name = "Costed tea";
            product.barcode = "8901234567897";
            // The cost of 61.5 comes back as the string "61.50", which is checked below.
            product.costPrice = 61.5;
            product.sellingPrice = 80;
            product.openingStock = 5;
            devserver::stock::createProduct(m_server->db(), m_shop, product);
        }
        const std::string name = user.toStdString();
        // A custom user name is looked up in `custom`; any other name is a role looked up in
        // m_users.
        const std::int64_t id = custom.contains(name) ? custom[name] : m_users[name];
        const std::string token = tokenOf(id);

        const Answer list = request(m_port, "GET", "/api/products", token);
        QCOMPARE(list.status, 200);
        // The list must hold at least one product, or the loop below would pass without checking
        // anything.
        QVERIFY(!list.parsed["products"].empty());
        for (const json &product : list.parsed["products"])
            QCOMPARE(product.contains("cost_price"), seesCost);
        const Answer paged = request(m_port, "GET", "/api/products?limit=1", token);
        QCOMPARE(paged.parsed["products"][0].contains("cost_price"), seesCost);
        const Answer looked = request(m_port, "GET", "/api/products/barcode/8901234567897", token);
        QCOMPARE(looked.status, 200);
        QCOMPARE(looked.parsed["product"].contains("cost_price"), seesCost);
        if (seesCost)
            QCOMPARE(looked.parsed["product"]["cost_price"].get<std::string>(),
                     std::string("61.50"));
        // The stock history never carries a value.
        const Answer history = request(
            m_port, "GET", "/api/products/" + std::to_string(m_product) + "/stock-history", token);
        QCOMPARE(history.status, 200);
        // This searches the whole raw body, so no key or text containing "cost" may appear in the
        // history at all.
        QVERIFY(history.body.find("cost") == std::string::npos);
        // Batches, warehouse stock and the stock snapshot carry costs and are the readers' only.
        for (const char *path : {"/api/v1/batches", "/api/v1/batches/expiry-alert",
                                 "/api/v1/reports/inventory/snapshot"})
            QCOMPARE(request(m_port, "GET", path, token).status == 403, !seesCost);
        // A product made by one who may add products but not read costs comes back without.
        if (name == "stocker" || name == "owner") {
            // Only the stocker and the owner create products here; the SKU includes the name, so
            // the two do not collide. The stocker sends a cost of 12 but gets the product back
            // without cost_price.
            const Answer made = request(m_port, "POST", "/api/products", token,
                                        {{"sku", "ACC-NEW-" + name},
                                         {"name", "New " + name},
                                         {"cost_price", 12},
                                         {"selling_price", 20}});
            QCOMPARE(made.status, 201);
            QCOMPARE(made.parsed["product"].contains("cost_price"), seesCost);
        }
    }

    void guessingPasswordsIsSlowedDown() {
        // A separate account, so the lockout does not reach the users the other tests sign in
        // with.
        m_server->createUser(m_shop, "guessed@access.test", "Right@Pass1", "staff");
        const auto login = [&](const std::string &email, const std::string &password) {
            httplib::Client client("127.0.0.1", m_port);
            return client.Post("/api/auth/login",
                               json{{"email", email}, {"password", password}}.dump(),
                               "application/json");
        };
        // Five wrong passwords in a row are each refused with 401.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login("guessed@access.test", "wrong")->status, 401);
        // Refused before the password is even looked at: the right one too.
        const auto refused = login("Guessed@Access.test ", "Right@Pass1");
        QCOMPARE(refused->status, 429);
        // stoi throws if the header is missing or not a number, which also fails the test.
        QVERIFY(std::stoi(refused->get_header_value("Retry-After")) > 0);
        QVERIFY(refused->body.find("Too many failed sign-in attempts") != std::string::npos);
        // Another account from the same address may still sign in.
        QCOMPARE(login("owner@access.test", "Secret@1")->status, 200);
    }

    void tooLargeABodyIsRefusedWithItsReason() {
        // 100 KiB is past the 64 KiB maxBodyBytes limit set in initTestCase.
        const std::string big(100 * 1024, 'x');
        httplib::Client client("127.0.0.1", m_port);
        const auto result =
            client.Post("/api/auth/login", json{{"email", "a@b.c"}, {"password", big}}.dump(),
                        "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, 413);
        // A body that is not JSON parses to a discarded value, whose missing message fails the
        // check below with the body shown.
        const json parsed = json::parse(result->body, nullptr, false);
        QVERIFY2(devtest::qs(parsed.value("message", "")).contains("too large"),
                 result->body.c_str());
    }
};

// Runs without a GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAccess)
#include "tst_devserver_access.moc"
