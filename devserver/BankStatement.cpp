#include "devserver/BankStatement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace devserver::bank {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {

using Record = std::vector<std::string>;


bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// A cell's letters alone, lower-cased: "Chq./Ref.No." -> "chqrefno".
std::string letters(std::string_view s) {
    std::string out;
    for (char c : s)
        if (isLetter(c))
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

template <std::size_t N>
bool isAny(std::string_view s, const std::array<std::string_view, N> &words) {
    return std::find(words.begin(), words.end(), s) != words.end();
}

/// Where each column of a statement is; -1 for a column it does not have.
struct Layout {
    int date = -1;
    int valueDate = -1;
    int description = -1;
    int reference = -1;
    int credit = -1;
    int debit = -1;
    int amount = -1;    // one amount column, signed or marked
    int direction = -1; // its Dr/Cr column
    int balance = -1;
    int balanceDirection = -1; // a Dr/Cr column for the balance (after it)

    bool usable() const {
        return (date >= 0 || valueDate >= 0) && description >= 0 &&
               ((credit >= 0 && debit >= 0) || amount >= 0);
    }
};

Layout layoutOf(const Record &header) {
    static constexpr std::array<std::string_view, 10> directions{
        "drcr", "crdr", "type", "debitcredit", "creditdebit", "txntype", "drcrindicator",
        "crdrindicator", "transactiontype", "cd"};
    static constexpr std::array<std::string_view, 3> valueDates{"valuedate", "valuedt", "value"};
    static constexpr std::array<std::string_view, 7> descriptions{
        "narration", "description", "particulars", "transactiondetail", "transactionremark",
        "remark", "details"};
    static constexpr std::array<std::string_view, 6> references{
        "chq", "cheque", "ref", "utr", "instrument", "transactionid"};
    static constexpr std::array<std::string_view, 5> debits{"withdrawal", "withdrawl", "debit",
                                                            "dr", "paidout"};
    static constexpr std::array<std::string_view, 4> credits{"deposit", "credit", "cr", "paidin"};
    Layout l;
    for (int i = 0; i < int(header.size()); ++i) {
        const std::string h = letters(header[std::size_t(i)]);
        const auto take = [&](int &column) {
            if (column < 0)
                column = i;
        };
        if (h.empty())
            continue;
        if (isAny(h, directions)) {
            if (l.direction >= 0 && l.balance >= 0 && i > l.balance)
                take(l.balanceDirection);
            else
                take(l.direction);
        } else if (startsWithAny(h, valueDates)) {
            take(l.valueDate);
        } else if (h.find("date") != std::string::npos) {
            take(l.date); // "Txn Date", "Transaction Date", "DATE & TIME"
        } else if (startsWithAny(h, descriptions)) {
            take(l.description);
        } else if (h.find("balance") != std::string::npos || startsWith(h, "bal") ||
                   startsWith(h, "closingbal") || startsWith(h, "runningbal")) {
            take(l.balance);
        } else if (startsWithAny(h, debits)) {
            take(l.debit);
        } else if (startsWithAny(h, credits)) {
            take(l.credit);
        } else if (h.find("amount") != std::string::npos || h == "amt" ||
                   h == "transactionamt") {
            take(l.amount);
        } else if (startsWithAny(h, references) || h.find("refno") != std::string::npos ||
                   h.find("reference") != std::string::npos) {
            take(l.reference);
        }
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
            throw StatementError("Line " + std::to_string(rec.line) +
                                 ": a quoted field is not closed");
        records.push_back(std::move(rec));
    }
    return records;
}

std::string cell(const Record &cells, int column) {
    if (column < 0 || std::size_t(column) >= cells.size())
        return {};
    std::string c = trim(cells[std::size_t(column)]);
    // Spreadsheets write a number kept as text as ="0042".
    if (c.size() >= 3 && c.starts_with("=\"") && c.ends_with('"'))
        c = c.substr(2, c.size() - 3);
    return c;
}

bool empty(const Record &cells) {
    return std::all_of(cells.begin(), cells.end(),
                       [](const std::string &c) { return trim(c).empty(); });
}

/// A row drawn as a rule: nothing but stars, dashes, equals signs and underscores.
bool rule(const Record &cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string &c) {
        return c.find_first_not_of(" \t*-=_") == std::string::npos;
    });
}

/// Labels of rows that are no transaction, as a cell's letters begin.
constexpr std::array<std::string_view, 24> kNotEntries{
    "openingbalance", "openingbal",  "closingbalance", "closingbal",
    "broughtforward", "carriedforward", "balancebroughtforward", "balancecarriedforward",
    "balanceforward", "balancebf",   "balancecf",      "balanceason",
    "transactiontotal", "grandtotal", "pagetotal",     "totaldebit",
    "totalcredit",    "totalwithdrawal", "totaldeposit", "totaldr",
    "totalcr",        "computergenerated", "thisisacomputergenerated", "endofstatement",
};
/// Cells that are such a label by themselves.
constexpr std::array<std::string_view, 5> kNotEntryWords{"total", "totals", "bf", "cf", "ob"};
/// Labels after which the rest of the file is a summary of the statement.
constexpr std::array<std::string_view, 3> kSummaries{"statementsummary", "accountsummary",
                                                     "summaryofaccount"};

