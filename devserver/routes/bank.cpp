#include "devserver/routes/Bank.h"

#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Routes.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>

namespace devserver {

namespace bank {

namespace {

} // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> match(const std::vector<Entry> &entries,
                                                          std::vector<Candidate> candidates) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    std::vector<bool> used(candidates.size(), false);
    for (const Entry &e : entries) {
        const bool received = e.credit > 0;
        if ((e.credit > 0) == (e.debit > 0))
            continue; // nothing moved, or both ways at once: not for a machine to decide
        const std::int64_t amount = received ? e.credit : e.debit;
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate &c = candidates[i];
            const auto days = businessday::daysBetween(c.date, e.date);
            if (!used[i] && c.received == received && c.amount == amount && days >= 0 && days <= 3)
                found.push_back(i);
        }
        if (found.size() > 1) {
            const std::string text = lower(e.text);
            std::vector<std::size_t> named;
            for (std::size_t i : found)
                for (const std::string &ref : candidates[i].references)
                    if (!trim(ref).empty() && text.find(lower(trim(ref))) != std::string::npos) {
                        named.push_back(i);
                        break;
                    }
            found = std::move(named);
        }
        if (found.size() != 1)
            continue;
        used[found.front()] = true;
        pairs.emplace_back(e.id, candidates[found.front()].id);
    }
    return pairs;
}

namespace {

std::int64_t accountId(Db &db, std::int64_t tenantId, const std::string &name) {
    db.execute("INSERT OR IGNORE INTO bank_accounts (tenant_id, name, created_at) VALUES (?, ?, ?)",
               {tenantId, name, isoNow()});
    return db.queryOne("SELECT id FROM bank_accounts WHERE tenant_id = ? AND name = ?",
                       {tenantId, name})
        ->integer("id");
}

} // namespace

ImportResult importStatement(Db &db, std::int64_t tenantId, const std::string &account,
                             std::string_view text) {
    Statement statement;
    try {
        statement = readStatement(text);
    } catch (const StatementError &e) {
        throw HttpError::badRequest(e.what());
    }
    const std::vector<StatementLine> &lines = statement.lines;
    return db.transaction([&] {
        ImportResult result;
        result.skipped = statement.skipped;
        result.unreadable = statement.unreadable;
        const std::int64_t account_ = accountId(db, tenantId, account);
        const std::string now = isoNow();
        // Identical entries in one statement (two equal charges on a day) are told apart by
        // their order, so each is kept once and a second import of the file adds none.
        std::map<std::string, int> seen;
        for (const StatementLine &l : lines) {
            std::string key = l.date + '\x1f' + l.description + '\x1f' + l.reference + '\x1f' +
                              std::to_string(l.credit) + '\x1f' + std::to_string(l.debit) + '\x1f' +
                              (l.balance ? std::to_string(*l.balance) : std::string("-"));
            key += '\x1f' + std::to_string(++seen[key]);
            const std::int64_t added = db.execute(
                "INSERT OR IGNORE INTO bank_transactions (tenant_id, account_id, transaction_date, "
                "description, reference, credit_paise, debit_paise, balance_paise, match_status, "
                "fingerprint, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'unmatched', ?, ?)",
                {tenantId, account_, l.date, l.description, l.reference, l.credit, l.debit,
                 l.balance ? Value(*l.balance) : Value(nullptr), key, now});
            if (added > 0)
                ++result.imported;
            else
                ++result.duplicates;
        }
        return result;
    });
}

