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

using Record = std::vector<std::string>;

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// A header's letters alone, lower-cased: "Chq./Ref.No." -> "chqrefno".
std::string letters(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalpha(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

template <std::size_t N>
bool startsWithAny(std::string_view s, const std::array<std::string_view, N> &prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return startsWith(s, p); });
}

/// Where each column of a statement is; -1 for a column it does not have.
struct Layout {
    int date = -1;
    int valueDate = -1;
    int description = -1;
    int reference = -1;
    int credit = -1;
    int debit = -1;
    int amount = -1; // a single amount column with a Cr/Dr column beside it
    int direction = -1;
    int balance = -1;

    bool usable() const {
        return (date >= 0 || valueDate >= 0) && description >= 0 &&
               ((credit >= 0 && debit >= 0) || (amount >= 0 && direction >= 0));
    }
};

Layout layoutOf(const Record &header) {
    static constexpr std::array<std::string_view, 6> dates{
        "date", "txndate", "transactiondate", "trandate", "postdate", "postingdate"};
    static constexpr std::array<std::string_view, 3> valueDates{"valuedate", "valuedt", "value"};
    static constexpr std::array<std::string_view, 7> descriptions{
        "narration", "description", "particulars", "transactiondetail",
        "transactionremark", "remarks", "details"};
    static constexpr std::array<std::string_view, 6> references{"chq", "cheque", "ref", "utr",
                                                                "instrument", "transactionid"};
    static constexpr std::array<std::string_view, 3> debits{"withdrawal", "debit", "dr"};
    static constexpr std::array<std::string_view, 3> credits{"deposit", "credit", "cr"};
    Layout l;
    for (int i = 0; i < int(header.size()); ++i) {
        const std::string h = letters(header[std::size_t(i)]);
        const auto take = [&](int &column) {
            if (column < 0)
                column = i;
        };
        if (h.empty())
            continue;
        if (h == "drcr" || h == "crdr" || h == "type" || h == "debitcredit")
            take(l.direction);
        else if (startsWithAny(h, valueDates))
            take(l.valueDate);
        else if (std::find(dates.begin(), dates.end(), h) != dates.end())
            take(l.date);
        else if (startsWithAny(h, descriptions))
            take(l.description);
        else if (h.find("balance") != std::string::npos)
            take(l.balance);
        else if (startsWithAny(h, debits))
            take(l.debit);
        else if (startsWithAny(h, credits))
            take(l.credit);
        else if (startsWith(h, "amount") || h == "transactionamount")
            take(l.amount);
        else if (startsWithAny(h, references))
            take(l.reference);
    }
    return l;
}

/// The cells of one physical line split by `delimiter`, quotes respected (used only to find the
/// header; the records themselves are read by the full reader below).
Record splitLine(std::string_view line, char delimiter) {
    Record cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                cells.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                cells.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

struct Parsed {
    int line = 0;
    Record cells;
};

/// RFC 4180 records from `text`, starting at byte `from` (the start of line `firstLine`).
std::vector<Parsed> readRecords(std::string_view text, std::size_t from, int firstLine,
                                char delimiter) {
    std::vector<Parsed> records;
    int line = firstLine;
    std::size_t i = from;
    while (i < text.size()) {
        Parsed rec{line, Record(1)};
        bool quoted = false;
        bool ended = false;
        while (i < text.size() && !ended) {
            const char c = text[i];
            if (quoted) {
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    rec.cells.back() += '"';
                    i += 2;
                    continue;
                }
                if (c == '"')
                    quoted = false;
                else {
                    if (c == '\n')
                        ++line;
                    rec.cells.back() += c;
                }
            } else if (c == '"' && trim(rec.cells.back()).empty()) {
                rec.cells.back().clear();
                quoted = true;
            } else if (c == delimiter) {
                rec.cells.emplace_back();
            } else if (c == '\n') {
                ++line;
                ended = true;
            } else if (c != '\r') {
                rec.cells.back() += c;
            }
            ++i;
        }
        if (quoted)
            throw HttpError::badRequest("Line " + std::to_string(rec.line) +
                                        ": a quoted field is not closed");
        records.push_back(std::move(rec));
    }
    return records;
}

