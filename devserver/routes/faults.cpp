#include "devserver/FaultTable.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/routes/Routes.h"

#include <httplib.h>

namespace devserver {

namespace {

void requireLoopback(const Call &call) {
    const auto &addr = call.req.remote_addr;
    if (addr != "127.0.0.1" && addr != "::1" && addr != "::ffff:127.0.0.1")
        throw HttpError::notFound("Not found");
}

nlohmann::json listJson(const FaultTable &faults) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto &f : faults.list())
        list.push_back(f.toJson());
    return list;
}

} // namespace

void registerFaultRoutes(Router &router, FaultTable &faults) {
    router.get("/__faults", Access::open(), [&faults](Call &call) {
        requireLoopback(call);
        call.ok(listJson(faults));
    });
    // One fault object, or an array of them.
    router.post("/__faults", Access::open(), [&faults](Call &call) {
        requireLoopback(call);
        auto json = nlohmann::json::parse(call.req.body, nullptr, false);
        if (json.is_discarded())
            throw HttpError::badRequest("Request body must be JSON", "INVALID_JSON");
        std::vector<Fault> added;
        for (const auto &item : json.is_array() ? json : nlohmann::json::array({json}))
            added.push_back(Fault::fromJson(item));
        for (auto &f : added)
            faults.set(std::move(f));
        call.ok(listJson(faults));
    });
    // Clears every fault, or only those of ?path=...
    router.del("/__faults", Access::open(), [&faults](Call &call) {
        requireLoopback(call);
        if (call.req.has_param("path"))
            faults.remove(call.req.get_param_value("path"));
        else
            faults.clear();
        call.ok(listJson(faults));
    });
}

} // namespace devserver
