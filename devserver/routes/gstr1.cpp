#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Query.h"
#include "devserver/routes/Routes.h"

#include <cctype>
#include <map>
#include <string>
#include <string_view>

namespace devserver {

namespace {

struct State {
    std::string_view code;
    std::string_view name;
};

// The GST state codes.
constexpr State kStates[] = {
    {"01", "Jammu and Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"},
    {"04", "Chandigarh"},        {"05", "Uttarakhand"},      {"06", "Haryana"},
    {"07", "Delhi"},             {"08", "Rajasthan"},        {"09", "Uttar Pradesh"},
    {"10", "Bihar"},             {"11", "Sikkim"},           {"12", "Arunachal Pradesh"},
    {"13", "Nagaland"},          {"14", "Manipur"},          {"15", "Mizoram"},
    {"16", "Tripura"},           {"17", "Meghalaya"},        {"18", "Assam"},
    {"19", "West Bengal"},       {"20", "Jharkhand"},        {"21", "Odisha"},
    {"22", "Chhattisgarh"},      {"23", "Madhya Pradesh"},   {"24", "Gujarat"},
    {"26", "Dadra and Nagar Haveli and Daman and Diu"},      {"27", "Maharashtra"},
    {"29", "Karnataka"},         {"30", "Goa"},              {"31", "Lakshadweep"},
    {"32", "Kerala"},            {"33", "Tamil Nadu"},       {"34", "Puducherry"},
    {"35", "Andaman and Nicobar Islands"},                   {"36", "Telangana"},
    {"37", "Andhra Pradesh"},    {"38", "Ladakh"},           {"97", "Other Territory"},
};

std::optional<State> stateByCode(std::string_view code) {
    for (const State &s : kStates)
        if (s.code == code)
            return s;
    return std::nullopt;
}

std::optional<State> stateByName(std::string_view name) {
    const auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (const State &s : kStates)
        if (same(s.name, name))
            return s;
    return std::nullopt;
}

/// A GSTIN of the registered form (state, PAN, entity number, "Z" by default, check character)
/// whose state is known and whose check character is right.
bool isValidGstin(const std::string &g) {
    if (g.size() != 15)
        return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (int i : {0, 1, 7, 8, 9, 10})
        if (!digit(g[static_cast<std::size_t>(i)]))
            return false;
    for (int i : {2, 3, 4, 5, 6, 11})
        if (!letter(g[static_cast<std::size_t>(i)]))
            return false;
    if (!(digit(g[12]) || letter(g[12])) || g[12] == '0' || !(digit(g[13]) || letter(g[13])))
        return false;
    if (!stateByCode(g.substr(0, 2)))
        return false;
    constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int sum = 0;
    for (std::size_t i = 0; i < 14; ++i) {
        const int product = static_cast<int>(kChars.find(g[i])) * (i % 2 ? 2 : 1);
        sum += product / 36 + product % 36;
    }
    return g[14] == kChars[static_cast<std::size_t>((36 - sum % 36) % 36)];
}

std::string placeText(const State &s) {
    return std::string(s.code) + "-" + std::string(s.name);
}

/// Invoice amounts of one GST rate.
struct Slab {
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
};

nlohmann::json slabJson(double rate, const Slab &s) {
    return {{"rate", rate},
            {"taxable_value", rupeesOf(s.taxable)},
            {"cgst", rupeesOf(s.cgst)},
            {"sgst", rupeesOf(s.sgst)},
            {"igst", rupeesOf(s.igst)}};
}

struct HsnLine {
    std::string description;
    double quantity = 0;
    Slab amounts;
};

} // namespace

void registerGstr1Routes(Router &router) {
    // The period's bills split for the outward-supplies return: registered buyers (a valid
    // GSTIN) invoice by invoice, the rest as consumer sales placed in the shop's own state.
    router.get("/api/v1/reports/tax/gstr1", Access::needs("reports:view"), [](Call &call) {
        const auto period = query::period(call);
        const std::int64_t tenant = call.tenantId();
        const nlohmann::json shop = settings::load(call.db, tenant);
        const std::string shopGstin =
            shop.contains("gstin") && shop["gstin"].is_string() ? shop["gstin"].get<std::string>()
                                                                : std::string();
        std::optional<State> shopState =
            shopGstin.size() >= 2 ? stateByCode(shopGstin.substr(0, 2)) : std::nullopt;
        if (!shopState && shop.contains("address_state") && shop["address_state"].is_string())
            shopState = stateByName(shop["address_state"].get<std::string>());
        const std::string shopPlace = shopState ? placeText(*shopState) : std::string();

        // Each bill's amounts per rate, and the period's per HSN code.
        std::map<std::int64_t, std::map<double, Slab>> slabs;
        std::map<std::string, HsnLine> hsn;
        const std::vector<Value> params{tenant, period.fromText(), period.toText()};
        for (const Row &i : call.db.query(
                 "SELECT i.sale_id, i.gst_rate, i.hsn_code, i.product_name, i.quantity, "
                 "i.subtotal, i.cgst_amount, i.sgst_amount, i.igst_amount FROM sale_items i "
                 "JOIN sales s ON s.tenant_id = i.tenant_id AND s.id = i.sale_id "
                 "WHERE s.tenant_id = ? AND s.sale_date BETWEEN ? AND ? ORDER BY i.id",
                 params)) {
            Slab &s = slabs[i.integer("sale_id")][i.real("gst_rate")];
            const Slab line{paiseOf(i.real("subtotal")), paiseOf(i.real("cgst_amount")),
                            paiseOf(i.real("sgst_amount")), paiseOf(i.real("igst_amount"))};
            s.taxable += line.taxable;
            s.cgst += line.cgst;
            s.sgst += line.sgst;
            s.igst += line.igst;
            HsnLine &h = hsn[i.text("hsn_code")];
            if (h.description.empty())
                h.description = i.text("product_name");
            h.quantity += i.real("quantity");
            h.amounts.taxable += line.taxable;
            h.amounts.cgst += line.cgst;
            h.amounts.sgst += line.sgst;
            h.amounts.igst += line.igst;
        }

        nlohmann::json b2b = nlohmann::json::array();
        nlohmann::json b2c = nlohmann::json::array();
        Slab totals;
        for (const Row &s : call.db.query(
                 "SELECT id, invoice_number, sale_date, customer_name, customer_gstin, gst_type, "
                 "subtotal, cgst, sgst, igst, gst_total, total FROM sales WHERE tenant_id = ? "
                 "AND sale_date BETWEEN ? AND ? ORDER BY sale_date, invoice_seq, id",
                 params)) {
            const std::string gstin = s.text("customer_gstin");
            const bool registered = isValidGstin(gstin);
            const auto buyerState = registered ? stateByCode(gstin.substr(0, 2)) : std::nullopt;
            nlohmann::json items = nlohmann::json::array();
            for (const auto &[rate, slab] : slabs[s.integer("id")])
                items.push_back(slabJson(rate, slab));
            nlohmann::json row{
                {"invoice_number", s.text("invoice_number")},
                {"invoice_date", s.text("sale_date")},
                {"customer_name", s.text("customer_name")},
                {"place_of_supply", buyerState ? placeText(*buyerState) : shopPlace},
                {"gst_type", s.text("gst_type")},
                {"taxable_value", s.real("subtotal")},
                {"cgst", s.real("cgst")},
                {"sgst", s.real("sgst")},
                {"igst", s.real("igst")},
                {"total_tax", s.real("gst_total")},
                {"invoice_value", s.real("total")},
                {"items", items},
            };
            if (registered)
                row["customer_gstin"] = gstin;
            totals.taxable += paiseOf(s.real("subtotal"));
            totals.cgst += paiseOf(s.real("cgst"));
            totals.sgst += paiseOf(s.real("sgst"));
            totals.igst += paiseOf(s.real("igst"));
            (registered ? b2b : b2c).push_back(std::move(row));
        }

        nlohmann::json hsnRows = nlohmann::json::array();
        for (const auto &[key, h] : hsn)
            hsnRows.push_back({{"hsn_code", key},
                               {"description", h.description},
                               {"quantity", h.quantity},
                               {"taxable_value", rupeesOf(h.amounts.taxable)},
                               {"cgst", rupeesOf(h.amounts.cgst)},
                               {"sgst", rupeesOf(h.amounts.sgst)},
                               {"igst", rupeesOf(h.amounts.igst)}});

        call.ok({
            {"gstin", shopGstin},
            {"from", period.from ? nlohmann::json(businessday::text(*period.from)) : nullptr},
            {"to", period.to ? nlohmann::json(businessday::text(*period.to)) : nullptr},
            {"summary",
             {{"b2b_count", b2b.size()},
              {"b2c_count", b2c.size()},
              {"total_taxable", rupeesOf(totals.taxable)},
              {"total_tax", rupeesOf(totals.cgst + totals.sgst + totals.igst)},
              {"total_cgst", rupeesOf(totals.cgst)},
              {"total_sgst", rupeesOf(totals.sgst)},
              {"total_igst", rupeesOf(totals.igst)}}},
            {"b2b", b2b},
            {"b2c", b2c},
            {"hsn", hsnRows},
        });
    });
}

} // namespace devserver
