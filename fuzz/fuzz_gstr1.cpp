// The GSTR-1 file builder of the local back end (devserver/gst): a month of bills and returns
// made from the input (products with any GST rate, HSN code and unit; bills to registered and
// unregistered buyers in any state, at any price and quantity; returns of some of their lines),
// then the return (buildGstr1), its portal JSON and every offline-tool CSV.
//
// Checks beyond "no crash": recording refuses with HttpError or AmountTooLarge only, and the
// return likewise; the portal JSON survives a round trip through a JSON reader; every CSV row has
// as many cells as its header (read with quoting, as a spreadsheet would).

#include "FuzzSupport.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Server.h"
#include "devserver/Settings.h"
#include "devserver/gst/Gstr1.h"
#include "devserver/gst/PortalFiles.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Returns.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <vector>

using namespace devserver;

namespace {

constexpr std::int64_t kNovemberFirst = 1793512800; // 2026-11-01 06:00 UTC, 11:30 in India

Server &server() {
    static Server *s = [] {
        Options options;
        options.fastPasswordHashing = true;
        return new Server(options); // never started: its database is enough
    }();
    return *s;
}

const char *const kGstins[] = {"27AAPFS4821K1ZP", "29ABCDE1234F1Z5", "07AAACB2230M1ZT",
                               "27AAPFS4821K1ZQ", "", "not a gstin"};
const char *const kStates[] = {"27", "Maharashtra", "29", "Karnataka", "07", "99", "", "Goa"};
const char *const kUnits[] = {"pcs", "kg", "g", "l", "ml", "box", "dozen", "m", ""};
const double kRates[] = {0, 0.25, 3, 5, 12, 18, 28};
const char *const kHsnCodes[] = {"1905", "3401", "04", "998314", "", "12345678", "abc", "0"};

/// The cells of one CSV row as a spreadsheet reads them (RFC 4180 quoting).
std::vector<std::string> cells(const std::string &row) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"')
                out.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                out.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    TAVEL_FUZZ_CHECK(!quoted);
    return out;
}

/// Rows of a CSV file; a line break inside quotes stays in its row.
std::vector<std::string> rows(const std::string &file) {
    std::vector<std::string> out;
    std::string row;
    bool quoted = false;
    for (const char c : file) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) {
            if (!row.empty())
                out.push_back(row);
            row.clear();
            continue;
        }
        row += c;
    }
    if (!row.empty())
        out.push_back(row);
    return out;
}

