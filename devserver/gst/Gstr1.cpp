#include "devserver/gst/Gstr1.h"

#include "devserver/Db.h"
#include "devserver/Settings.h"
#include "devserver/routes/Amounts.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

namespace devserver::gst {

std::int64_t Amounts::tax() const {
    return checkedAdd(checkedAdd(cgst, sgst), igst);
}

// Checked: a month's sums of stored figures that leave 64 bits are refused (AmountTooLarge),
// never wrapped into a wrong return.
Amounts &Amounts::operator+=(const Amounts &o) {
    taxable = checkedAdd(taxable, o.taxable);
    cgst = checkedAdd(cgst, o.cgst);
    sgst = checkedAdd(sgst, o.sgst);
    igst = checkedAdd(igst, o.igst);
    return *this;
}

Amounts &Amounts::operator-=(const Amounts &o) {
    taxable = checkedSub(taxable, o.taxable);
    cgst = checkedSub(cgst, o.cgst);
    sgst = checkedSub(sgst, o.sgst);
    igst = checkedSub(igst, o.igst);
    return *this;
}

namespace {

using namespace std::chrono;

constexpr const char *kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

std::string twoDigits(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

TaxPeriod periodOfMonths(year_month first, int months) {
    const year_month last = first + std::chrono::months(months - 1);
    TaxPeriod p;
    p.from = sys_days(first / day(1));
    p.to = sys_days(last / std::chrono::last);
    p.fp = twoDigits(unsigned(last.month())) + std::to_string(int(last.year()));
    const auto name = [](month m) {
        return std::string(kMonths[unsigned(m) - 1]);
    };
    if (months == 1)
        p.label = name(first.month()) + " " + std::to_string(int(first.year()));
    else
        p.label = name(first.month()).substr(0, 3) + "\u2013" + name(last.month()).substr(0, 3) +
                  " " + std::to_string(int(last.year()));
    return p;
}

/// The month that starts the period holding `day`.
year_month startOf(sys_days d, bool quarterly) {
    const year_month_day ymd(d);
    year_month ym(ymd.year(), ymd.month());
    if (quarterly) {
        // Quarters run April-June, July-September, October-December, January-March.
        const unsigned m = unsigned(ymd.month());
        ym = year_month(ymd.year(), month(m - (m - 1) % 3));
    }
    return ym;
}

Rate rateOf(double percent) {
    return scaledWhole(percent, 100.0);
}

/// The HSN code a line was sold under; the product's present one when the line kept none.
std::string hsnOf(const Row &r) {
    const std::string kept = r.optText("hsn_code").value_or("");
    return kept.empty() ? r.optText("product_hsn").value_or("") : kept;
}

Amounts lineAmounts(const Row &r) {
    return {r.integer("subtotal_paise"), r.integer("cgst_amount_paise"),
            r.integer("sgst_amount_paise"), r.integer("igst_amount_paise")};
}

enum class Table { B2b, B2cl, B2cs };

/// What a bill is to the return, from what was stored with it.
struct Bill {
    std::optional<std::string> gstin;
    std::optional<State> place;
    bool interState = false;
    std::int64_t value = 0;
    std::string date;
    Table table = Table::B2cs;
};

Bill billOf(const Row &r) {
    Bill b;
    const std::string gstin = normalisedGstin(r.optText("customer_gstin").value_or(""));
    if (isGstin(gstin))
        b.gstin = gstin;
    b.place = stateByCode(r.optText("place_of_supply").value_or(""));
    b.interState = r.text("gst_type") == "inter";
    b.value = r.integer("total_paise");
    b.date = r.text("sale_date");
    b.table = b.gstin                                           ? Table::B2b
              : b.interState && b.value > b2cLargeLimit(b.date) ? Table::B2cl
                                                                : Table::B2cs;
    return b;
}

/// 0: inter-state to registered, 1: intra-state to registered, 2 and 3 the same unregistered.
std::size_t nilIndex(const Bill &b) {
    return (b.interState ? 0 : 1) + (b.gstin ? 0 : 2);
}

using HsnKey = std::tuple<std::string, std::string, Rate>;

void addHsn(std::map<HsnKey, HsnRow> &rows, const Row &r, const std::string &hsn, std::int64_t sign,
            std::int64_t milli, const Amounts &a) {
    const std::string uqc = uqcOf(r.optText("unit").value_or(""));
    const Rate rate = rateOf(r.real("gst_rate"));
    HsnRow &row = rows[{hsn, uqc, rate}];
    if (row.hsn.empty() && row.description.empty()) {
        row.hsn = hsn;
        row.uqc = uqc;
        row.rate = rate;
        row.description = r.text("product_name");
    }
    row.milliQuantity = sign > 0 ? checkedAdd(row.milliQuantity, milli)
                                 : checkedSub(row.milliQuantity, milli);
    if (sign > 0)
        row.amounts += a;
    else
        row.amounts -= a;
}

/// Serial runs of one form: the number with its trailing serial taken off names the form.
struct SeriesBuilder {
    struct Run {
        std::int64_t first = 0, last = 0, count = 0;
        std::string firstNumber, lastNumber;
    };
    std::map<std::string, Run> runs;
    std::vector<std::string> order;

    void add(const std::string &number, std::int64_t serial) {
        std::string form = number;
        while (!form.empty() && form.back() >= '0' && form.back() <= '9')
            form.pop_back();
        auto [it, fresh] = runs.try_emplace(form);
        Run &run = it->second;
        if (fresh)
            order.push_back(form);
        if (run.count == 0 || serial < run.first) {
            run.first = serial;
            run.firstNumber = number;
        }
        if (run.count == 0 || serial > run.last) {
            run.last = serial;
            run.lastNumber = number;
        }
        ++run.count;
    }

    std::vector<DocumentSeries> series() const {
        std::vector<DocumentSeries> out;
        for (const std::string &form : order) {
            const Run &r = runs.at(form);
            const std::int64_t total = r.last - r.first + 1;
            out.push_back({r.firstNumber, r.lastNumber, total, total - r.count});
        }
        return out;
    }
};

std::string namesText(const std::set<std::string> &names) {
    std::string text;
    int shown = 0;
    for (const std::string &n : names) {
        if (shown == 5) {
            text += " and " + std::to_string(names.size() - 5) + " more";
            break;
        }
        text += (shown++ ? ", " : "") + n;
    }
    return text;
}

} // namespace

std::vector<TaxPeriod> taxPeriods(businessday::Day from, businessday::Day to, bool quarterly) {
    std::vector<TaxPeriod> out;
    if (to < from)
        return out;
    const int months = quarterly ? 3 : 1;
    for (year_month ym = startOf(from, quarterly); sys_days(ym / day(1)) <= to;
         ym += std::chrono::months(months))
        out.push_back(periodOfMonths(ym, months));
    return out;
}

std::optional<TaxPeriod> taxPeriodOf(const std::string &fp, bool quarterly) {
    if (fp.size() != 6 || fp.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned m = unsigned(std::stoi(fp.substr(0, 2)));
    const int y = std::stoi(fp.substr(2));
    if (m < 1 || m > 12 || y < 2017 || y > 9999 || (quarterly && m % 3 != 0))
        return std::nullopt;
    const int months = quarterly ? 3 : 1;
    const year_month last{year(y), month(m)};
    return periodOfMonths(last - std::chrono::months(months - 1), months);
}

std::int64_t b2cLargeLimit(const std::string &day) {
    return day < "2024-08-01" ? 250000'00 : 100000'00;
}

Gstr1 buildGstr1(Db &db, std::int64_t tenantId, const businessday::Period &days) {
    Gstr1 g;
    g.days = days;
    g.nil = {{{"INTRB2B", "Inter-State supplies to registered persons"},
              {"INTRAB2B", "Intra-State supplies to registered persons"},
              {"INTRB2C", "Inter-State supplies to unregistered persons"},
              {"INTRAB2C", "Intra-State supplies to unregistered persons"}}};
    const nlohmann::json shop = settings::load(db, tenantId);
    g.gstin = shop.value("gstin", nlohmann::json()).is_string()
                  ? normalisedGstin(shop["gstin"].get<std::string>())
                  : std::string();
    if (!isGstin(g.gstin))
        g.problems.push_back("The shop's GSTIN is missing or not valid: set it in Settings, "
                             "Business Profile, before filing");

    std::map<std::tuple<std::string, Rate, bool>, B2csRow> small;
    std::map<HsnKey, HsnRow> hsnB2b;
    std::map<HsnKey, HsnRow> hsnB2c;
    std::set<std::string> withoutHsn;
    SeriesBuilder invoiceSeries;
    SeriesBuilder noteSeries;

    const std::vector<Value> params{tenantId, days.fromText(), days.toText()};

    // The bills, line by line, in invoice order.
    std::optional<std::int64_t> current;
    Document doc;
    Bill bill;
    const auto flush = [&] {
        if (!current)
            return;
        switch (bill.table) {
        case Table::B2b:
            g.b2b.push_back(doc);
            break;
        case Table::B2cl:
            g.b2cl.push_back(doc);
            break;
        case Table::B2cs:
            g.b2cInvoices.push_back(doc);
            break;
        }
    };
    for (const Row &r :
         db.query("SELECT s.id, s.invoice_number, s.invoice_seq, s.sale_date, s.customer_name, "
                  "s.customer_gstin, s.gst_type, s.place_of_supply, s.total_paise, i.gst_rate, "
                  "i.hsn_code, i.product_name, i.quantity, i.subtotal_paise, i.cgst_amount_paise, "
                  "i.sgst_amount_paise, i.igst_amount_paise, p.hsn_code AS product_hsn, p.unit "
                  "FROM sales s "
                  "JOIN sale_items i ON i.tenant_id = s.tenant_id AND i.sale_id = s.id "
                  "LEFT JOIN products p ON p.tenant_id = i.tenant_id AND p.id = i.product_id "
                  "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ? "
                  "ORDER BY s.sale_date, s.invoice_seq, s.id, i.id",
                  params)) {
        if (current != r.integer("id")) {
            flush();
            current = r.integer("id");
            bill = billOf(r);
            doc = Document{};
            doc.id = *current;
            doc.number = r.text("invoice_number");
            doc.date = bill.date;
            doc.partyName = r.optText("customer_name").value_or("");
            doc.gstin = bill.gstin;
            doc.place = bill.place;
            doc.interState = bill.interState;
            doc.value = bill.value;
            invoiceSeries.add(doc.number, r.integer("invoice_seq"));
            ++g.invoiceCount;
        }
        const Amounts a = lineAmounts(r);
        const Rate rate = rateOf(r.real("gst_rate"));
        g.invoiced += a;
        doc.all += a;
        if (rate == 0) {
            g.nil[nilIndex(bill)].nilRated = checkedAdd(g.nil[nilIndex(bill)].nilRated, a.taxable);
        } else if (bill.table == Table::B2cs) {
            doc.rates[rate] += a;
            B2csRow &row = small[{bill.place ? std::string(bill.place->code) : std::string(), rate,
                                  bill.interState}];
            row.place = bill.place;
            row.rate = rate;
            row.interState = bill.interState;
            row.amounts += a;
        } else {
            doc.rates[rate] += a;
        }
        const std::string hsn = hsnOf(r);
        if (hsn.empty())
            withoutHsn.insert(r.text("product_name"));
        addHsn(bill.gstin ? hsnB2b : hsnB2c, r, hsn, 1, scaledWhole(r.real("quantity"), 1000.0),
               a);
    }
    flush();

    // The returns, each a credit note against its bill.
    for (const Row &r :
         db.query("SELECT r.id, r.return_number, r.return_seq, r.return_date, r.quantity_returned, "
                  "r.taxable_amount_paise, r.refund_amount_paise, r.cgst_paise, r.sgst_paise, "
                  "r.igst_paise, "
                  "s.invoice_number, s.sale_date, s.customer_name, s.customer_gstin, s.gst_type, "
                  "s.place_of_supply, s.total_paise, i.gst_rate, i.hsn_code, i.product_name, "
                  "p.hsn_code AS product_hsn, p.unit FROM returns r "
                  "JOIN sales s ON s.tenant_id = r.tenant_id AND s.id = r.sale_id "
                  "JOIN sale_items i ON i.tenant_id = r.tenant_id AND i.id = r.sale_item_id "
                  "LEFT JOIN products p ON p.tenant_id = i.tenant_id AND p.id = i.product_id "
                  "WHERE r.tenant_id = ? AND r.return_date BETWEEN ? AND ? AND r.status <> "
                  "'rejected' ORDER BY r.return_date, r.return_seq, r.id",
                  params)) {
        const Bill original = billOf(r);
        const Amounts a{r.integer("taxable_amount_paise"), r.integer("cgst_paise"),
                        r.integer("sgst_paise"), r.integer("igst_paise")};
        const Rate rate = rateOf(r.real("gst_rate"));
        Document note;
        note.id = r.integer("id");
        note.number = r.text("return_number");
        note.date = r.text("return_date");
        note.partyName = r.optText("customer_name").value_or("");
        note.gstin = original.gstin;
        note.place = original.place;
        note.interState = original.interState;
        note.value = r.integer("refund_amount_paise");
        note.invoiceNumber = r.text("invoice_number");
        note.invoiceDate = original.date;
        noteSeries.add(note.number, r.integer("return_seq"));
        ++g.creditNoteCount;
        g.credited += a;
        note.all = a;
        if (rate == 0) {
            g.nil[nilIndex(original)].nilRated =
                checkedSub(g.nil[nilIndex(original)].nilRated, a.taxable);
        } else {
            note.rates[rate] += a;
            if (original.table == Table::B2cs) {
                B2csRow &row =
                    small[{original.place ? std::string(original.place->code) : std::string(), rate,
                           original.interState}];
                row.place = original.place;
                row.rate = rate;
                row.interState = original.interState;
                row.amounts -= a;
            }
        }
        switch (original.table) {
        case Table::B2b:
            g.cdnr.push_back(note);
            break;
        case Table::B2cl:
            g.cdnur.push_back(note);
            break;
        case Table::B2cs:
            g.b2cNotes.push_back(note);
            break;
        }
        const std::string hsn = hsnOf(r);
        if (hsn.empty())
            withoutHsn.insert(r.text("product_name"));
        addHsn(original.gstin ? hsnB2b : hsnB2c, r, hsn, -1,
               scaledWhole(r.real("quantity_returned"), 1000.0), a);
    }

    for (auto &[key, row] : small)
        g.b2cs.push_back(row);
    for (auto &[key, row] : hsnB2b)
        g.hsnB2b.push_back(row);
    for (auto &[key, row] : hsnB2c)
        g.hsnB2c.push_back(row);
    g.invoices = invoiceSeries.series();
    g.creditNotes = noteSeries.series();
    if (!withoutHsn.empty())
        g.problems.push_back("No HSN code for " + namesText(withoutHsn) +
                             ": add it in the product form; the HSN summary needs one for every "
                             "line");
    return g;
}

std::string uqcOf(const std::string &unit) {
    std::string u;
    for (char c : unit)
        if (c != ' ' && c != '.')
            u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, std::string> codes{
        {"pcs", "PCS"},     {"pc", "PCS"},       {"piece", "PCS"},  {"pieces", "PCS"},
        {"nos", "NOS"},     {"no", "NOS"},       {"number", "NOS"}, {"kg", "KGS"},
        {"kgs", "KGS"},     {"kilogram", "KGS"}, {"g", "GMS"},      {"gm", "GMS"},
        {"gms", "GMS"},     {"gram", "GMS"},     {"l", "LTR"},      {"ltr", "LTR"},
        {"litre", "LTR"},   {"liter", "LTR"},    {"ml", "MLT"},     {"box", "BOX"},
        {"boxes", "BOX"},   {"pack", "PAC"},     {"packs", "PAC"},  {"pkt", "PAC"},
        {"packet", "PAC"},  {"dozen", "DOZ"},    {"doz", "DOZ"},    {"m", "MTR"},
        {"metre", "MTR"},   {"meter", "MTR"},    {"set", "SET"},    {"pair", "PRS"},
        {"bottle", "BTL"},  {"btl", "BTL"},      {"bag", "BAG"},    {"roll", "ROL"},
        {"tablet", "TBS"},  {"can", "CAN"},      {"carton", "CTN"}, {"bundle", "BDL"},
        {"quintal", "QTL"}, {"tonne", "TON"},    {"sqm", "SQM"},
    };
    const auto it = codes.find(u);
    return it == codes.end() ? "OTH" : it->second;
}

std::string uqcLabel(const std::string &uqc) {
    static const std::map<std::string, std::string> names{
        {"BAG", "BAGS"},          {"BDL", "BUNDLES"}, {"BOX", "BOX"},       {"BTL", "BOTTLES"},
        {"CAN", "CANS"},          {"CTN", "CARTONS"}, {"DOZ", "DOZENS"},    {"GMS", "GRAMMES"},
        {"KGS", "KILOGRAMS"},     {"LTR", "LITRES"},  {"MLT", "MILILITRE"}, {"MTR", "METERS"},
        {"NOS", "NUMBERS"},       {"OTH", "OTHERS"},  {"PAC", "PACKS"},     {"PCS", "PIECES"},
        {"PRS", "PAIRS"},         {"QTL", "QUINTAL"}, {"ROL", "ROLLS"},     {"SET", "SETS"},
        {"SQM", "SQUARE METERS"}, {"TBS", "TABLETS"}, {"TON", "TONNES"},
    };
    const auto it = names.find(uqc);
    return uqc + "-" + (it == names.end() ? std::string("OTHERS") : it->second);
}

} // namespace devserver::gst