std::int64_t reconcile(Db &db, std::int64_t tenantId, std::optional<std::int64_t> accountId) {
    return db.transaction([&]() -> std::int64_t {
        std::vector<Entry> entries;
        const std::string scope = accountId ? " AND account_id = ?" : "";
        std::vector<Value> params{tenantId};
        if (accountId)
            params.emplace_back(*accountId);
        for (const Row &r : db.query("SELECT id, transaction_date, credit_paise, debit_paise, "
                                     "description, reference FROM bank_transactions "
                                     "WHERE tenant_id = ? AND match_status = 'unmatched'" +
                                         scope + " ORDER BY transaction_date, id",
                                     params)) {
            const auto day = businessday::parse(r.text("transaction_date"));
            if (!day)
                continue;
            entries.push_back({r.integer("id"), *day, r.integer("credit_paise"),
                               r.integer("debit_paise"),
                               r.text("description") + ' ' + r.text("reference")});
        }
        if (entries.empty())
            return 0;
        std::vector<Candidate> candidates;
        for (const Row &r : db.query(
                 "SELECT p.id, p.reference_type, p.amount_paise, p.payment_date, "
                 "p.reference_number, "
                 "s.invoice_number, s.sale_number, pu.purchase_number, pu.supplier_invoice_number "
                 "FROM payments p "
                 "LEFT JOIN sales s ON p.reference_type = 'sale' AND s.tenant_id = p.tenant_id "
                 "AND s.id = p.reference_id "
                 "LEFT JOIN purchases pu ON p.reference_type = 'purchase' AND "
                 "pu.tenant_id = p.tenant_id AND pu.id = p.reference_id "
                 "WHERE p.tenant_id = ? AND p.payment_mode <> 'cash' AND NOT EXISTS "
                 "(SELECT 1 FROM bank_transactions b WHERE b.tenant_id = p.tenant_id "
                 "AND b.payment_id = p.id)",
                 {tenantId})) {
            const auto day = businessday::parse(r.text("payment_date"));
            if (!day)
                continue;
            candidates.push_back(
                {r.integer("id"),
                 r.text("reference_type") == "sale",
                 *day,
                 r.integer("amount_paise"),
                 {r.text("reference_number"), r.text("invoice_number"), r.text("sale_number"),
                  r.text("purchase_number"), r.text("supplier_invoice_number")}});
        }
        std::int64_t matched = 0;
        for (const auto &[entry, payment] : match(entries, std::move(candidates)))
            matched += db.execute("UPDATE bank_transactions SET match_status = 'matched', "
                                  "payment_id = ? WHERE tenant_id = ? AND id = ? "
                                  "AND match_status = 'unmatched'",
                                  {payment, tenantId, entry});
        return matched;
    });
}

} // namespace bank

namespace {

double rupees(std::int64_t paise) {
    return double(paise) / 100.0;
}

nlohmann::json transactionOf(const Row &r) {
    nlohmann::json t{{"id", idText(r.integer("id"))},
                     {"account", r.text("account")},
                     {"transaction_date", r.text("transaction_date")},
                     {"description", r.text("description")},
                     {"reference", r.text("reference")},
                     {"credit", rupees(r.integer("credit_paise"))},
                     {"debit", rupees(r.integer("debit_paise"))},
                     {"match_status", r.text("match_status")}};
    if (!r.isNull("balance_paise"))
        t["balance"] = rupees(r.integer("balance_paise"));
    if (!r.isNull("payment_id"))
        t["payment_id"] = idText(r.integer("payment_id"));
    return t;
}

void refuseKeys(const Call &call) {
    if (call.session().integrationId != 0)
        throw HttpError::forbidden("API keys cannot read bank statements");
}

/// The account named by the `account` query key: none when the key is absent; 404 when it
/// names no account of the tenant.
std::optional<std::int64_t> chosenAccount(Call &call) {
    const std::string name = bank::trim(call.query("account"));
    if (name.empty())
        return std::nullopt;
    const auto row = call.db.queryOne(
        "SELECT id FROM bank_accounts WHERE tenant_id = ? AND name = ?", {call.tenantId(), name});
    if (!row)
        throw HttpError::notFound("Bank account not found");
    return row->integer("id");
}

} // namespace

