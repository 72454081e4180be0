#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Returns.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Sales.h"

namespace devserver {

namespace {

constexpr std::int64_t kDefaultLimit = 50;
constexpr std::int64_t kMaxLimit = 500;

std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

/// A sale found by its invoice number, for taking goods back: the bill, its invoice and its
/// lines with what each may still return.
nlohmann::json lookupAnswer(Db &db, std::int64_t tenantId, std::int64_t saleId) {
    nlohmann::json record = *sales::saleRecord(db, tenantId, saleId);
    const auto returned = returns::returnedQuantities(db, tenantId, saleId);
    nlohmann::json items = nlohmann::json::array();
    for (nlohmann::json item : record["items"]) {
        const auto line = returned.find(std::stoll(item["id"].get<std::string>()));
        const double back = line == returned.end() ? 0.0 : line->second;
        item["returned_qty"] = back;
        item["returnable_qty"] = std::max(roundQty(item["quantity"].get<double>() - back), 0.0);
        items.push_back(std::move(item));
    }

    // The day of the bill stays on the invoice; the sale carries the moment it was made.
    nlohmann::json sale{
        {"id", record["id"]},
        {"sale_number", record["sale_number"]},
        {"invoice_number", record["invoice_number"]},
        {"sale_date", record["created_at"]},
        {"created_at", record["created_at"]},
        {"gst_type", record["gst_type"]},
        {"subtotal", record["subtotal"]},
        {"gst_total", record["gst_total"]},
        {"discount", record["discount"]},
        {"total_amount", record["total"]},
        {"payment_method", record["payment_method"]},
        {"payment_status", record["payment_status"]},
        {"amount_paid", record["amount_paid"]},
    };
    for (const char *key : {"customer_name", "customer_phone", "customer_gstin"})
        if (record.contains(key))
            sale[key] = record[key];
    if (record.contains("customer") && record["customer"].contains("id"))
        sale["customer_id"] = record["customer"]["id"];
    return {
        {"sale", std::move(sale)},
        {"invoice",
         {{"invoice_number", record["invoice_number"]}, {"invoice_date", record["sale_date"]}}},
        {"items", std::move(items)},
    };
}

} // namespace

void registerSaleHistoryRoutes(Router &router) {
    // The sales of a range of business days, both ends included, newest first. The total counts
    // the whole range, not only the page.
    router.get("/api/v1/sales", Access::signedIn(), [](Call &call) {
        const businessday::Period period = query::period(call);
        const query::Page page = query::page(call, kDefaultLimit, kMaxLimit);
        const std::vector<Value> range{call.tenantId(), period.fromText(), period.toText()};
        const std::int64_t total =
            call.db
                .queryOne("SELECT COUNT(*) AS n FROM sales WHERE tenant_id = ? AND "
                          "sale_date BETWEEN ? AND ?",
                          range)
                ->integer("n");
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row : call.db.query(
                 "SELECT id FROM sales WHERE tenant_id = ? AND sale_date BETWEEN ? AND ? "
                 "ORDER BY sale_date DESC, created_at DESC, id DESC LIMIT ? OFFSET ?",
                 {call.tenantId(), period.fromText(), period.toText(), page.limit, page.offset}))
            list.push_back(*sales::saleRecord(call.db, call.tenantId(), row.integer("id")));
        call.reply({{"success", true},
                    {"data", std::move(list)},
                    {"pagination", query::pagination(page, total)}});
    });

    // Invoice numbers hold "/" ("SGS/2026-27/0012"): the path is percent-decoded before it is
    // matched, so the number arrives whole whether the client encoded it or not. Letters match
    // without regard to case; an exact match wins.
    router.get(R"(/api/v1/sales/lookup/(.+))", Access::needs("returns:create"), [](Call &call) {
        const std::string invoice = trimmed(call.pathParam(1));
        const auto row = invoice.empty()
                             ? std::nullopt
                             : call.db.queryOne("SELECT id FROM sales WHERE tenant_id = ? AND "
                                                "invoice_number = ? COLLATE NOCASE "
                                                "ORDER BY invoice_number = ? DESC, id DESC LIMIT 1",
                                                {call.tenantId(), invoice, invoice});
        if (!row)
            throw HttpError::notFound("No sale with invoice number " + invoice, "SALE_NOT_FOUND");
        call.ok(lookupAnswer(call.db, call.tenantId(), row->integer("id")));
    });
}

} // namespace devserver