/// A name as the back end gets one: valid UTF-8 (its JSON reader refuses anything else), here
/// from letters, digits, punctuation, Devanagari, "₹" and an emoji, so that cutting a name to a
/// length is tried on characters of one to four bytes.
std::string nameFrom(FuzzedDataProvider &in) {
    static const char *const parts[] = {"a", "Z", "7", " ", ",", "\"", "'", "-", "/", "\n",
                                        "\u0939", "\u093f", "\u20b9", "\u00e9",
                                        "\U0001F600"};
    std::string name;
    const int length = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < length; ++i)
        name += in.PickValueInArray(parts);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Db &db = server().db();
    static int next = 0;
    const std::string n = std::to_string(++next);
    const std::int64_t tenant = server().createTenant("Fuzz Shop " + n);
    try {
        settings::save(db, tenant, {{"gstin", in.PickValueInArray(kGstins)},
                                    {"invoice_prefix", "FZ"}});
    } catch (const HttpError &) {
    }

    std::vector<std::int64_t> products;
    const int productCount = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < productCount; ++i) {
        stock::NewProduct p;
        p.sku = "FZ-" + n + "-" + std::to_string(i);
        p.name = nameFrom(in);
        if (p.name.empty())
            p.name = "Goods " + std::to_string(i);
        p.gstRate = in.ConsumeBool() ? in.PickValueInArray(kRates)
                                     : in.ConsumeFloatingPoint<double>();
        p.sellingPrice = in.ConsumeBool() ? in.ConsumeFloatingPointInRange(0.0, 100000.0)
                                          : in.ConsumeFloatingPoint<double>();
        p.costPrice = 1;
        p.openingStock = 1e6;
        p.unit = in.PickValueInArray(kUnits);
        if (in.ConsumeBool())
            p.hsnCode = in.PickValueInArray(kHsnCodes);
        try {
            products.push_back(stock::createProduct(db, tenant, p));
        } catch (const HttpError &) {
        } catch (const AmountTooLarge &) {
        }
    }
    if (products.empty())
        return 0;

    std::vector<std::int64_t> sales;
    const int saleCount = in.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < saleCount && in.remaining_bytes() > 0; ++i) {
        sales::NewSale sale;
        const int lines = in.ConsumeIntegralInRange(1, 3);
        for (int l = 0; l < lines; ++l) {
            sales::Line line;
            line.productId = products[in.ConsumeIntegralInRange<std::size_t>(0, products.size() - 1)];
            line.quantity = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 50)
                                             : in.ConsumeFloatingPoint<double>();
            if (in.ConsumeBool())
                line.unitPrice = in.ConsumeFloatingPoint<double>();
            sale.items.push_back(line);
        }
        if (in.ConsumeBool()) {
            sale.customer.name = nameFrom(in);
            const std::string gstin = in.PickValueInArray(kGstins);
            if (!gstin.empty())
                sale.customer.gstin = gstin;
            sale.customer.state = in.PickValueInArray(kStates);
        }
        sale.discount = in.ConsumeBool() ? in.ConsumeFloatingPointInRange(0.0, 1e6) : 0.0;
        const std::int64_t at = kNovemberFirst + in.ConsumeIntegralInRange(-2, 31) * 86400LL;
        try {
            sales.push_back(sales::recordSale(db, tenant, std::nullopt, sale, {}, at));
        } catch (const HttpError &) {
        } catch (const AmountTooLarge &) {
        }
    }

    // Returns of some lines.
    while (!sales.empty() && in.remaining_bytes() > 0 && in.ConsumeBool()) {
        const std::int64_t saleId = sales[in.ConsumeIntegralInRange<std::size_t>(0, sales.size() - 1)];
        const auto items = db.query("SELECT id FROM sale_items WHERE sale_id = ? ORDER BY id",
                                    {saleId});
        if (items.empty())
            break;
        returns::NewReturn r;
        r.saleId = saleId;
        r.saleItemId = items[in.ConsumeIntegralInRange<std::size_t>(0, items.size() - 1)].integer("id");
        r.quantity = in.ConsumeIntegralInRange(1, 5);
        r.reason = "CUSTOMER_REQUEST";
        r.condition = "restockable";
        try {
            returns::recordReturn(db, tenant, std::nullopt, r, {},
                                  kNovemberFirst + in.ConsumeIntegralInRange(0, 40) * 86400LL);
        } catch (const HttpError &) {
        } catch (const AmountTooLarge &) {
        }
    }

    const auto period = gst::taxPeriodOf("112026", false);
    TAVEL_FUZZ_CHECK(period.has_value());
    try {
        const gst::Gstr1 gstr1 = gst::buildGstr1(db, tenant, {period->from, period->to});
        const std::string json = gst::portalJson(gstr1, *period).dump();
        const auto reread = nlohmann::json::parse(json, nullptr, false);
        TAVEL_FUZZ_CHECK(!reread.is_discarded() && reread.is_object());
        for (const std::string &table : gst::csvTables()) {
            const auto csv = gst::portalCsv(gstr1, table);
            if (!csv)
                continue;
            const std::vector<std::string> lines = rows(*csv);
            TAVEL_FUZZ_CHECK(!lines.empty());
            const std::size_t width = cells(lines.front()).size();
            for (const std::string &line : lines)
                TAVEL_FUZZ_CHECK(cells(line).size() == width);
        }
    } catch (const HttpError &) {
    } catch (const AmountTooLarge &) {
    }
    return 0;
}
