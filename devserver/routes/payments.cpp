/*
 * Records payments against sales, purchases and parties' opening balances, and lists what
 * customers still owe and what the shop still owes suppliers, each with an age breakdown.
 * readPayment checks a request body and builds a NewPayment from it. recordPayment then works
 * inside one db.transaction: it reads the target document through documentOf, checks the amount
 * against the balance due, inserts the payment, updates the document's paid amount and status, and
 * posts the payment to the books. receivables and payables both hand their query to outstanding.
 * outstanding lists unsettled opening balances first, then unsettled documents, and adds each
 * one's due to an age bucket.
 */
#include "devserver/routes/Payments.h"

#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/books/Postings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Routes.h"

#include <array>
#include <cmath>

namespace devserver {

namespace {

// isPaymentMode checks modes against this list, and readPayment's error message names the same
// six, so the two must change together.
constexpr std::array<std::string_view, 6> kModes{"cash",          "upi",    "card",
                                                 "bank_transfer", "cheque", "other"};

// Gives nullopt for an absent, null or blank value and throws for a value that is not a string.
// The length limit applies to the text as sent, and non-blank text comes back untrimmed, so "  A1
// " keeps its spaces.
std::optional<std::string> optionalText(const nlohmann::json &body, const char *key,
                                        std::size_t maxLength) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError::badRequest(std::string(key) + " must be a text");
    const auto &text = it->get_ref<const std::string &>();
    if (text.size() > maxLength)
        throw HttpError::badRequest(std::string(key) + " must be at most " +
                                    std::to_string(maxLength) + " characters");
    // Text of only spaces, tabs or line breaks counts as absent, so the column is stored as NULL
    // rather than as blanks.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return text;
}

/// The columns of a document that payments change, named alike for sales, purchases and opening
/// balances: id, number, total_paise, paid_paise (and credited_paise, what credit notes and the
/// party's advance took off it).
struct Document {
    const char *kind;   // "Sale", "Purchase", "Opening balance"
    const char *select; // by tenant and id
    // recordPayment skips the update when this is null. An opening balance's paid amount is
    // instead summed from its payments each time kOpeningSelect runs.
    const char *update; // amount_paid, payment_status by tenant and id; none for opening balances
};

/// What payments can settle of a party's opening balance: what a customer owed the shop, or
/// what the shop owed a supplier. Paid is what payments against it came to.
constexpr const char *kOpeningSelect =
    "SELECT o.id, 'Opening balance' AS number, ABS(o.balance_paise) AS total_paise, "
    "0 AS credited_paise, COALESCE((SELECT SUM(p.amount_paise) FROM payments p WHERE "
    "p.tenant_id = o.tenant_id AND p.reference_type = 'opening_balance' AND "
    "p.reference_id = o.id), 0) AS paid_paise, "
    "o.party_type, o.party_id, o.as_of_date, "
    "CASE o.party_type WHEN 'customer' THEN (SELECT name FROM customers c WHERE c.tenant_id = "
    "o.tenant_id AND c.id = o.party_id) ELSE (SELECT name FROM suppliers s WHERE s.tenant_id = "
    "o.tenant_id AND s.id = o.party_id) END AS party_name FROM party_opening_balances o "
    "WHERE o.tenant_id = ? AND ((o.party_type = 'customer' AND o.balance_paise > 0) OR "
    "(o.party_type = 'supplier' AND o.balance_paise < 0))";

// Anything other than "sale" or "purchase" maps to the opening balance, so callers must check the
// type first, as recordPayment does. Every select binds the tenant first and the id second.
const Document &documentOf(const std::string &referenceType) {
    // A sale's credited amount combines credit notes and applied advance, so recordPayment's due
    // is the total less paid, credit notes and advance.
    static const Document sale{
        "Sale",
        "SELECT id, invoice_number AS number, total_paise, amount_paid_paise AS paid_paise, "
        "credited_paise + advance_paise AS credited_paise FROM sales "
        "WHERE tenant_id = ? AND id = ?",
        "UPDATE sales SET amount_paid_paise = ?, payment_status = ? "
        "WHERE tenant_id = ? AND id = ?"};
    // Purchases carry no credit notes here, so only the applied advance reduces what is due.
    static const Document purchase{
        "Purchase",
        "SELECT id, purchase_number AS number, total_amount_paise AS total_paise, "
        "amount_paid_paise AS paid_paise, advance_paise AS credited_paise FROM purchases "
        "WHERE tenant_id = ? AND id = ?",
        "UPDATE purchases SET amount_paid_paise = ?, payment_status = ? "
        "WHERE tenant_id = ? AND id = ?"};
    // Kept in a static string so the raw pointer that `opening.select` takes from c_str() stays
    // valid for as long as the program runs.
    static const std::string openingSelect = std::string(kOpeningSelect) + " AND o.id = ?";
    static const Document opening{"Opening balance", openingSelect.c_str(), nullptr};
    return referenceType == "sale" ? sale : referenceType == "purchase" ? purchase : opening;
}

/// Age ranges in days. The client shows the summary's entries in the order received; these keys
/// also sort in this order, which is the order the JSON object writes them in.
struct Bucket {
    const char *key;
    std::int64_t upTo; // inclusive
};
// bucketOf takes the first entry whose bound covers the age, so the bounds must rise in this
// order.
constexpr std::array<Bucket, 4> kBuckets{{
    {"0-30", 30},
    {"31-60", 60},
    {"61-90", 90},
    {"90+", INT64_MAX},
}};

// An age of 30 gives "0-30", 31 gives "31-60" and 91 gives "90+". The last bound is INT64_MAX, so
// the loop returns for every age and the final return is not reached.
const char *bucketOf(std::int64_t ageDays) {
    for (const auto &b : kBuckets)
        if (ageDays <= b.upTo)
            return b.key;
    return kBuckets.back().key;
}

// One listing's query and the JSON keys that differ between receivables and payables. The select
// binds only the tenant. It must yield id, number, extra, party_id, party_name, doc_date,
// total_paise, paid_paise, credited_paise, advance_paise and payment_status.
struct Outstanding {
    const char *select;
    const char *idKey;
    const char *numberKey;
    const char *partyKey;
    const char *paidKey;
    const char *dateKey;
};

// Returns the rows still owed, the aging totals per bucket and the grand total. receivable selects
// customers and sales rather than suppliers and purchases, and it also sets key names and status
// wording.
nlohmann::json outstanding(Db &db, std::int64_t tenantId, businessday::Day today,
                           const Outstanding &o, bool receivable) {
    nlohmann::json rows = nlohmann::json::array();
    nlohmann::json aging = nlohmann::json::object();
    // Every bucket starts at zero, so all four keys appear even when nothing falls in them.
    for (const auto &b : kBuckets)
        aging[b.key] = 0.0;
    // The grand total is summed in whole paise and converted once at the end.
    long long sum = 0;
    const auto add = [&](nlohmann::json row, const std::string &date, long long due) {
        // Age is the number of days from the document date to today, floored at 0 for dates after
        // today. A date that does not parse counts as age 0.
        const auto day = businessday::parse(date);
        const std::int64_t age =
            day ? std::max<std::int64_t>(businessday::daysBetween(*day, today), 0) : 0;
        row[o.dateKey] = date;
        row["balance_due"] = rupeesOf(due);
        row["age_days"] = age;
        rows.push_back(std::move(row));
        auto &bucket = aging[bucketOf(age)];
        // The bucket holds rupees. It goes back to paise with paiseOf, the due is added, and the
        // sum is converted again, so each addition is made on whole paise rather than on doubles.
        bucket = rupeesOf(paiseOf(bucket.get<double>()) + due);
        sum += due;
    };
    // A party's opening balance still owed comes first: it is the oldest due there is.
    for (const auto &r : db.query(std::string(kOpeningSelect) + " AND o.party_type = ? ORDER BY "
                                                                "o.as_of_date, o.id",
                                  {tenantId, std::string(receivable ? "customer" : "supplier")})) {
        // Opening balances have no credit, so their due is simply the total less the payments
        // summed by the query.
        const long long total = r.integer("total_paise");
        const long long paid = r.integer("paid_paise");
        if (total - paid <= 0)
            continue;
        // The "opening-" prefix keeps this row's id from clashing with a document id in the same
        // list. reference_id keeps the bare id, which is what a payment against it must send.
        nlohmann::json row{
            {o.idKey, "opening-" + idText(r.integer("id"))},
            {o.numberKey, "Opening balance"},
            {"reference_type", "opening_balance"},
            {"reference_id", idText(r.integer("id"))},
            {"total_amount", rupeesOf(total)},
            {o.paidKey, rupeesOf(paid)},
            {"payment_status", paid > 0     ? "partial"
                               : receivable ? "unpaid"
                                            : "pending"},
            {receivable ? "customer_id" : "supplier_id", idText(r.integer("party_id"))},
        };
        if (const auto party = r.optText("party_name"); party && !party->empty())
            row[o.partyKey] = *party;
        add(std::move(row), r.text("as_of_date"), total - paid);
    }
    // The query leaves out only rows whose status is 'paid'. The due check below still drops rows
    // that credits or advances have fully covered.
    for (const auto &r : db.query(o.select, {tenantId})) {
        const long long total = r.integer("total_paise");
        const long long paid = r.integer("paid_paise");
        // For example, total 10000, paid 3000, credit notes 2000 and advance 5000 give a due of 0,
        // and the row is skipped whatever its stored status.
        const long long due =
            total - paid - r.integer("credited_paise") - r.integer("advance_paise");
        if (due <= 0)
            continue;
        nlohmann::json row{
            {o.idKey, idText(r.integer("id"))},
            {o.numberKey, r.text("number")},
            {"reference_type", receivable ? "sale" : "purchase"},
            {"reference_id", idText(r.integer("id"))},
            {"total_amount", rupeesOf(total)},
            {o.paidKey, rupeesOf(paid)},
            {"payment_status", r.text("payment_status")},
        };
        // Only sales have credit notes. The payables query selects 0 for them.
        if (receivable)
            row["credit_notes"] = rupeesOf(r.integer("credited_paise"));
        if (r.integer("advance_paise") > 0)
            row["advance_applied"] = rupeesOf(r.integer("advance_paise"));
        if (const auto party = r.optText("party_name"); party && !party->empty())
            row[o.partyKey] = *party;
        // A document with no party gets no id key at all, rather than a null.
        if (!r.isNull("party_id"))
            row[receivable ? "customer_id" : "supplier_id"] = idText(r.integer("party_id"));
        // extra is the sale's invoice_number or the purchase's supplier_invoice_number, and keeps
        // that name in the reply.
        if (const auto extra = r.optText("extra"); extra && !extra->empty())
            row[receivable ? "invoice_number" : "supplier_invoice_number"] = *extra;
        add(std::move(row), r.text("doc_date"), due);
    }
    return {{"success", true},
            {"data", std::move(rows)},
            {"aging", std::move(aging)},
            {"total_outstanding", rupeesOf(sum)}};
}

} // namespace