bool blank(const Record &cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string &c) {
        return c.find_first_not_of(" \t*-=_") == std::string::npos;
    });
}

std::string cell(const Record &cells, int column) {
    return column >= 0 && std::size_t(column) < cells.size() ? trim(cells[std::size_t(column)])
                                                             : std::string();
}

constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};

std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 4)
        return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::optional<businessday::Day> parseDate(std::string_view raw) {
    std::string text = trim(raw);
    // A time after the date is not needed.
    if (const auto t = text.find_first_of(" T"); t != std::string::npos && t >= 8 &&
                                                 text.find(':') != std::string::npos)
        text.resize(t);
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '/' || c == '-' || c == '.' || c == ' ') {
            if (!parts.back().empty())
                parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 3)
        return std::nullopt;
    std::optional<int> y, m, d;
    if (parts[0].size() == 4) { // ISO
        y = number(parts[0]);
        m = number(parts[1]);
        d = number(parts[2]);
    } else {
        d = number(parts[0]);
        m = number(parts[1]);
        if (!m) {
            const std::string name = lower(parts[1]).substr(0, 3);
            const auto it = std::find(kMonths.begin(), kMonths.end(), name);
            if (it != kMonths.end() && lower(parts[1]).size() >= 3)
                m = int(it - kMonths.begin()) + 1;
        }
        y = number(parts[2]);
        if (y && parts[2].size() == 2)
            *y += 2000;
        else if (parts[2].size() != 4)
            y.reset();
    }
    if (!y || !m || !d)
        return std::nullopt;
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", *y, *m, *d);
    return businessday::parse(iso);
}

