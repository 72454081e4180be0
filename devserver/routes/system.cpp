#include "devserver/Router.h"
#include "devserver/routes/Routes.h"

namespace devserver {

void registerSystemRoutes(Router &router) {
    router.get("/health", Access::open(), [](Call &call) { call.reply({{"status", "ok"}}); });
}

} // namespace devserver
