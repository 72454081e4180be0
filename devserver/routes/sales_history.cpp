#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Sales.h"

namespace devserver {

namespace {

constexpr std::int64_t kDefaultLimit = 50;
constexpr std::int64_t kMaxLimit = 500;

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
}

} // namespace devserver
