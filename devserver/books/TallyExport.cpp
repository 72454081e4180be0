/*
 * Builds a Tally import XML for one tenant's period. tallyXml runs the sales and purchase
 * builders, which read sales, returns, purchases, payments and the journal's refund entries, and
 * name every ledger through one shared Ledgers registry. Ledgers creates each ledger master the
 * first time a voucher names it, keeping names unique regardless of case. Voucher collects signed,
 * merged lines and writes one voucher message. Masters are only known once every voucher is built,
 * so the vouchers are gathered into a string first and the masters are written ahead of them in
 * the envelope.
 */
#include "devserver/books/TallyExport.h"

#include "devserver/Db.h"
#include "devserver/gst/Gstin.h"
#include "devserver/routes/Amounts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace devserver::books {

namespace {

// The ledger for bills with neither a stored customer nor a valid GSTIN.
constexpr const char *kWalkIn = "Walk-in Customers";
constexpr const char *kCash = "Cash"; // every Tally company has it
constexpr const char *kBank = "Bank Account";

// Escapes the five XML special characters and drops other control bytes. Bytes at or above 0x20,
// which include every byte of multi-byte UTF-8 text, pass through unchanged.
std::string xmlEscaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters other than tab and line breaks are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
        }
    }
    return out;
}

// %g drops trailing zeros, so 18 gives "18" and 2.5 gives "2.5", which keeps names such as "Sales
// @ 18%" short.
std::string rateText(double rate) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

