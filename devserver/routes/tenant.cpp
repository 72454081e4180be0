#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/routes/Routes.h"

namespace devserver {

void registerTenantRoutes(Router &router) {
    // The tenant's account as the back end describes it; the client keeps it whole.
    router.get("/api/tenant/context", Access::signedIn(), [](Call &call) {
        const Session &s = call.session();
        const auto tenant = call.db.queryOne(
            "SELECT t.id, t.name, t.plan, t.status, t.created_at, "
            "(SELECT COUNT(*) FROM users u WHERE u.tenant_id = t.id AND u.is_active = 1) "
            "AS user_count FROM tenants t WHERE t.id = ?",
            {s.tenantId});
        if (!tenant)
            throw HttpError::notFound("Tenant not found");
        call.ok({
            {"tenant_id", idText(tenant->integer("id"))},
            {"tenant_name", tenant->text("name")},
            {"plan", tenant->text("plan")},
            {"status", tenant->text("status")},
            {"created_at", tenant->text("created_at")},
            {"user_count", tenant->integer("user_count")},
            {"user",
             {{"id", idText(s.userId)},
              {"email", s.email},
              {"role", s.role},
              {"permissions", s.permissions}}},
        });
    });

    router.get("/api/v1/tenant/settings", Access::signedIn(),
               [](Call &call) { call.ok(settings::load(call.db, call.tenantId())); });

    router.put("/api/v1/tenant/settings", Access::needs("settings:modify"),
               [](Call &call) { call.ok(settings::save(call.db, call.tenantId(), call.body())); });
}

} // namespace devserver
