/*
 * Serves the HTTP routes for suppliers (list, create, update) and purchases (record, list by date
 * range, fetch one). Request bodies are checked field by field into purchases::NewSupplier or
 * NewPurchase, and every malformed field ends in HttpError 400 before the database is touched.
 * Rows are turned back into JSON by supplierOf and purchaseRecord, with ids as text and money in
 * rupees. Recording a purchase goes through idempotency::answerOnce, then
 * purchases::recordPurchase, then updates each product's cost price, and finally reloads the
 * purchase for the 201 reply.
 */
#include "devserver/routes/Purchases.h"

#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/gst/Gstin.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Idempotency.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <array>
#include <cmath>
#include <string_view>
#include <variant>

namespace devserver {

namespace {

// Page size when the query gives none; query::page holds requests to kMaxLimit.
constexpr std::int64_t kDefaultLimit = 50;
constexpr std::int64_t kMaxLimit = 500;
// The error messages spell out 500, so they must change with this value.
constexpr std::size_t kMaxText = 500;
// numberField rejects any quantity or amount whose magnitude exceeds these.
constexpr double kMaxQuantity = 1e9;
constexpr double kMaxAmount = 1e12;

// Shared by the supplier list and single reads; address_state is stored but not returned.
constexpr std::string_view kSupplierColumns =
    "id, name, gstin, contact_name, contact_phone, contact_email, address, is_active, "
    "created_at, updated_at";

/// The optional texts of a supplier, as the wire names them (and the table's columns).
constexpr std::array<std::string_view, 5> kSupplierTexts{"gstin", "contact_name", "contact_phone",
                                                         "contact_email", "address"};

// Strips spaces, tabs, CR and LF from both ends; text made only of these gives an empty string,
// e.g. "  ab \n" gives "ab".
std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Optional fields the supplier has none of are left out of the record.
nlohmann::json supplierOf(const Row &row) {
    // Ids go out as text and is_active as a boolean from its stored integer.
    nlohmann::json record{{"id", idText(row.integer("id"))},
                          {"name", row.text("name")},
                          {"is_active", row.integer("is_active") != 0},
                          {"created_at", row.text("created_at")},
                          {"updated_at", row.text("updated_at")}};
    for (const auto field : kSupplierTexts)
        if (const auto value = row.optText(field); value && !value->empty())
            record[std::string(field)] = *value;
    return record;
}

// Returns nothing when the id belongs to another tenant or no supplier; the SQL is built once and
// reused.
std::optional<nlohmann::json> supplierRecord(Db &db, std::int64_t tenantId, std::int64_t id) {
    static const std::string sql = "SELECT " + std::string(kSupplierColumns) +
                                   " FROM suppliers WHERE tenant_id = ? AND id = ?";
    const auto row = db.queryOne(sql, {tenantId, id});
    if (!row)
        return std::nullopt;
    return supplierOf(*row);
}

/// An optional text of a body: absent (not `present`), cleared (null, empty or blank: a null
/// `value`) or a text. HttpError 400 for anything else.
struct TextField {
    // False when the key was not in the body, which callers take as "leave unchanged".
    bool present = false;
    // NULL to clear the field, or the text as sent, untrimmed.
    Value value = nullptr;
};

// The length limit applies to the raw text, before trimming, while blankness is judged after
// trimming.
TextField textField(const nlohmann::json &body, std::string_view key) {
    const auto it = body.find(std::string(key));
    if (it == body.end())
        return {};
    if (it->is_null())
        return {true, nullptr};
    if (!it->is_string())
        throw HttpError::badRequest(std::string(key) + " must be a text");
    const std::string &text = it->get_ref<const std::string &>();
    if (text.size() > kMaxText)
        throw HttpError::badRequest(std::string(key) + " must be at most 500 characters");
    if (trimmed(text).empty())
        return {true, nullptr};
    return {true, text};
}

/// A supplier's GSTIN as it is kept (upper case, no spaces), or HttpError 400 saying what is
/// wrong with it.
TextField gstinField(const nlohmann::json &body) {
    // Only an actual text is normalised and checked; absent, null or blank values pass through as
    // they are.
    TextField field = textField(body, "gstin");
    if (const auto *text = std::get_if<std::string>(&field.value)) {
        const std::string normal = gst::normalisedGstin(*text);
        if (const auto problem = gst::gstinProblem(normal))
            throw HttpError::badRequest("GSTIN " + trimmed(*text) + ": " + *problem,
                                        "INVALID_GSTIN");
        field.value = normal;
    }
    return field;
}

// For an update, an absent name returns empty text, meaning keep the current name; a name that is
// present but not text or blank is a 400 even then.
std::string supplierName(const nlohmann::json &body, bool required) {
    const auto it = body.find("name");
    if (it == body.end() && !required)
        return {};
    if (it == body.end() || !it->is_string() || trimmed(it->get<std::string>()).empty())
        throw HttpError::badRequest("Supplier name is required");
    const std::string name = trimmed(it->get<std::string>());
    // The limit is checked on the trimmed name, unlike textField.
    if (name.size() > kMaxText)
        throw HttpError::badRequest("name must be at most 500 characters");
    return name;
}

// Wraps the path text as a JSON string so idFrom applies its rules for ids sent as text.
std::optional<std::int64_t> parseId(const std::string &text) {
    return idFrom(nlohmann::json(text));
}

// Runs one extra query for the purchase's items, in insertion order, so a listed page costs one
// query per purchase.
nlohmann::json purchaseRecord(Db &db, std::int64_t tenantId, const Row &p) {
    const auto money = [&](std::string_view column) {
        return rupeesJson(p, column);
    };
    const auto textOrNull = [&](std::string_view column) {
        const auto text = p.optText(column);
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    nlohmann::json items = nlohmann::json::array();
    for (const Row &i : db.query(
             "SELECT id, product_id, product_name, product_sku, quantity, unit_price_paise, "
             "gst_rate, subtotal_paise, gst_amount_paise, total_paise, stock_before, stock_after, "
             "ledger_id, batch_number "
             "FROM purchase_items WHERE tenant_id = ? AND purchase_id = ? ORDER BY id",
             {tenantId, p.integer("id")})) {
        // stock_before and stock_after are NULL for opening lines that found no opening movement.
        const auto maybe = [&](std::string_view column) {
            return i.isNull(column) ? nlohmann::json(nullptr) : nlohmann::json(i.real(column));
        };
        items.push_back({
            {"id", idText(i.integer("id"))},
            {"product_id", i.isNull("product_id")
                               ? nlohmann::json(nullptr)
                               : nlohmann::json(idText(i.integer("product_id")))},
            {"product_name", i.text("product_name")},
            {"product_sku", i.optText("product_sku") ? nlohmann::json(i.text("product_sku"))
                                                     : nlohmann::json(nullptr)},
            {"quantity", i.real("quantity")},
            {"unit_price", rupeesJson(i, "unit_price_paise")},
            {"gst_rate", i.real("gst_rate")},
            {"subtotal", rupeesJson(i, "subtotal_paise")},
            {"gst_amount", rupeesJson(i, "gst_amount_paise")},
            {"total", rupeesJson(i, "total_paise")},
            {"stock_before", maybe("stock_before")},
            {"stock_after", maybe("stock_after")},
            {"ledger_id", i.optText("ledger_id") ? nlohmann::json(i.text("ledger_id"))
                                                 : nlohmann::json(nullptr)},
            {"batch_number", i.optText("batch_number") ? nlohmann::json(i.text("batch_number"))
                                                       : nlohmann::json(nullptr)},
        });
    }
    // advance_applied comes straight from the integer paise column through rupeesOf, unlike the
    // other amounts.
    return {
        {"id", idText(p.integer("id"))},
        {"purchase_number", p.text("purchase_number")},
        {"purchase_date", p.text("purchase_date")},
        {"supplier_id", p.isNull("supplier_id") ? nlohmann::json(nullptr)
                                                : nlohmann::json(idText(p.integer("supplier_id")))},
        {"supplier_name", textOrNull("supplier_name")},
        {"supplier_invoice_number", textOrNull("supplier_invoice_number")},
        {"subtotal", money("subtotal_paise")},
        {"tax_amount", money("tax_amount_paise")},
        {"discount_amount", money("discount_amount_paise")},
        {"total_amount", money("total_amount_paise")},
        {"status", p.text("status")},
        {"payment_status", p.text("payment_status")},
        {"amount_paid", money("amount_paid_paise")},
        {"advance_applied", rupeesOf(p.integer("advance_paise"))},
        {"is_opening_balance", p.integer("is_opening_balance") != 0},
        {"warehouse_id", p.isNull("warehouse_id")
                             ? nlohmann::json(nullptr)
                             : nlohmann::json(idText(p.integer("warehouse_id")))},
        {"notes", textOrNull("notes")},
        {"created_at", p.text("created_at")},
        {"items", std::move(items)},
    };
}

constexpr std::string_view kPurchaseColumns =
    "id, purchase_number, purchase_date, supplier_id, supplier_name, supplier_invoice_number, "
    "subtotal_paise, tax_amount_paise, discount_amount_paise, total_amount_paise, status, "
    "payment_status, amount_paid_paise, "
    "is_opening_balance, notes, created_at, warehouse_id, advance_paise";

// Returns nothing for an unknown id or another tenant's purchase.
std::optional<nlohmann::json> findPurchase(Db &db, std::int64_t tenantId, std::int64_t id) {
    static const std::string sql = "SELECT " + std::string(kPurchaseColumns) +
                                   " FROM purchases WHERE tenant_id = ? AND id = ?";
    const auto row = db.queryOne(sql, {tenantId, id});
    if (!row)
        return std::nullopt;
    return purchaseRecord(db, tenantId, *row);
}

// A missing key, a value numberFrom cannot read, NaN, infinity or a magnitude over max all give
// the same 400; negatives pass here and the callers check the sign.
double numberField(const nlohmann::json &object, const char *key, const std::string &what,
                   double max) {
    const auto it = object.find(key);
    const auto value = it == object.end() ? std::nullopt : numberFrom(*it);
    if (!value || !std::isfinite(*value) || std::abs(*value) > max)
        throw HttpError::badRequest(what + " must be a number");
    return *value;
}

// Absent, null and blank values all give no text; a text is returned untrimmed.
std::optional<std::string> optionalText(const nlohmann::json &body, std::string_view key) {
    const TextField field = textField(body, key);
    if (const auto *text = std::get_if<std::string>(&field.value))
        return *text;
    return std::nullopt;
}

// A non-null supplier_id takes precedence and supplier_name is then ignored; without one, a
// non-blank supplier_name is required and stored trimmed.
purchases::NewPurchase readPurchase(const nlohmann::json &body) {
    purchases::NewPurchase p;
    if (const auto id = body.find("supplier_id"); id != body.end() && !id->is_null()) {
        p.supplierId = idFrom(*id);
        if (!p.supplierId)
            throw HttpError::badRequest("supplier_id must be a supplier id");
    } else {
        const auto name = optionalText(body, "supplier_name");
        if (!name)
            throw HttpError::badRequest("A supplier is required: supplier_id or supplier_name");
        p.supplierName = trimmed(*name);
    }
    p.supplierInvoiceNumber = optionalText(body, "supplier_invoice_number");
    p.notes = optionalText(body, "notes");

    const auto items = body.find("items");
    if (items == body.end() || !items->is_array() || items->empty())
        throw HttpError::badRequest("A purchase needs at least one item");
    std::size_t n = 0;
    for (const auto &item : *items) {
        // Names the item by position in messages, e.g. "items[2].quantity must be a number".
        const std::string what = "items[" + std::to_string(n++) + "]";
        if (!item.is_object())
            throw HttpError::badRequest(what + " must be an object");
        purchases::Line line;
        const auto product = item.find("product_id");
        const auto productId = product == item.end() ? std::nullopt : idFrom(*product);
        if (!productId)
            throw HttpError::badRequest(what + ".product_id must be a product id");
        line.productId = *productId;
        line.quantity = numberField(item, "quantity", what + ".quantity", kMaxQuantity);
        line.unitPrice = numberField(item, "unit_price", what + ".unit_price", kMaxAmount);
        // An absent gst_rate means 0; numberField limits its magnitude to 100 and recordPurchase
        // rejects negatives.
        line.gstRate = item.contains("gst_rate")
                           ? numberField(item, "gst_rate", what + ".gst_rate", 100)
                           : 0.0;
        // Dates and MRP are read only for lines with a batch number; on other lines they are
        // ignored.
        if (const auto batch = optionalText(item, "batch_number")) {
            line.batchNumber = trimmed(*batch);
            if (line.batchNumber->size() > 100)
                throw HttpError::badRequest(what + ".batch_number must be at most 100 characters");
            for (const char *key : {"manufacturing_date", "expiry_date"})
                if (const auto date = optionalText(item, key)) {
                    // A date is only checked to parse; the text is stored as sent.
                    if (!businessday::parse(*date))
                        throw HttpError::badRequest(what + "." + key +
                                                    " must be a date written YYYY-MM-DD");
                    (std::string_view(key) == "expiry_date" ? line.expiryDate
                                                            : line.manufacturingDate) = *date;
                }
            if (item.contains("mrp") && !item["mrp"].is_null()) {
                line.mrp = numberField(item, "mrp", what + ".mrp", kMaxAmount);
                if (*line.mrp < 0)
                    throw HttpError::badRequest(what + ".mrp must not be negative");
            }
        }
        p.items.push_back(line);
    }
    // When discount_amount is absent or null, NewPurchase's own default stands.
    if (const auto discount = body.find("discount_amount");
        discount != body.end() && !discount->is_null()) {
        p.discount = numberField(body, "discount_amount", "discount_amount", kMaxAmount);
        if (p.discount < 0)
            throw HttpError::badRequest("discount_amount must not be negative");
    }
    // Only the exact texts "paid" and "pending" are accepted; when the key is absent, the default
    // stands.
    if (const auto status = body.find("payment_status"); status != body.end()) {
        if (*status == "paid")
            p.paid = true;
        else if (*status == "pending")
            p.paid = false;
        else
            throw HttpError::badRequest("payment_status must be paid or pending");
    }
    if (const auto w = body.find("warehouse_id"); w != body.end() && !w->is_null()) {
        p.warehouseId = idFrom(*w);
        if (!p.warehouseId)
            throw HttpError::badRequest("warehouse_id must be a warehouse id");
    }
    if (const auto mode = body.find("payment_mode"); mode != body.end() && !mode->is_null()) {
        if (!mode->is_string() || !payments::isPaymentMode(mode->get_ref<const std::string &>()))
            throw HttpError::badRequest(
                "payment_mode must be one of cash, upi, card, bank_transfer, cheque, other");
        p.paymentMode = mode->get<std::string>();
    }
    return p;
}

// The idempotency key is stored on the purchase itself.
idempotency::Answer applyPurchase(Call &call, const nlohmann::json &body, const std::string &key) {
    purchases::NewPurchase purchase = readPurchase(body);
    purchase.idempotencyKey = key;
    const std::int64_t tenantId = call.tenantId();
    const std::int64_t id =
        purchases::recordPurchase(call.db, tenantId, call.session().userId, purchase);
    // What the shop last paid is what the goods on its shelf cost it now.
    for (const purchases::Line &line : purchase.items)
        call.db.execute("UPDATE products SET cost_price_paise = ? WHERE tenant_id = ? AND id = ?",
                        {std::int64_t{paiseOf(line.unitPrice)}, tenantId, line.productId});
    // The purchase was just written, so the reload is taken to find it.
    return {201,
            {{"success", true},
             {"message", "Purchase recorded"},
             {"data", *findPurchase(call.db, tenantId, id)}}};
}

// Any one of the permissions suffices; with none the caller gets 403.
void requireAny(const Call &call, std::initializer_list<std::string_view> permissions) {
    for (const auto permission : permissions)
        if (call.session().can(permission))
            return;
    throw HttpError::forbidden("You do not have permission to perform this action");
}

} // namespace

void registerPurchaseRoutes(Router &router) {
    // The suppliers screen manages them; the purchase form chooses from them, so a role that may
    // record purchases may read the list too.
    router.get("/api/v1/suppliers", Access::signedIn(), [](Call &call) {
        // Lists active and inactive suppliers alike, by name ignoring case, with id breaking ties.
        requireAny(call, {"suppliers:manage", "purchases:create"});
        static const std::string sql = "SELECT " + std::string(kSupplierColumns) +
                                       " FROM suppliers WHERE tenant_id = ? "
                                       "ORDER BY name COLLATE NOCASE, id";
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row : call.db.query(sql, {call.tenantId()}))
            list.push_back(supplierOf(row));
        call.ok(list);
    });