// Byte-wise ASCII lowering, used as the case-insensitive key for ledger names.
std::string lower(const std::string &text) {
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// A ledger master as Tally creates it.
struct Ledger {
    std::string name;
    // The Tally group. It is empty only for Cash, which mastersXml skips.
    std::string parent;
    // Set only for a valid GSTIN, which also makes the party Regular and supplies its state.
    std::optional<std::string> gstin;
    std::optional<std::string> state;
    std::string registration; // "Regular", "Unregistered", "Consumer"; parties only
    std::string dutyHead;     // "Central Tax", "State Tax", "Integrated Tax"; tax ledgers only
};

/// The ledgers a file names, each made once, under a name no other ledger has (Tally names are
/// unique whatever their case).
class Ledgers {
public:
    // Keeps the Db reference for looking up customers and suppliers while vouchers are built. The
    // registry lives for one export.
    explicit Ledgers(Db &db, std::int64_t tenantId)
        : m_db(db)
        , m_tenant(tenantId) {}

    // Keyed by name alone, so every later call with the same name returns the first ledger,
    // whatever parent or duty head it passes.
    std::string fixed(const std::string &name, const std::string &parent,
                      const std::string &dutyHead = {}) {
        return use("fixed:" + name, [&] { return Ledger{name, parent, {}, {}, {}, dutyHead}; });
    }

    std::string sales(double rate) {
        return fixed("Sales @ " + rateText(rate) + "%", "Sales Accounts");
    }
    std::string purchase(double rate) {
        return fixed("Purchase @ " + rateText(rate) + "%", "Purchase Accounts");
    }
    // Example: tax(true, "CGST") names "Output CGST" under Duties & Taxes, with duty head Central
    // Tax. Any head other than CGST and SGST is Integrated Tax.
    std::string tax(bool output, const char *head) {
        const std::string h = head;
        return fixed(std::string(output ? "Output " : "Input ") + head, "Duties & Taxes",
                     h == "CGST"   ? "Central Tax"
                     : h == "SGST" ? "State Tax"
                                   : "Integrated Tax");
    }
    // Cash maps to Tally's own Cash ledger, registered with no parent so that no master is written
    // for it. Every other mode shares one Bank Account ledger.
    std::string money(const std::string &mode) {
        return mode == "cash" ? use("cash", [] { return Ledger{kCash, {}, {}, {}, {}, {}}; })
                              : fixed(kBank, "Bank Accounts");
    }

    /// The customer a bill names: its stored customer, a buyer who gave a GSTIN, or the
    /// walk-ins' ledger. Reads `customer_id`, `customer_name`, `customer_gstin` and
    /// `place_of_supply` of the bill.
    std::string customer(const Row &sale) {
        // Null columns become an empty id or empty strings before the lookup.
        return customer(
            sale.isNull("customer_id") ? std::nullopt : std::optional(sale.integer("customer_id")),
            sale.optText("customer_name").value_or(""), sale.optText("customer_gstin").value_or(""),
            sale.optText("place_of_supply").value_or(""));
    }

    std::string customer(std::optional<std::int64_t> customerId, const std::string &billName,
                         const std::string &billGstin, const std::string &placeCode) {
        const std::string gstin = gst::normalisedGstin(billGstin);
        const bool registered = gst::isGstin(gstin);
        const auto place = gst::stateByCode(placeCode);
        // A stored customer gets one ledger per id, built from the first bill that names it. Later
        // bills reuse that ledger even when their own name or GSTIN differ.
        if (customerId) {
            const std::int64_t id = *customerId;
            return use("customer:" + std::to_string(id), [&] {
                const auto c = m_db.queryOne("SELECT name, gstin, address_state FROM customers "
                                             "WHERE tenant_id = ? AND id = ?",
                                             {m_tenant, id});
                Ledger l;
                // The name comes from the customers row, else the bill's name, else "Customer"
                // when the row is missing and the bill gave no name.
                l.name = c                  ? c->text("name")
                         : billName.empty() ? std::string("Customer")
                                            : billName;
                l.parent = "Sundry Debtors";
                const std::string own =
                    c ? gst::normalisedGstin(c->optText("gstin").value_or("")) : std::string();
                // The customer's own valid GSTIN wins over one typed on the bill.
                if (gst::isGstin(own))
                    l.gstin = own;
                else if (registered)
                    l.gstin = gstin;
                l.registration = l.gstin ? "Regular" : "Unregistered";
                // The state comes from the GSTIN when there is one, else the customer's address
                // state, else the bill's place of supply.
                if (const auto s = l.gstin
                                       ? gst::stateOfGstin(*l.gstin)
                                       : gst::stateOf(c ? c->optText("address_state").value_or("")
                                                        : std::string()))
                    l.state = std::string(s->name);
                else if (place)
                    l.state = std::string(place->name);
                return l;
            });
        }
        // A buyer with no stored customer but a valid GSTIN gets one ledger per GSTIN, named after
        // the bill or, failing that, after the GSTIN itself.
        if (registered)
            return use("gstin:" + gstin, [&] {
                return Ledger{billName.empty() ? gstin : billName,         "Sundry Debtors", gstin,
                              std::string(gst::stateOfGstin(gstin)->name), "Regular",        {}};
            });
        // Everyone else shares the walk-ins' ledger, registered as Consumer.
        return use("walk-in",
                   [] { return Ledger{kWalkIn, "Sundry Debtors", {}, {}, "Consumer", {}}; });
    }

    std::string supplier(std::optional<std::int64_t> id, const std::string &name) {
        // Stored suppliers are keyed by id. The name passed in is used only when the suppliers row
        // is missing.
        if (id)
            return use("supplier:" + std::to_string(*id), [&] {
                const auto s = m_db.queryOne("SELECT name, gstin, address_state FROM suppliers "
                                             "WHERE tenant_id = ? AND id = ?",
                                             {m_tenant, *id});
                Ledger l;
                l.name = s ? s->text("name") : name;
                l.parent = "Sundry Creditors";
                const std::string gstin =
                    s ? gst::normalisedGstin(s->optText("gstin").value_or("")) : std::string();
                if (gst::isGstin(gstin))
                    l.gstin = gstin;
                l.registration = l.gstin ? "Regular" : "Unregistered";
                if (const auto st = l.gstin
                                        ? gst::stateOfGstin(*l.gstin)
                                        : gst::stateOf(s ? s->optText("address_state").value_or("")
                                                         : std::string()))
                    l.state = std::string(st->name);
                return l;
            });
        // Suppliers without a stored row are keyed by their lower-cased name, so spellings that
        // differ only in case share a ledger. An empty name becomes "Sundry Supplier".
        const std::string shown = name.empty() ? std::string("Sundry Supplier") : name;
        return use("supplier-name:" + lower(shown),
                   [&] { return Ledger{shown, "Sundry Creditors", {}, {}, "Unregistered", {}}; });
    }

    /// The masters, in the order first named; Tally's own Cash is not among them.
    std::string mastersXml() const {
        std::string out;
        for (const Ledger &l : m_order) {
            // Skips the parentless Cash ledger, which Tally already has.
            if (l.parent.empty())
                continue;
            const std::string name = xmlEscaped(l.name);
            out += "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><LEDGER NAME=\"" + name +
                   "\" ACTION=\"Create\"><NAME.LIST><NAME>" + name + "</NAME></NAME.LIST><PARENT>" +
                   xmlEscaped(l.parent) + "</PARENT>";
            // Bill-wise tracking and the country are written only for debtors and creditors.
            const bool party = l.parent == "Sundry Debtors" || l.parent == "Sundry Creditors";
            if (party)
                out += "<ISBILLWISEON>Yes</ISBILLWISEON><COUNTRYNAME>India</COUNTRYNAME>";
            if (l.state)
                out += "<LEDSTATENAME>" + xmlEscaped(*l.state) + "</LEDSTATENAME>";
            if (!l.registration.empty())
                out += "<GSTREGISTRATIONTYPE>" + l.registration + "</GSTREGISTRATIONTYPE>";
            if (l.gstin)
                out += "<PARTYGSTIN>" + *l.gstin + "</PARTYGSTIN>";
            if (!l.dutyHead.empty())
                out += "<TAXTYPE>GST</TAXTYPE><GSTDUTYHEAD>" + l.dutyHead + "</GSTDUTYHEAD>";
            out += "</LEDGER></TALLYMESSAGE>\n";
        }
        return out;
    }

private:
    // A known key returns the existing ledger's name without calling make, so make's database
    // lookup runs once per key.
    template <class Make> std::string use(const std::string &key, Make make) {
        if (const auto it = m_byKey.find(key); it != m_byKey.end())
            return m_order[it->second].name;
        Ledger l = make();
        // Two parties of one name (or a party named like a fixed ledger) get told apart.
        std::string name = l.name;
        // Example: a party named like an existing ledger becomes "Name (GSTIN)" when it has a
        // GSTIN. Otherwise it becomes "Name (2)", then "(3)" and so on while those are taken,
        // compared in lower case.
        for (int n = 2; m_names.count(lower(name)); ++n)
            name = l.name + (l.gstin ? " (" + *l.gstin + ")" : " (" + std::to_string(n) + ")");
        l.name = name;
        m_names.insert(lower(name));
        m_order.push_back(std::move(l));
        // The key maps to an index into m_order, so a ledger's final, possibly suffixed name is
        // found again from its key.
        m_byKey.emplace(key, m_order.size() - 1);
        return m_order.back().name;
    }

    Db &m_db;
    std::int64_t m_tenant;
    // Masters in the order first named, which is the order mastersXml writes them.
    std::vector<Ledger> m_order;
    std::map<std::string, std::size_t> m_byKey;
    // Lower-cased names already taken, so that no two ledgers differ only in case.
    std::set<std::string> m_names;
};

/// One voucher; a debit is written negative and deemed positive, as Tally writes it. Lines of
/// zero are left out.
class Voucher {
public:
    // The party is written as PARTYLEDGERNAME. An empty party, as on the opening-stock journal,
    // leaves that element out.
    Voucher(std::string type, std::string date, std::string number, std::string party)
        : m_type(std::move(type))
        , m_date(std::move(date))
        , m_number(std::move(number))
        , m_party(std::move(party)) {}

    // Debits are stored negative: debit(ledger, 100) keeps -100, which is written with
    // ISDEEMEDPOSITIVE Yes. A negative paise figure therefore turns a debit into a credit, and the
    // reverse.
    Voucher &debit(const std::string &ledger, std::int64_t paise) { return line(ledger, -paise); }
    Voucher &credit(const std::string &ledger, std::int64_t paise) { return line(ledger, paise); }
    Voucher &narration(std::string text) {
        m_narration = std::move(text);
        return *this;
    }
    // Raw XML, inserted after the party name. Callers escape any text they put inside it.
    Voucher &extra(std::string xml) {
        m_extra += xml;
        return *this;
    }

    std::string xml() const {
        // Removes every dash from the stored day, leaving the digits-only form written in DATE.
        std::string date;
        for (char c : m_date)
            if (c != '-')
                date += c;
        std::string out = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER VCHTYPE=\"" + m_type +
                          "\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">\n<DATE>" +
                          date + "</DATE><VOUCHERTYPENAME>" + m_type +
                          "</VOUCHERTYPENAME><VOUCHERNUMBER>" + xmlEscaped(m_number) +
                          "</VOUCHERNUMBER>";
        if (!m_party.empty())
            out += "<PARTYLEDGERNAME>" + xmlEscaped(m_party) + "</PARTYLEDGERNAME>";
        out += m_extra;
        if (!m_narration.empty())
            out += "<NARRATION>" + xmlEscaped(m_narration) + "</NARRATION>";
        out += "<PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>\n";
        // Lines come out in the order their ledgers were first used.
        for (const auto &[ledger, amount] : m_lines)
            out += "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + xmlEscaped(ledger) +
                   "</LEDGERNAME><ISDEEMEDPOSITIVE>" + (amount < 0 ? "Yes" : "No") +
                   "</ISDEEMEDPOSITIVE><AMOUNT>" + paiseText(amount) +
                   "</AMOUNT></ALLLEDGERENTRIES.LIST>\n";
        return out + "</VOUCHER></TALLYMESSAGE>\n";
    }

private:
    Voucher &line(const std::string &ledger, std::int64_t amount) {
        // Zero amounts are dropped, so a tax head that a bill did not charge leaves no line.
        if (amount == 0)
            return *this;
        // One line per ledger: amounts of the same ledger are added.
        for (auto &[name, sum] : m_lines)
            if (name == ledger) {
                // Example: a debit of 100 and then a credit of 30 to one ledger leave a single
                // line of -70.
                sum += amount;
                return *this;
            }
        m_lines.emplace_back(ledger, amount);
        return *this;
    }

    std::string m_type;
    std::string m_date;
    std::string m_number;
    std::string m_party;
    std::string m_narration;
    std::string m_extra;
    std::vector<std::pair<std::string, std::int64_t>> m_lines;
};

// Empty when the row has no place-of-supply code or the code names no known state.
std::string placeXml(const Row &r) {
    const auto place = gst::stateByCode(r.optText("place_of_supply").value_or(""));
    return place ? "<PLACEOFSUPPLY>" + xmlEscaped(std::string(place->name)) + "</PLACEOFSUPPLY>"
                 : std::string();
}

/// Taxable value and tax heads of a document's lines, by rate, in paise.
struct RateAmounts {
    std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0;
};

// Appends the period's Sales, Credit Note, Receipt and refund Payment vouchers, in that order.
// params hold the tenant, first day and last day for each query's placeholders.
void salesVouchers(Db &db, std::int64_t tenant, const std::vector<Value> &params, Ledgers &ledgers,
                   std::string &out) {
    const auto sales = db.query("SELECT id, invoice_number, sale_date, customer_id, "
                                "customer_name, customer_gstin, place_of_supply, total_paise "
                                "FROM sales WHERE tenant_id = ? AND sale_date BETWEEN ? AND ? "
                                "ORDER BY sale_date, invoice_seq, id",
                                params);
    for (const Row &s : sales) {
        // Keyed by rate in a std::map, so each rate gets one sales line and one set of tax lines,
        // listed by rising rate.
        std::map<double, RateAmounts> rates;
        for (const Row &i : db.query(
                 "SELECT gst_rate, subtotal_paise, cgst_amount_paise, "
                 "sgst_amount_paise, igst_amount_paise FROM sale_items WHERE tenant_id = ? AND "
                 "sale_id = ? ORDER BY id",
                 {tenant, s.integer("id")})) {
            RateAmounts &r = rates[i.real("gst_rate")];
            r.taxable += i.integer("subtotal_paise");
            r.cgst += i.integer("cgst_amount_paise");
            r.sgst += i.integer("sgst_amount_paise");
            r.igst += i.integer("igst_amount_paise");
        }
        const std::string party = ledgers.customer(s);
        const std::int64_t total = s.integer("total_paise");
        Voucher v("Sales", s.text("sale_date"), s.text("invoice_number"), party);
        // The party is debited the bill's stored total, the figure the customer owes.
        v.extra(placeXml(s)).debit(party, total);
        std::int64_t charged = 0;
        for (const auto &[rate, r] : rates) {
            v.credit(ledgers.sales(rate), r.taxable)
                .credit(ledgers.tax(true, "CGST"), r.cgst)
                .credit(ledgers.tax(true, "SGST"), r.sgst)
                .credit(ledgers.tax(true, "IGST"), r.igst);
            // charged sums what the lines charge across all rates. Lines charging 11800 on a bill
            // of 11700 give a Discount Allowed debit of 100; a bill above its lines makes the
            // figure negative, so it becomes a credit.
            charged += r.taxable + r.cgst + r.sgst + r.igst;
        }
        // The discount taken off after GST is what the lines charged beyond the bill's total.
        if (charged != total)
            v.debit(ledgers.fixed("Discount Allowed", "Indirect Expenses"), charged - total);
        out += v.xml();
    }

    // Every return that is not rejected gives a credit note at its sale line's rate, dated on the
    // return date, whatever the state of its refund.
    for (const Row &r : db.query(
             "SELECT r.id, r.return_number, r.return_date, r.taxable_amount_paise, "
             "r.refund_amount_paise, "
             "r.cgst_paise, r.sgst_paise, r.igst_paise, i.gst_rate, s.invoice_number, "
             "s.customer_id, s.customer_name, s.customer_gstin, s.place_of_supply FROM returns r "
             "JOIN sales s ON s.tenant_id = r.tenant_id AND s.id = r.sale_id "
             "JOIN sale_items i ON i.tenant_id = r.tenant_id AND i.id = r.sale_item_id "
             "WHERE r.tenant_id = ? AND r.return_date BETWEEN ? AND ? AND r.status <> "
             "'rejected' ORDER BY r.return_date, r.return_seq, r.id",
             params)) {
        const std::string party = ledgers.customer(r);
        Voucher v("Credit Note", r.text("return_date"), r.text("return_number"), party);
        // The sales and tax lines are debited from the return's own figures, and the party is
        // credited refund_amount_paise.
        v.extra(placeXml(r))
            .narration("Goods returned against invoice " + r.text("invoice_number"))
            .debit(ledgers.sales(r.real("gst_rate")), r.integer("taxable_amount_paise"))
            .debit(ledgers.tax(true, "CGST"), r.integer("cgst_paise"))
            .debit(ledgers.tax(true, "SGST"), r.integer("sgst_paise"))
            .debit(ledgers.tax(true, "IGST"), r.integer("igst_paise"))
            .credit(party, r.integer("refund_amount_paise"));
        out += v.xml();
    }

    // Money received: against bills and customers' opening balances.
    for (const Row &p : db.query(
             "SELECT p.id, p.amount_paise, p.payment_mode, p.payment_date, p.reference_type, "
             "p.reference_number, s.invoice_number, s.customer_id, s.customer_name, "
             "s.customer_gstin, s.place_of_supply, o.party_id FROM payments p "
             "LEFT JOIN sales s ON p.reference_type = 'sale' AND s.tenant_id = p.tenant_id AND "
             "s.id = p.reference_id "
             "LEFT JOIN party_opening_balances o ON p.reference_type = 'opening_balance' AND "
             "o.tenant_id = p.tenant_id AND o.id = p.reference_id "
             "WHERE p.tenant_id = ? AND p.payment_date BETWEEN ? AND ? AND "
             "(p.reference_type = 'sale' OR (p.reference_type = 'opening_balance' AND "
             "o.party_type = 'customer')) ORDER BY p.payment_date, p.id",
             params)) {
        // A customer's opening balance has no bill, so its ledger is looked up by party_id alone
        // and keyed like any stored customer.
        const bool opening = p.text("reference_type") == "opening_balance";
        const std::string customer =
            opening ? ledgers.customer(p.integer("party_id"), {}, {}, {}) : ledgers.customer(p);
        const std::int64_t amount = p.integer("amount_paise");
        // Receipts carry no number of their own, so the number is built from the payment id.
        Voucher v("Receipt", p.text("payment_date"), "RCP-" + std::to_string(p.integer("id")),
                  customer);
        v.narration(opening ? std::string("Against the opening balance")
                            : "Against invoice " + p.text("invoice_number"))
            .debit(ledgers.money(p.text("payment_mode")), amount)
            .credit(customer, amount);
        out += v.xml();
    }

    // Refunds paid out: the journal holds each one, on the day it was paid.
    for (const Row &r :
         db.query("SELECT e.entry_date, r.return_number, r.refunded_paise, r.refund_mode, "
                  "s.customer_id, s.customer_name, s.customer_gstin, s.place_of_supply "
                  "FROM journal_entries e JOIN returns r ON r.tenant_id = e.tenant_id AND r.id = "
                  "e.source_id JOIN sales s ON s.tenant_id = r.tenant_id AND s.id = r.sale_id "
                  "WHERE e.tenant_id = ? AND e.source_type = 'refund' AND e.entry_date BETWEEN ? "
                  "AND ? ORDER BY e.entry_date, e.id",
                  params)) {
        // Reading the journal's refund entries exports only the refunds that postReturn posted,
        // those neither pending nor kept as credit, each dated on its entry.
        const std::string customer = ledgers.customer(r);
        // The voucher number is "RF-" followed by the return number.
        Voucher v("Payment", r.text("entry_date"), "RF-" + r.text("return_number"), customer);
        v.narration("Refund for " + r.text("return_number"))
            .debit(customer, r.integer("refunded_paise"))
            .credit(ledgers.money(r.text("refund_mode")), r.integer("refunded_paise"));
        out += v.xml();
    }
}

// Appends the period's Purchase vouchers, or Journal vouchers for opening stock, then the Payment
// vouchers to suppliers.
void purchaseVouchers(Db &db, std::int64_t tenant, const std::vector<Value> &params,
                      Ledgers &ledgers, std::string &out) {
    for (const Row &p : db.query("SELECT id, purchase_number, supplier_invoice_number, "
                                 "purchase_date, supplier_id, supplier_name, total_amount_paise, "
                                 "is_opening_balance FROM purchases WHERE tenant_id = ? AND "
                                 "purchase_date BETWEEN ? AND ? ORDER BY purchase_date, id",
                                 params)) {
        // Lines are grouped by rate as on the sales side, summing taxable value and each tax head.
        std::map<double, RateAmounts> rates;
        for (const Row &i : db.query("SELECT gst_rate, subtotal_paise, cgst_paise, sgst_paise, "
                                     "igst_paise FROM purchase_items WHERE tenant_id = ? AND "
                                     "purchase_id = ? ORDER BY id",
                                     {tenant, p.integer("id")})) {
            RateAmounts &r = rates[i.real("gst_rate")];
            r.taxable += i.integer("subtotal_paise");
            r.cgst += i.integer("cgst_paise");
            r.sgst += i.integer("sgst_paise");
            r.igst += i.integer("igst_paise");
        }
        if (p.integer("is_opening_balance")) {
            // Stock on hand before the books began: only its input tax enters them.
            Voucher v("Journal", p.text("purchase_date"), p.text("purchase_number"), {});
            std::int64_t tax = 0;
            for (const auto &[rate, r] : rates) {
                v.debit(ledgers.tax(false, "CGST"), r.cgst)
                    .debit(ledgers.tax(false, "SGST"), r.sgst)
                    .debit(ledgers.tax(false, "IGST"), r.igst);
                tax += r.cgst + r.sgst + r.igst;
            }
            // Opening stock that carries no tax gets no voucher at all.
            if (tax == 0)
                continue;
            v.narration("Input tax on opening stock")
                .credit(ledgers.fixed("Owner's Capital", "Capital Account"), tax);
            out += v.xml();
            continue;
        }
        const std::optional<std::int64_t> id =
            p.isNull("supplier_id") ? std::nullopt : std::optional(p.integer("supplier_id"));
        const std::string party = ledgers.supplier(id, p.optText("supplier_name").value_or(""));
        const std::int64_t total = p.integer("total_amount_paise");
        Voucher v("Purchase", p.text("purchase_date"), p.text("purchase_number"), party);
        // The supplier's own bill number, when present, goes in REFERENCE.
        if (const auto bill = p.optText("supplier_invoice_number"); bill && !bill->empty())
            v.extra("<REFERENCE>" + xmlEscaped(*bill) + "</REFERENCE>");
        std::int64_t charged = 0;
        for (const auto &[rate, r] : rates) {
            v.debit(ledgers.purchase(rate), r.taxable)
                .debit(ledgers.tax(false, "CGST"), r.cgst)
                .debit(ledgers.tax(false, "SGST"), r.sgst)
                .debit(ledgers.tax(false, "IGST"), r.igst);
            charged += r.taxable + r.cgst + r.sgst + r.igst;
        }
        v.credit(party, total);
        // Lines charging 11800 on a total of 11700 credit Discount Received 100. A total above the
        // lines makes the figure negative, so it becomes a debit.
        if (charged != total)
            v.credit(ledgers.fixed("Discount Received", "Indirect Incomes"), charged - total);
        out += v.xml();
    }

    // Money paid: against purchases and suppliers' opening balances.
    for (const Row &p :
         db.query("SELECT p.id, p.amount_paise, p.payment_mode, p.payment_date, p.reference_type, "
                  "u.purchase_number, u.supplier_id, u.supplier_name, o.party_id FROM payments p "
                  "LEFT JOIN purchases u ON p.reference_type = 'purchase' AND u.tenant_id = "
                  "p.tenant_id AND u.id = p.reference_id "
                  "LEFT JOIN party_opening_balances o ON p.reference_type = 'opening_balance' AND "
                  "o.tenant_id = p.tenant_id AND o.id = p.reference_id "
                  "WHERE p.tenant_id = ? AND p.payment_date BETWEEN ? AND ? AND "
                  "(p.reference_type = 'purchase' OR (p.reference_type = 'opening_balance' AND "
                  "o.party_type = 'supplier')) ORDER BY p.payment_date, p.id",
                  params)) {
        const bool opening = p.text("reference_type") == "opening_balance";
        // An opening balance names the supplier by party_id. A purchase names it by supplier_id,
        // which may be null, in which case the ledger is keyed by the purchase's supplier name.
        std::optional<std::int64_t> id;
        if (opening)
            id = p.integer("party_id");
        else if (!p.isNull("supplier_id"))
            id = p.integer("supplier_id");
        const std::string supplier = ledgers.supplier(id, p.optText("supplier_name").value_or(""));
        const std::int64_t amount = p.integer("amount_paise");
        // The voucher number is "PMT-" followed by the payment id.
        Voucher v("Payment", p.text("payment_date"), "PMT-" + std::to_string(p.integer("id")),
                  supplier);
        v.narration(opening ? std::string("Against the opening balance")
                            : "Against purchase " + p.text("purchase_number"))
            .debit(supplier, amount)
            .credit(ledgers.money(p.text("payment_mode")), amount);
        out += v.xml();
    }
}

} // namespace

