#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/routes/Routes.h"

namespace devserver {

void registerWhatsappRoutes(Router &router) {
    // Sending a sale's invoice to its customer. The real service hands it to the business's
    // messaging connector; here it only checks that the business could be reached back (a phone
    // in its settings) and answers as the service does.
    router.post(R"(/api/v1/sales/([^/]+)/send-whatsapp)", Access::signedIn(), [](Call &call) {
        const std::string saleId = call.pathParam(1);
        const nlohmann::json stored = settings::load(call.db, call.tenantId());
        const auto phone = stored.find("phone");
        if (phone == stored.end() || !phone->is_string() || phone->get<std::string>().empty())
            throw HttpError::badRequest("WhatsApp is not configured for this business",
                                        "WHATSAPP_NOT_CONFIGURED");
        call.ok({{"sale_id", saleId}, {"sent", true}});
    });
}

} // namespace devserver