namespace payments {

bool isPaymentMode(std::string_view mode) {
    for (const auto m : kModes)
        if (m == mode)
            return true;
    return false;
}

// Every failure throws badRequest with a message naming the field. An empty paymentDate is left
// for recordPayment to fill in with today.
NewPayment readPayment(const nlohmann::json &body) {
    NewPayment p;
    const auto type = body.find("reference_type");
    if (type == body.end() || !type->is_string() ||
        (*type != "sale" && *type != "purchase" && *type != "opening_balance"))
        throw HttpError::badRequest("reference_type must be sale, purchase or opening_balance");
    p.referenceType = type->get<std::string>();

    const auto id = body.find("reference_id");
    // A missing key and a value idFrom rejects get the same error.
    const auto referenceId = id == body.end() ? std::nullopt : idFrom(*id);
    if (!referenceId)
        throw HttpError::badRequest("reference_id must be the id of a " +
                                    (p.referenceType == "opening_balance"
                                         ? std::string("party's "
                                                       "opening balance")
                                         : p.referenceType));
    p.referenceId = *referenceId;

    const auto amount = body.find("amount");
    // A missing amount becomes 0, so it fails the check below with the same message as a zero
    // amount.
    p.amountPaise = amount == body.end() ? 0 : paiseFrom(*amount, "Amount");
    if (p.amountPaise <= 0)
        throw HttpError::badRequest("Amount must be greater than 0");

    const auto mode = body.find("payment_mode");
    if (mode == body.end() || !mode->is_string() ||
        !isPaymentMode(mode->get_ref<const std::string &>()))
        throw HttpError::badRequest(
            "payment_mode must be one of cash, upi, card, bank_transfer, cheque, other");
    p.mode = mode->get<std::string>();

    p.referenceNumber = optionalText(body, "reference_number", 100);
    p.notes = optionalText(body, "notes", 1000);
    // The date may be at most 10 characters and must parse as a business day. A blank date counts
    // as absent.
    if (const auto date = optionalText(body, "payment_date", 10)) {
        if (!businessday::parse(*date))
            throw HttpError::badRequest("payment_date must be a date written YYYY-MM-DD");
        p.paymentDate = *date;
    }
    return p;
}

nlohmann::json recordPayment(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                             const NewPayment &payment) {
    // The type is checked again because documentOf would treat any unknown type as an opening
    // balance.
    if (payment.referenceType != "sale" && payment.referenceType != "purchase" &&
        payment.referenceType != "opening_balance")
        throw HttpError::badRequest("reference_type must be sale, purchase or opening_balance");
    const Document &doc = documentOf(payment.referenceType);
    // The read of the balance, the checks, the insert, the update and the posting all run within
    // this one transaction call.
    return db.transaction([&] {
        const auto row = db.queryOne(doc.select, {tenantId, payment.referenceId});
        if (!row)
            throw HttpError::badRequest(std::string(doc.kind) +
                                            " not found: " + idText(payment.referenceId),
                                        "REFERENCE_NOT_FOUND");
        const std::string number = row->text("number");
        const long long total = row->integer("total_paise");
        const long long paid = row->integer("paid_paise");
        const long long credited = row->integer("credited_paise");
        // For example, total 11800, paid 5000 and credited 1800 give a due of 5000. An amount of
        // 6000 fails with AMOUNT_EXCEEDS_BALANCE, while 5000 is accepted and leaves a balance of 0
        // and status "paid".
        const long long due = total - paid - credited;
        const long long amount = payment.amountPaise;
        if (due <= 0)
            throw HttpError::badRequest(
                std::string(doc.kind) + " " + number + " is already fully paid", "ALREADY_PAID");
        if (amount > due)
            throw HttpError::badRequest("Amount " + moneyText(rupeesOf(amount)) +
                                            " is more than the balance due of " +
                                            moneyText(rupeesOf(due)) + " on " + number,
                                        "AMOUNT_EXCEEDS_BALANCE");

        const std::string now = isoNow();
        const std::string date = payment.paymentDate.empty()
                                     ? businessday::text(businessday::today())
                                     : payment.paymentDate;
        // Turns an absent optional text into a NULL parameter.
        const auto text = [](const std::optional<std::string> &t) {
            return t ? Value(*t) : Value(nullptr);
        };
        const std::int64_t id = db.insert(
            "INSERT INTO payments (tenant_id, reference_type, reference_id, amount_paise, "
            "payment_mode, reference_number, notes, payment_date, created_by, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenantId, payment.referenceType, payment.referenceId, payment.amountPaise,
             payment.mode, text(payment.referenceNumber), text(payment.notes), date,
             userId ? Value(*userId) : Value(nullptr), now});
        const long long paidNow = paid + amount;
        // Clamped at zero so the reply never shows a negative balance due.
        const long long balance = std::max(total - paidNow - credited, 0LL);
        const std::string status = balance <= 0 ? "paid" : "partial";
        if (doc.update)
            db.execute(doc.update, {std::int64_t{paidNow}, status, tenantId, payment.referenceId});
        // Posting needs the new payment's id, so it can only follow the insert.
        books::postPayment(db, tenantId, id);

        nlohmann::json record{
            {"id", idText(id)},
            {"reference_type", payment.referenceType},
            {"reference_id", idText(payment.referenceId)},
            {"reference_document_number", number},
            {"amount", rupeesOf(payment.amountPaise)},
            {"payment_mode", payment.mode},
            {"payment_date", date},
            {"created_at", now},
            {"payment_status", status},
            {"amount_paid", rupeesOf(paidNow)},
            {"balance_due", rupeesOf(balance)},
        };
        if (payment.referenceNumber)
            record["reference_number"] = *payment.referenceNumber;
        if (payment.notes)
            record["notes"] = *payment.notes;
        return record;
    });
}