std::optional<std::int64_t> parseAmount(std::string_view raw) {
    std::string s;
    std::string text = trim(raw);
    bool negative = false;
    // A balance may end in "Cr" or "Dr" (an overdrawn account).
    const std::string low = lower(text);
    if (low.size() >= 2 && (low.ends_with("cr") || low.ends_with("dr"))) {
        negative = low.ends_with("dr");
        text.resize(text.size() - 2);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',' || c == ' ')
            continue;
        if (text.compare(i, 3, "\xE2\x82\xB9") == 0) { // ₹
            i += 2;
            continue;
        }
        if ((c == 'R' || c == 'r') && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'S')) {
            ++i;
            if (i + 1 < text.size() && text[i + 1] == '.')
                ++i;
            continue;
        }
        if (text.compare(i, 3, "INR") == 0) {
            i += 2;
            continue;
        }
        s += c;
    }
    if (s.empty() || s == "-")
        return 0;
    // "-96,501.00 Dr" and "96,501.00 Dr" mean the same overdrawn balance.
    if (s.front() == '-') {
        negative = true;
        s.erase(0, 1);
    }
    std::int64_t rupees = 0;
    std::int64_t paise = 0;
    int decimals = -1;
    bool digits = false;
    for (char c : s) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            if (decimals < 0) {
                if (rupees > 100'000'000'000LL)
                    return std::nullopt;
                rupees = rupees * 10 + (c - '0');
            } else if (decimals < 2) {
                paise = paise * 10 + (c - '0');
                ++decimals;
            } else if (c != '0') {
                return std::nullopt; // banks write two decimals; more would be a guess
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    if (decimals == 1)
        paise *= 10;
    const std::int64_t total = rupees * 100 + paise;
    return negative ? -total : total;
}

std::vector<StatementLine> parseStatement(std::string_view text) {
    if (text.size() > kMaxStatementBytes)
        throw HttpError::badRequest("The statement is too large (at most 2 MB)");
    if (startsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);

    // The header is the first line whose cells name a date, a narration and the amounts; banks
    // put a few lines about the account before it.
    std::optional<char> delimiter;
    Layout layout;
    std::size_t start = 0;
    int lineNo = 1;
    for (int scanned = 0; start < text.size() && scanned < 40; ++scanned) {
        const auto end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t best = 0;
        for (char d : {',', ';', '\t', '|'}) {
            const Record cells = splitLine(line, d);
            const Layout l = layoutOf(cells);
            if (l.usable() && cells.size() > best) {
                best = cells.size();
                delimiter = d;
                layout = l;
            }
        }
        if (delimiter)
            break;
        if (end == std::string_view::npos) {
            start = text.size();
            break;
        }
        start = end + 1;
        ++lineNo;
    }
    if (!delimiter)
        throw HttpError::badRequest(
            "No header row found: the statement needs Date, Narration (or Description) and "
            "Withdrawal/Deposit (or Debit/Credit) columns");

    std::vector<Parsed> records = readRecords(text, start, lineNo, *delimiter);
    std::vector<StatementLine> lines;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Parsed &rec = records[r];
        if (blank(rec.cells))
            continue;
        const auto bad = [&](const std::string &why) {
            return HttpError::badRequest("Line " + std::to_string(rec.line) + ": " + why);
        };
        std::string dateText = cell(rec.cells, layout.date >= 0 ? layout.date : layout.valueDate);
        if (dateText.empty() && layout.valueDate >= 0)
            dateText = cell(rec.cells, layout.valueDate);
        const auto day = parseDate(dateText);
        if (!day)
            throw bad("the date \"" + dateText + "\" cannot be read");
        StatementLine out;
        out.line = rec.line;
        out.date = businessday::text(*day);
        out.description = cell(rec.cells, layout.description);
        out.reference = cell(rec.cells, layout.reference);
        if (layout.credit >= 0) {
            const auto credit = parseAmount(cell(rec.cells, layout.credit));
            const auto debit = parseAmount(cell(rec.cells, layout.debit));
            if (!credit || !debit)
                throw bad("an amount cannot be read");
            // A negative amount in one column is money moving the other way.
            out.credit = (*credit > 0 ? *credit : 0) + (*debit < 0 ? -*debit : 0);
            out.debit = (*debit > 0 ? *debit : 0) + (*credit < 0 ? -*credit : 0);
        } else {
            const auto amount = parseAmount(cell(rec.cells, layout.amount));
            const std::string direction = letters(cell(rec.cells, layout.direction));
            if (!amount)
                throw bad("the amount cannot be read");
            if (startsWith(direction, "cr"))
                out.credit = std::llabs(*amount);
            else if (startsWith(direction, "dr") || startsWith(direction, "db") ||
                     startsWith(direction, "debit"))
                out.debit = std::llabs(*amount);
            else
                throw bad("the entry is marked neither Cr nor Dr");
        }
        if (layout.balance >= 0) {
            const std::string b = cell(rec.cells, layout.balance);
            if (!b.empty()) {
                const auto balance = parseAmount(b);
                if (!balance)
                    throw bad("the balance cannot be read");
                out.balance = *balance;
            }
        }
        // Lines that move no money (an opening balance carried forward) are not entries.
        if (out.credit == 0 && out.debit == 0)
            continue;
        lines.push_back(std::move(out));
    }
    return lines;
}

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
    const std::vector<StatementLine> lines = parseStatement(text);
    return db.transaction([&] {
        ImportResult result;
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
                 "SELECT p.id, p.reference_type, p.amount, p.payment_date, p.reference_number, "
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
            candidates.push_back({r.integer("id"), r.text("reference_type") == "sale", *day,
                                  std::llround(r.real("amount") * 100),
                                  {r.text("reference_number"), r.text("invoice_number"),
                                   r.text("sale_number"), r.text("purchase_number"),
                                   r.text("supplier_invoice_number")}});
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
        call.ok({{"imported", result.imported}, {"duplicates", result.duplicates}});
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