    // The purchase form's quick-add creates a supplier too.
    router.post("/api/v1/suppliers", Access::signedIn(), [](Call &call) {
        requireAny(call, {"suppliers:manage", "purchases:create"});
        // A null or blank GSTIN leaves the supplier without one.
        const nlohmann::json body = call.body();
        purchases::NewSupplier s;
        s.name = supplierName(body, true);
        const TextField gstin = gstinField(body);
        if (const auto *text = std::get_if<std::string>(&gstin.value))
            s.gstin = *text;
        s.contactName = optionalText(body, "contact_name");
        s.contactPhone = optionalText(body, "contact_phone");
        s.contactEmail = optionalText(body, "contact_email");
        s.address = optionalText(body, "address");
        const std::int64_t id = purchases::createSupplier(call.db, call.tenantId(), s);
        call.ok(*supplierRecord(call.db, call.tenantId(), id), 201);
    });

    // Fields left out stay as they are; a field sent as null or empty text is cleared.
    router.put(R"(/api/v1/suppliers/([^/]+))", Access::needs("suppliers:manage"), [](Call &call) {
        // An unreadable or unknown id gives 404 before the body is read.
        const auto id = parseId(call.pathParam(1));
        const std::int64_t tenantId = call.tenantId();
        if (!id || !supplierRecord(call.db, tenantId, *id))
            throw HttpError::notFound("Supplier not found", "SUPPLIER_NOT_FOUND");
        const nlohmann::json body = call.body();
        const std::string name = supplierName(body, false);
        std::vector<TextField> fields;
        // Built in kSupplierTexts order, so fields[i] matches kSupplierTexts[i] in the loop below.
        for (const auto field : kSupplierTexts)
            fields.push_back(field == "gstin" ? gstinField(body) : textField(body, field));
        // is_active changes only when sent as a boolean; null or absent leaves it.
        std::optional<bool> active;
        if (const auto it = body.find("is_active"); it != body.end() && !it->is_null()) {
            if (!it->is_boolean())
                throw HttpError::badRequest("is_active must be true or false");
            active = it->get<bool>();
        }
        // All validation has already run, so a bad field throws before any update; updated_at is
        // set even when the body changes nothing.
        call.db.transaction([&] {
            const std::string now = isoNow();
            if (!name.empty())
                call.db.execute("UPDATE suppliers SET name = ? WHERE tenant_id = ? AND id = ?",
                                {name, tenantId, *id});
            // The column names come from kSupplierTexts, never from the request.
            for (std::size_t i = 0; i < kSupplierTexts.size(); ++i)
                if (fields[i].present)
                    call.db.execute("UPDATE suppliers SET " + std::string(kSupplierTexts[i]) +
                                        " = ? WHERE tenant_id = ? AND id = ?",
                                    {fields[i].value, tenantId, *id});
            if (active)
                call.db.execute("UPDATE suppliers SET is_active = ? WHERE tenant_id = ? AND id = ?",
                                {std::int64_t{*active}, tenantId, *id});
            call.db.execute("UPDATE suppliers SET updated_at = ? WHERE tenant_id = ? AND id = ?",
                            {now, tenantId, *id});
        });
        call.ok(*supplierRecord(call.db, tenantId, *id));
    });