bool labelled(const Record &cells, const auto &labels) {
    return std::any_of(cells.begin(), cells.end(), [&](const std::string &c) {
        return startsWithAny(letters(c), labels);
    });
}

bool notAnEntry(const Record &cells) {
    return labelled(cells, kNotEntries) ||
           std::any_of(cells.begin(), cells.end(),
                       [](const std::string &c) { return isAny(letters(c), kNotEntryWords); });
}

constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};

std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 4)
        return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<int> month(std::string_view s) {
    if (const auto n = number(s))
        return n;
    if (s.size() < 3 || !std::all_of(s.begin(), s.end(), isLetter))
        return std::nullopt;
    const auto it = std::find(kMonths.begin(), kMonths.end(), lower(s.substr(0, 3)));
    if (it == kMonths.end())
        return std::nullopt;
    return int(it - kMonths.begin()) + 1;
}

/// Strips a Dr/Cr mark from the end of `text` ("500.00 Dr", "500.00 (Cr)", "500.00Cr.").
Amount::Mark takeMark(std::string &text) {
    static constexpr std::array<std::pair<std::string_view, Amount::Mark>, 6> marks{{
        {"(cr)", Amount::Mark::Credit},
        {"(dr)", Amount::Mark::Debit},
        {"cr.", Amount::Mark::Credit},
        {"dr.", Amount::Mark::Debit},
        {"cr", Amount::Mark::Credit},
        {"dr", Amount::Mark::Debit},
    }};
    const std::string low = lower(text);
    for (const auto &[suffix, mark] : marks)
        if (low.ends_with(suffix)) {
            text = trim(std::string_view(text).substr(0, text.size() - suffix.size()));
            return mark;
        }
    return Amount::Mark::None;
}

} // namespace

std::optional<businessday::Day> parseDate(std::string_view raw) {
    std::string text = trim(raw);
    if (text.empty())
        return std::nullopt;
    // An Excel day number: days from 30 December 1899, a fraction for the time of day.
    if (std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; }) &&
        std::count(text.begin(), text.end(), '.') <= 1) {
        const std::string whole = text.substr(0, text.find('.'));
        const int serial = whole.size() == 5 ? std::stoi(whole) : 0;
        if (serial < 20000 || serial > 80000)
            return std::nullopt;
        return std::chrono::sys_days(std::chrono::year(1899) / std::chrono::December / 30) +
               std::chrono::days(serial);
    }
    // An ISO date-time: the date is what comes before the "T".
    if (text.size() > 10 && isDigit(text[0]) && text[4] == '-' && text[10] == 'T')
        text.resize(10);
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '/' || c == '-' || c == '.' || c == ' ' || c == ',') {
            if (!parts.back().empty())
                parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.back().empty())
        parts.pop_back();
    // A time after the date ("10:23", "10:23:45 AM") is not needed.
    std::erase_if(parts, [](const std::string &p) {
        const std::string l = lower(p);
        return p.find(':') != std::string::npos || l == "am" || l == "pm";
    });
    if (parts.size() != 3)
        return std::nullopt;
    std::optional<int> y, m, d;
    std::string yearText;
    if (parts[0].size() == 4) { // ISO
        y = number(parts[0]);
        m = month(parts[1]);
        d = number(parts[2]);
    } else if (!number(parts[0])) { // "Apr 01, 2024"
        m = month(parts[0]);
        d = number(parts[1]);
        yearText = parts[2];
    } else {
        d = number(parts[0]);
        m = month(parts[1]);
        yearText = parts[2];
    }
    if (!yearText.empty()) {
        y = number(yearText);
        if (y && yearText.size() == 2)
            *y += 2000;
        else if (yearText.size() != 4)
            y.reset();
    }
    if (!y || !m || !d)
        return std::nullopt;
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", *y, *m, *d);
    return businessday::parse(iso);
}