void registerBankRoutes(Router &router) {
    router.get("/api/v1/bank/accounts", Access::signedIn(), [](Call &call) {
        refuseKeys(call);
        nlohmann::json names = nlohmann::json::array();
        for (const Row &r : call.db.query(
                 "SELECT name FROM bank_accounts WHERE tenant_id = ? ORDER BY id", {call.tenantId()}))
            names.push_back(r.text("name"));
        call.ok(names);
    });

    // A new shop adds its account by hand before its first statement arrives.
    router.post("/api/v1/bank/accounts", Access::needs("settings:modify"), [](Call &call) {
        refuseKeys(call);
        const nlohmann::json body = call.body();
        const auto text = [&](const char *key) {
            const auto v = body.find(key);
            if (v == body.end() || v->is_null())
                return std::string();
            if (!v->is_string())
                throw HttpError::badRequest(std::string(key) + " must be text");
            return bank::trim(v->get<std::string>());
        };
        const std::string name = text("name");
        if (name.empty())
            throw HttpError::badRequest("name is required");
        if (name.size() > 100)
            throw HttpError::badRequest("name must be at most 100 characters");
        const std::string bankName = text("bank");
        if (bankName.size() > 100)
            throw HttpError::badRequest("bank must be at most 100 characters");
        const std::string lastFour = text("last_four");
        if (!lastFour.empty() &&
            (lastFour.size() != 4 || lastFour.find_first_not_of("0123456789") != std::string::npos))
            throw HttpError::badRequest("last_four must be four digits");
        std::optional<std::int64_t> opening;
        if (const auto v = body.find("opening_balance"); v != body.end() && !v->is_null()) {
            const auto n = numberFrom(*v);
            if (!n || std::abs(*n) > 1e12)
                throw HttpError::badRequest("opening_balance must be an amount");
            opening = std::llround(*n * 100);
        }
        if (call.db.queryOne("SELECT id FROM bank_accounts WHERE tenant_id = ? AND name = ?",
                             {call.tenantId(), name}))
            throw HttpError::conflict("An account with this name already exists");
        call.db.execute("INSERT INTO bank_accounts (tenant_id, name, bank, last_four, "
                        "opening_balance_paise, created_at) VALUES (?, ?, ?, ?, ?, ?)",
                        {call.tenantId(), name, bankName.empty() ? Value(nullptr) : Value(bankName),
                         lastFour.empty() ? Value(nullptr) : Value(lastFour),
                         opening ? Value(*opening) : Value(nullptr), isoNow()});
        nlohmann::json account{{"name", name},
                               {"bank", bankName.empty() ? nlohmann::json() : nlohmann::json(bankName)},
                               {"last_four", lastFour.empty() ? nlohmann::json() : nlohmann::json(lastFour)},
                               {"opening_balance", opening ? nlohmann::json(rupees(*opening)) : nlohmann::json()}};
        call.ok(account, 201);
    });

    router.get("/api/v1/bank/transactions", Access::signedIn(), [](Call &call) {
        refuseKeys(call);
        std::string sql = "SELECT t.*, a.name AS account FROM bank_transactions t "
                          "JOIN bank_accounts a ON a.id = t.account_id WHERE t.tenant_id = ?";
        std::vector<Value> params{call.tenantId()};
        if (const auto account = bank::trim(call.query("account")); !account.empty()) {
            sql += " AND a.name = ?";
            params.emplace_back(account);
        }
        if (const auto status = call.query("status"); !status.empty()) {
            if (status != "unmatched" && status != "matched" && status != "manual" &&
                status != "excluded")
                throw HttpError::badRequest("status must be unmatched, matched, manual or excluded");
            sql += " AND t.match_status = ?";
            params.emplace_back(status);
        }
        std::int64_t limit = 200;
        if (const auto l = call.query("limit"); !l.empty()) {
            const auto n = numberFrom(nlohmann::json(l));
            if (!n || *n < 1)
                throw HttpError::badRequest("limit must be a positive whole number");
            limit = std::min<std::int64_t>(std::int64_t(*n), 1000);
        }
        sql += " ORDER BY t.transaction_date DESC, t.id DESC LIMIT ?";
        params.emplace_back(limit);
        nlohmann::json list = nlohmann::json::array();
        for (const Row &r : call.db.query(sql, params))
            list.push_back(transactionOf(r));
        call.ok(list);
    });

    router.get("/api/v1/bank/summary", Access::signedIn(), [](Call &call) {
        refuseKeys(call);
        std::string sql =
            "SELECT COUNT(*) AS total, "
            "COALESCE(SUM(match_status IN ('matched', 'manual')), 0) AS matched, "
            "COALESCE(SUM(match_status = 'unmatched'), 0) AS unmatched, "
            "COALESCE(SUM(match_status = 'excluded'), 0) AS excluded, "
            "COALESCE(SUM(CASE WHEN match_status = 'unmatched' THEN credit_paise END), 0) "
            "AS unmatched_credit FROM bank_transactions t JOIN bank_accounts a "
            "ON a.id = t.account_id WHERE t.tenant_id = ?";
        std::vector<Value> params{call.tenantId()};
        if (const auto account = bank::trim(call.query("account")); !account.empty()) {
            sql += " AND a.name = ?";
            params.emplace_back(account);
        }
        const Row r = *call.db.queryOne(sql, params);
        call.ok({{"total", r.integer("total")},
                 {"matched", r.integer("matched")},
                 {"unmatched", r.integer("unmatched")},
                 {"excluded", r.integer("excluded")},
                 {"unmatched_credit", rupees(r.integer("unmatched_credit"))}});
    });

    router.post("/api/v1/bank/import", Access::needs("settings:modify"), [](Call &call) {
        refuseKeys(call);
        const std::string account = bank::trim(call.query("account"));
        if (account.empty())
            throw HttpError::badRequest("account is required");
        if (account.size() > 100)
            throw HttpError::badRequest("account must be at most 100 characters");
        if (call.req.body.size() > bank::kMaxStatementBytes * 2)
            throw HttpError::badRequest("The statement is too large (at most 2 MB)");
        const auto body = nlohmann::json::parse(call.req.body, nullptr, false);
        if (body.is_discarded() || !body.is_string())
            throw HttpError::badRequest("The body must be the statement's text as a JSON string",
                                        "INVALID_JSON");
        const auto result = bank::importStatement(call.db, call.tenantId(), account,
                                                  body.get_ref<const std::string &>());
        call.ok({{"imported", result.imported},
                 {"duplicates", result.duplicates},
                 {"skipped", result.skipped},
                 {"unreadable_lines", result.unreadable}});
    });

    // Reconciles the account named in the query, or every account when none is named.
    router.post("/api/v1/bank/reconcile", Access::needs("settings:modify"), [](Call &call) {
        refuseKeys(call);
        call.ok({{"matched", bank::reconcile(call.db, call.tenantId(), chosenAccount(call))}});
    });

    router.post("/api/v1/bank/exclude", Access::needs("settings:modify"), [](Call &call) {
        refuseKeys(call);
        const auto id = idFrom(call.body().value("transaction_id", nlohmann::json()));
        if (!id)
            throw HttpError::badRequest("transaction_id is required");
        const auto row =
            call.db.queryOne("SELECT match_status FROM bank_transactions WHERE tenant_id = ? AND id = ?",
                             {call.tenantId(), *id});
        if (!row)
            throw HttpError::notFound("Transaction not found");
        if (row->text("match_status") != "unmatched")
            throw HttpError::conflict("Only an unmatched entry can be excluded", "INVALID_STATE");
        call.db.execute("UPDATE bank_transactions SET match_status = 'excluded' "
                        "WHERE tenant_id = ? AND id = ? AND match_status = 'unmatched'",
                        {call.tenantId(), *id});
        call.ok({{"id", idText(*id)}, {"match_status", "excluded"}});
    });
}

} // namespace devserver