    router.post("/api/v1/purchases", Access::needs("purchases:create"), [](Call &call) {
        const nlohmann::json body = call.body();
        // answerOnce calls applyPurchase with the request's idempotency key.
        idempotency::answerOnce(
            call, body, [&](const std::string &key) { return applyPurchase(call, body, key); });
    });

    // The purchases of a range of days, both ends included, newest first; the total counts the
    // whole range.
    router.get("/api/v1/purchases", Access::needs("purchases:view"), [](Call &call) {
        // Both ends of the period are inclusive through BETWEEN on the date text.
        const businessday::Period period = query::period(call);
        const query::Page page = query::page(call, kDefaultLimit, kMaxLimit);
        // Counted over the whole period, independent of the page.
        const std::int64_t total =
            call.db
                .queryOne("SELECT COUNT(*) AS n FROM purchases WHERE tenant_id = ? AND "
                          "purchase_date BETWEEN ? AND ?",
                          {call.tenantId(), period.fromText(), period.toText()})
                ->integer("n");
        // created_at and then id break ties between purchases of the same day.
        static const std::string sql =
            "SELECT " + std::string(kPurchaseColumns) +
            " FROM purchases WHERE tenant_id = ? AND purchase_date BETWEEN ? AND ? "
            "ORDER BY purchase_date DESC, created_at DESC, id DESC LIMIT ? OFFSET ?";
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row : call.db.query(sql, {call.tenantId(), period.fromText(),
                                                  period.toText(), page.limit, page.offset}))
            list.push_back(purchaseRecord(call.db, call.tenantId(), row));
        call.reply({{"success", true},
                    {"data", std::move(list)},
                    {"pagination", query::pagination(page, total)}});
    });

    router.get(R"(/api/v1/purchases/([^/]+))", Access::needs("purchases:view"), [](Call &call) {
        const auto id = parseId(call.pathParam(1));
        // An id that does not parse gives the same 404 as an unknown one.
        const auto record = id ? findPurchase(call.db, call.tenantId(), *id) : std::nullopt;
        if (!record)
            throw HttpError::notFound("Purchase not found", "PURCHASE_NOT_FOUND");
        call.ok(*record);
    });
}

} // namespace devserver