// Sales not marked 'paid', keyed for the client as sale_id, sale_number, customer_name,
// amount_paid and sale_date.
nlohmann::json receivables(Db &db, std::int64_t tenantId, businessday::Day today) {
    static const Outstanding o{
        "SELECT id, sale_number AS number, invoice_number AS extra, customer_id AS party_id, "
        "customer_name AS party_name, sale_date AS doc_date, total_paise, "
        "amount_paid_paise AS paid_paise, "
        "credited_paise, advance_paise, payment_status FROM sales WHERE tenant_id = ? AND "
        "payment_status != "
        "'paid' "
        "ORDER BY sale_date, id",
        "sale_id",
        "sale_number",
        "customer_name",
        "amount_paid",
        "sale_date"};
    return outstanding(db, tenantId, today, o, true);
}

// Purchases use paid_amount as their paid key, unlike receivables' amount_paid, and select 0 for
// credit notes because they have none.
nlohmann::json payables(Db &db, std::int64_t tenantId, businessday::Day today) {
    static const Outstanding o{
        "SELECT id, purchase_number AS number, supplier_invoice_number AS extra, "
        "supplier_id AS party_id, supplier_name AS party_name, purchase_date AS doc_date, "
        "total_amount_paise AS total_paise, amount_paid_paise AS paid_paise, 0 AS credited_paise, "
        "advance_paise, "
        "payment_status "
        "FROM purchases "
        "WHERE tenant_id = ? AND payment_status != 'paid' ORDER BY purchase_date, id",
        "purchase_id",
        "purchase_number",
        "supplier_name",
        "paid_amount",
        "purchase_date"};
    return outstanding(db, tenantId, today, o, false);
}

} // namespace payments

void registerPaymentRoutes(Router &router) {
    // Recording a payment is part of selling for receivables and payables alike.
    router.post("/api/v1/payments", Access::needs("sales:create"), [](Call &call) {
        const payments::NewPayment payment = payments::readPayment(call.body());
        nlohmann::json record =
            payments::recordPayment(call.db, call.tenantId(), call.session().userId, payment);
        call.reply(
            {{"success", true}, {"message", "Payment recorded"}, {"data", std::move(record)}}, 201);
    });
    // Both listings take today's business day on each request, so ages advance day by day.
    router.get("/api/v1/payments/receivables", Access::needs("reports:view"), [](Call &call) {
        call.reply(payments::receivables(call.db, call.tenantId(), businessday::today()));
    });
    router.get("/api/v1/payments/payables", Access::needs("reports:view"), [](Call &call) {
        call.reply(payments::payables(call.db, call.tenantId(), businessday::today()));
    });
}

} // namespace devserver