// The export types tallyXml acts on; "all" gives both the sales and the purchase side.
bool isTallyExportType(const std::string &type) {
    return type == "sales" || type == "purchases" || type == "all";
}

std::string tallyXml(Db &db, std::int64_t tenantId, const std::string &company,
                     const std::string &type, const businessday::Period &period) {
    // The order matters: every query's placeholders are the tenant, then the period's first and
    // last day.
    const std::vector<Value> params{tenantId, period.fromText(), period.toText()};
    // One registry serves both sides, so a ledger named on both is created once and names stay
    // unique across the whole file.
    Ledgers ledgers(db, tenantId);
    std::string vouchers;
    if (type == "sales" || type == "all")
        salesVouchers(db, tenantId, params, ledgers, vouchers);
    if (type == "purchases" || type == "all")
        purchaseVouchers(db, tenantId, params, ledgers, vouchers);
    // Masters are placed before the vouchers, so each ledger is created before a voucher names it.
    // The company name is escaped like every other piece of text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ENVELOPE>\n<HEADER><TALLYREQUEST>Import "
           "Data</TALLYREQUEST></HEADER>\n<BODY><IMPORTDATA>\n<REQUESTDESC><REPORTNAME>All "
           "Masters</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>" +
           xmlEscaped(company) +
           "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC>\n<REQUESTDATA>\n" +
           ledgers.mastersXml() + vouchers + "</REQUESTDATA>\n</IMPORTDATA></BODY>\n</ENVELOPE>\n";
}

} // namespace devserver::books