std::optional<Amount> parseAmount(std::string_view raw) {
    Amount a;
    std::string text = trim(raw);
    a.mark = takeMark(text);
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',' || c == ' ' || c == '+')
            continue;
        if (text.compare(i, 3, "\xE2\x82\xB9") == 0) { // ₹
            i += 2;
            continue;
        }
        if ((c == 'R' || c == 'r') && i + 1 < text.size() &&
            (text[i + 1] == 's' || text[i + 1] == 'S')) {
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
    if (s.empty() || s == "-" || s == "--")
        return a;
    if (s.front() == '(' && s.back() == ')') {
        a.negative = true;
        s = s.substr(1, s.size() - 2);
    } else if (s.front() == '-') {
        a.negative = true;
        s.erase(0, 1);
    } else if (s.back() == '-') {
        a.negative = true;
        s.pop_back();
    }
    std::int64_t rupees = 0;
    std::int64_t paise = 0;
    int decimals = -1;
    bool digits = false;
    bool roundUp = false;
    for (char c : s) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (isDigit(c)) {
            digits = true;
            if (decimals < 0) {
                if (rupees > 100'000'000'000LL)
                    return std::nullopt;
                rupees = rupees * 10 + (c - '0');
            } else if (decimals < 2) {
                paise = paise * 10 + (c - '0');
                ++decimals;
            } else if (decimals == 2) {
                roundUp = c >= '5'; // half up, by the first digit past the paisa
                ++decimals;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    if (decimals == 1)
        paise *= 10;
    a.paise = rupees * 100 + paise + (roundUp ? 1 : 0);
    return a;
}

std::optional<std::int64_t> parseBalance(std::string_view text) {
    const auto a = parseAmount(text);
    if (!a)
        return std::nullopt;
    const bool overdrawn = a->mark == Amount::Mark::Debit || a->negative;
    return overdrawn ? -a->paise : a->paise;
}

Statement readStatement(std::string_view text) {
    if (text.size() > kMaxStatementBytes)
        throw StatementError("The statement is too large (at most 2 MB)");
    if (startsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);

    // The header is the first line whose cells name a date, a narration and the amounts; banks
    // put lines about the account and the branch before it (SBI twenty of them).
    std::optional<char> delimiter;
    Layout layout;
    std::size_t start = 0;
    int lineNo = 1;
    for (int scanned = 0; start < text.size() && scanned < 60; ++scanned) {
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
        throw StatementError(
            "No header row found: the statement needs Date, Narration (or Description) and "
            "Withdrawal/Deposit (or Debit/Credit, or Amount) columns");

    const std::vector<Parsed> records = readRecords(text, start, lineNo, *delimiter);
    Statement statement;
    bool summary = false;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Parsed &rec = records[r];
        if (empty(rec.cells))
            continue;
        if (!summary && labelled(rec.cells, kSummaries))
            summary = true;
        if (summary || rule(rec.cells) || notAnEntry(rec.cells) ||
            layoutOf(rec.cells).usable()) {
            ++statement.skipped;
            continue;
        }

        std::string dateText = cell(rec.cells, layout.date >= 0 ? layout.date : layout.valueDate);
        if (dateText.empty() && layout.valueDate >= 0)
            dateText = cell(rec.cells, layout.valueDate);
        const auto day = parseDate(dateText);
        const std::vector<int> amountColumns =
            layout.amount >= 0 ? std::vector<int>{layout.amount}
                               : std::vector<int>{layout.credit, layout.debit};
        const bool anyAmount = std::any_of(amountColumns.begin(), amountColumns.end(),
                                           [&](int c) { return !cell(rec.cells, c).empty(); });
        if (!day) {
            // A note under the table or a narration carried onto its own line; an amount
            // without a date is an entry that lost it.
            if (anyAmount)
                statement.unreadable.push_back(rec.line);
            else
                ++statement.skipped;
            continue;
        }

        StatementLine out;
        out.line = rec.line;
        out.date = businessday::text(*day);
        out.description = cell(rec.cells, layout.description);
        out.reference = cell(rec.cells, layout.reference);
        bool readable = true;
        if (layout.amount < 0) {
            // Two columns: the column says which way the money went, whatever the cell adds.
            // Money in both is no entry a bank writes: which way it went cannot be told, so the
            // row is unreadable rather than taken as both.
            const auto credit = parseAmount(cell(rec.cells, layout.credit));
            const auto debit = parseAmount(cell(rec.cells, layout.debit));
            readable = credit && debit && (credit->paise == 0 || debit->paise == 0);
            if (readable) {
                out.credit = credit->paise;
                out.debit = debit->paise;
            }
        } else if (const auto amount = parseAmount(cell(rec.cells, layout.amount))) {
            const std::string direction = letters(cell(rec.cells, layout.direction));
            bool in = !amount->negative;
            if (startsWith(direction, "c"))
                in = true;
            else if (startsWith(direction, "d"))
                in = false;
            else if (amount->mark != Amount::Mark::None)
                in = amount->mark == Amount::Mark::Credit;
            (in ? out.credit : out.debit) = amount->paise;
        } else {
            readable = false;
        }
        if (readable && layout.balance >= 0) {
            std::string b = cell(rec.cells, layout.balance);
            const std::string mark = letters(cell(rec.cells, layout.balanceDirection));
            if (!mark.empty())
                b += ' ' + mark;
            if (!b.empty()) {
                const auto balance = parseBalance(b);
                readable = balance.has_value();
                if (balance)
                    out.balance = *balance;
            }
        }
        if (!readable) {
            statement.unreadable.push_back(rec.line);
            continue;
        }
        if (out.credit == 0 && out.debit == 0) {
            ++statement.skipped; // moves no money: a balance carried, a note with a date
            continue;
        }
        statement.lines.push_back(std::move(out));
    }
    return statement;
}

} // namespace devserver::bank
