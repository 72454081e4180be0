#include "devserver/DemoSelling.h"

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/JsonReply.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/Payments.h"
#include "devserver/routes/Purchases.h"
#include "devserver/routes/Returns.h"
#include "devserver/routes/Sales.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace devserver {

namespace {

/// GSTIN with its check character, from the first 14 characters (state, PAN, entity, "Z").
std::string gstin(std::string stem) {
    constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int sum = 0;
    for (std::size_t i = 0; i < 14; ++i) {
        const int product = static_cast<int>(kChars.find(stem[i])) * (i % 2 ? 2 : 1);
        sum += product / 36 + product % 36;
    }
    stem += kChars[static_cast<std::size_t>((36 - sum % 36) % 36)];
    return stem;
}

/// mt19937's output is fixed by the standard; the distributions are not, so the picks are made
/// here to keep the demo the same on every platform.
class Dice {
public:
    explicit Dice(std::uint32_t seed)
        : m_engine(seed) {}
    int between(int low, int high) {
        return low + static_cast<int>(m_engine() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class T> const T &pickFrom(const std::vector<T> &list) {
        return list[static_cast<std::size_t>(between(0, static_cast<int>(list.size()) - 1))];
    }

private:
    std::mt19937 m_engine;
};

customers::NewCustomer person(std::string name, std::string phone, std::optional<int> age,
                              std::string city = "Pune", std::string state = "Maharashtra") {
    customers::NewCustomer c;
    c.name = std::move(name);
    if (!phone.empty())
        c.phone = std::move(phone);
    c.age = age;
    c.addressCity = std::move(city);
    c.addressState = std::move(state);
    return c;
}

customers::NewCustomer business(std::string name, std::string gstinStem, std::string phone,
                                std::string email, std::string street, std::string city,
                                std::string state, std::string pincode) {
    customers::NewCustomer c;
    c.name = std::move(name);
    c.gstin = gstin(std::move(gstinStem));
    if (!phone.empty())
        c.phone = std::move(phone);
    if (!email.empty())
        c.email = std::move(email);
    c.addressStreet = std::move(street);
    c.addressCity = std::move(city);
    c.addressState = std::move(state);
    c.addressPincode = std::move(pincode);
    return c;
}

purchases::NewSupplier supplier(std::string name, std::string gstinStem, std::string contact,
                                std::string phone, std::string address, std::string state) {
    purchases::NewSupplier s;
    s.name = std::move(name);
    s.gstin = gstin(std::move(gstinStem));
    s.contactName = std::move(contact);
    s.contactPhone = std::move(phone);
    s.address = std::move(address);
    s.addressState = std::move(state);
    return s;
}

std::vector<customers::NewCustomer> shopCustomers() {
    return {
        person("Anjali Deshpande", "9822012345", 34),
        person("Rohan Kulkarni", "9890123456", 41),
        person("Meera Joshi", "9765432109", 29),
        person("Suresh Patil", "9823456780", 56),
        person("Kavita Jadhav", "9881234567", std::nullopt),
        person("Vikram Shinde", "9552345678", 38),
        person("Neha Gokhale", "9960123478", 25),
        person("Amit Bhosale", "9921345670", std::nullopt),
        person("Pooja Kale", "9763210987", 31),
        person("Sanjay Wagh", "9850987654", 62),
        person("Deepa Iyer", "", 45),
        person("Prakash More", "", std::nullopt),
        person("Swati Apte", "9822998877", 47),
        person("Ganesh Pawar", "9403123456", std::nullopt),
        person("Nikhil Chavan", "9175234567", 27),
        person("Lata Gaikwad", "9011223344", 68),
        business("Hotel Shreyas Caterers", "27AAFFH2841L1Z", "020-25531234",
                 "orders@shreyascaterers.in", "1242 Apte Road, Deccan Gymkhana", "Pune",
                 "Maharashtra", "411004"),
        business("Joshi Tiffin Services", "27ABKPJ5521M1Z", "9890011223", "", "Kothrud Depot",
                 "Pune", "Maharashtra", "411038"),
        business("Deccan Mess & Canteen", "27AAHFD7312Q1Z", "9604455667", "", "FC Road", "Pune",
                 "Maharashtra", "411005"),
        business("Sai Krupa Kirana", "27BXKPS4412R1Z", "9422334455", "", "Rajwada Chowk", "Satara",
                 "Maharashtra", "415001"),
        business("Green Leaf Cafe", "27AAJFG1188C1Z", "9158877665", "hello@greenleafcafe.in",
                 "Lane 6, Koregaon Park", "Pune", "Maharashtra", "411001"),
        business("Annapurna Foods Pvt Ltd", "29AAGCA3391H1Z", "080-41125566",
                 "purchase@annapurnafoods.in", "14 Residency Road", "Bengaluru", "Karnataka",
                 "560025"),
        business("Patel Provision Stores", "24AAMFP6620K1Z", "9825012345", "", "Ring Road", "Surat",
                 "Gujarat", "395002"),
        business("Sharma Events & Catering", "07AAKFS9023B1Z", "9811098110",
                 "bookings@sharmaevents.in", "Karol Bagh", "New Delhi", "Delhi", "110005"),
        business("Chennai Spice Traders", "33AADFC4410N1Z", "9444012345", "", "Parry's Corner",
                 "Chennai", "Tamil Nadu", "600001"),
    };
}

std::vector<purchases::NewSupplier> shopSuppliers() {
    return {
        supplier("Pune Wholesale Grocers", "27AAKFP3012D1Z", "Ramesh Agarwal", "9822123400",
                 "Market Yard, Gultekdi, Pune 411037", "Maharashtra"),
        supplier("Maharashtra FMCG Distributors", "27AAHCM8843E1Z", "Sameer Khan", "9820456123",
                 "Gala 12, Bhiwandi 421302", "Maharashtra"),
        supplier("Hindustan Consumer Supplies", "27AABCH1234J1Z", "Farah Shaikh", "022-26785400",
                 "Andheri East, Mumbai 400069", "Maharashtra"),
        supplier("Shree Balaji Traders", "27ABZPB5566K1Z", "Mahesh Balaji", "9765011223",
                 "Bhavani Peth, Pune 411042", "Maharashtra"),
        supplier("Gujarat Oil Mills", "24AACCG7781P1Z", "Hitesh Patel", "9898123456",
                 "GIDC Aji, Rajkot 360003", "Gujarat"),
        supplier("Karnataka Coffee Curers", "29AAECK2290F1Z", "Naveen Hegde", "9448123456",
                 "Kadur Road, Chikkamagaluru 577101", "Karnataka"),
        supplier("Nandgaon Dairy Distributors Pune", "27AAGFN6654M1Z", "Vijay Shah", "9823012340",
                 "Hadapsar, Pune 411028", "Maharashtra"),
        supplier("Vidarbha Pulses & Grains", "27AAEFV3345G1Z", "Ashok Deshmukh", "9422812345",
                 "Itwari, Nagpur 440002", "Maharashtra"),
    };
}

std::vector<customers::NewCustomer> secondCustomers() {
    return {
        business("Devaraja Silk Emporium", "29AAFFD5530K1Z", "0821-2431100", "", "Devaraja Mohalla",
                 "Mysuru", "Karnataka", "570001"),
        business("Chamundi Hotels", "29AABCC7720D1Z", "0821-2520202", "accounts@chamundi.in",
                 "Nazarbad", "Mysuru", "Karnataka", "570010"),
        person("Ravi Kumar", "9845012345", 44, "Mysuru", "Karnataka"),
        business("Madras Textiles", "33AAGFM1209L1Z", "044-25361234", "", "T. Nagar", "Chennai",
                 "Tamil Nadu", "600017"),
    };
}

std::vector<purchases::NewSupplier> secondSuppliers() {
    return {
        supplier("Karnataka Silk Weavers Society", "29AAAAK4410Q1Z", "Manjunath Rao", "9448012345",
                 "Ramanagara 562159", "Karnataka"),
        supplier("Coorg Estate Coffee", "29AAHFC8812B1Z", "Bopanna K. M.", "9449123456",
                 "Madikeri 571201", "Karnataka"),
    };
}

struct Product {
    std::int64_t id;
    double opening; // stock when seeding began
    double stock;
    double cost;
    double gstRate;
};

struct Context {
    Db &db;
    std::int64_t tenantId;
    std::vector<std::int64_t> sellers;
    std::vector<std::int64_t> customerIds;
    std::vector<std::int64_t> supplierIds;
    std::vector<Product> products;
    Dice dice;
    std::int64_t now = businessday::nowUnix();
    businessday::Day today = businessday::today();
};

// Only products with a fair stock are sold or bought, and a sale never takes one below 70 % of
// what it had, so the catalogue's low-stock and out-of-stock examples stay as they were made.
constexpr double kMinSellable = 20;

std::vector<sales::Line> pickLines(Context &ctx, int count, int maxQuantity) {
    std::vector<sales::Line> lines;
    for (int tries = 0; tries < count * 6 && static_cast<int>(lines.size()) < count; ++tries) {
        auto &p = ctx.products[static_cast<std::size_t>(
            ctx.dice.between(0, static_cast<int>(ctx.products.size()) - 1))];
        const bool listed = std::any_of(lines.begin(), lines.end(),
                                        [&](const auto &l) { return l.productId == p.id; });
        const double quantity = ctx.dice.between(1, maxQuantity);
        if (listed || p.opening < kMinSellable || p.stock - quantity < 0.7 * p.opening)
            continue;
        p.stock -= quantity;
        lines.push_back({p.id, quantity, std::nullopt});
    }
    return lines;
}

std::int64_t unixOn(Context &ctx, int daysAgo, int hour, int minute) {
    const std::int64_t at =
        businessday::unixAt(ctx.today - std::chrono::days(daysAgo), hour, minute);
    return std::min(at, ctx.now - 60); // today's bills are never dated in the future
}

std::optional<std::int64_t> sell(Context &ctx, std::int64_t at, sales::Buyer buyer, int lineCount,
                                 int maxQuantity, const std::string &method, bool paid) {
    sales::NewSale sale;
    sale.customer = std::move(buyer);
    sale.items = pickLines(ctx, lineCount, maxQuantity);
    if (sale.items.empty())
        return std::nullopt;
    sale.paymentMethod = method;
    sale.paidInFull = paid;
    if (ctx.dice.chance(10))
        sale.discount = ctx.dice.between(1, 10) * 5;
    return sales::recordSale(ctx.db, ctx.tenantId, ctx.dice.pickFrom(ctx.sellers), sale,
                             std::nullopt, at);
}

void pay(Context &ctx, const std::string &type, std::int64_t id, int percent,
         const std::string &mode, int daysAgo, const std::string &notes) {
    const char *sql =
        type == "sale"
            ? "SELECT total_paise - amount_paid_paise AS due_paise FROM sales "
              "WHERE tenant_id = ? AND id = ?"
            : "SELECT total_amount_paise - amount_paid_paise AS due_paise FROM purchases "
              "WHERE tenant_id = ? AND id = ?";
    const double due = rupeesOf(ctx.db.queryOne(sql, {ctx.tenantId, id})->integer("due_paise"));
    // Part payments are round amounts, as people pay them.
    const double amount =
        percent >= 100 ? roundMoney(due) : std::max(10.0, std::floor(due * percent / 1000) * 10);
    if (amount <= 0 || amount > due)
        return;
    payments::NewPayment p;
    p.referenceType = type;
    p.referenceId = id;
    p.amountPaise = paiseOf(amount);
    p.mode = mode;
    p.notes = notes;
    p.paymentDate = businessday::text(ctx.today - std::chrono::days(daysAgo));
    if (mode == "cheque" || mode == "bank_transfer")
        p.referenceNumber =
            (mode == "cheque" ? "CHQ " : "UTR ") + std::to_string(ctx.dice.between(100000, 999999));
    payments::recordPayment(ctx.db, ctx.tenantId, ctx.sellers.front(), p);
}

void buy(Context &ctx, int daysAgo, int percentPaid) {
    purchases::NewPurchase p;
    p.supplierId = ctx.dice.pickFrom(ctx.supplierIds);
    p.supplierInvoiceNumber = "INV-" + std::to_string(ctx.dice.between(1000, 9999));
    p.purchaseDate = businessday::text(ctx.today - std::chrono::days(daysAgo));
    p.createdAtUnix = unixOn(ctx, daysAgo, 11, ctx.dice.between(0, 59));
    p.paid = false;
    const int count = ctx.dice.between(2, 4);
    for (int tries = 0; tries < 20 && static_cast<int>(p.items.size()) < count; ++tries) {
        auto &product = ctx.products[static_cast<std::size_t>(
            ctx.dice.between(0, static_cast<int>(ctx.products.size()) - 1))];
        const bool listed = std::any_of(p.items.begin(), p.items.end(),
                                        [&](const auto &l) { return l.productId == product.id; });
        if (listed || product.opening < kMinSellable || product.cost <= 0)
            continue;
        const double quantity = ctx.dice.between(5, 24);
        product.stock += quantity;
        p.items.push_back({product.id, quantity, product.cost, product.gstRate});
    }
    if (p.items.empty())
        return;
    const std::int64_t id = purchases::recordPurchase(ctx.db, ctx.tenantId, ctx.sellers.front(), p);
    if (percentPaid > 0)
        pay(ctx, "purchase", id, percentPaid, ctx.dice.chance(50) ? "bank_transfer" : "cheque",
            std::max(daysAgo - 3, 0), percentPaid >= 100 ? "Settled" : "Part payment");
}

sales::Buyer storedBuyer(Context &ctx) {
    sales::Buyer b;
    b.id = ctx.dice.pickFrom(ctx.customerIds);
    return b;
}

sales::Buyer walkIn(Context &ctx) {
    static const std::vector<std::pair<std::string, std::string>> people{
        {"Rahul Mehta", "9823001122"},  {"Shruti Nair", "9970012345"},
        {"Imran Sayyed", "9890765432"}, {"Aarti Kamble", "9004512345"},
        {"Harish Rao", "9765098765"},   {"Sneha Bapat", "9823987654"},
        {"Manoj Thakur", "9545123987"}, {"Farida Shaikh", "9011987654"},
    };
    sales::Buyer b;
    const auto &[name, phone] = ctx.dice.pickFrom(people);
    b.name = name;
    b.phone = phone;
    if (ctx.dice.chance(40))
        b.age = ctx.dice.between(19, 70);
    // Travellers buy at the counter too: their bills are supplied in the state they give.
    static const std::vector<std::string> away{"Goa", "Karnataka", "Gujarat"};
    if (ctx.dice.chance(12))
        b.state = ctx.dice.pickFrom(away);
    return b;
}

struct Plan {
    /// Unpaid bills older than a month: days ago and the percentage already paid.
    std::vector<std::pair<int, int>> oldCredit;
    /// Purchases: days ago and the percentage paid (100: settled).
    std::vector<std::pair<int, int>> purchases;
    int salesPerDayLow;
    int salesPerDayHigh;
    int maxLines;
    /// Counter sales before the last month: up to this many a day, for this many days back, so
    /// that quarters and months can be compared.
    int earlierSalesPerDayHigh = 0;
    int earlierDays = 0;
};

void seedTenant(Context &ctx, const Plan &plan) {
    // Older bills first, then a month of counter sales, all in date order so that invoice
    // numbers rise with the dates.
    int oldest = 30;
    for (const auto &entry : plan.oldCredit)
        oldest = std::max(oldest, entry.first);
    for (const auto &entry : plan.purchases)
        oldest = std::max(oldest, entry.first);
    oldest = std::max(oldest, plan.earlierDays);

    for (int daysAgo = oldest; daysAgo >= 0; --daysAgo) {
        for (const auto &[age, percent] : plan.purchases)
            if (age == daysAgo)
                buy(ctx, daysAgo, percent);
        for (const auto &[age, percent] : plan.oldCredit) {
            if (age != daysAgo)
                continue;
            const auto id =
                sell(ctx, unixOn(ctx, daysAgo, 12, ctx.dice.between(0, 59)), storedBuyer(ctx),
                     ctx.dice.between(3, plan.maxLines + 1), 6, "credit", false);
            if (id && percent > 0)
                pay(ctx, "sale", *id, percent, ctx.dice.chance(50) ? "upi" : "cash",
                    std::max(daysAgo - 7, 0), "Part payment");
        }
        if (daysAgo > 29 && daysAgo >= plan.earlierDays)
            continue;
        const int count = daysAgo > 29
                              ? ctx.dice.between(0, plan.earlierSalesPerDayHigh)
                              : ctx.dice.between(plan.salesPerDayLow, plan.salesPerDayHigh);
        for (int n = 0; n < count; ++n) {
            const int hour = 9 + (12 * n) / std::max(count, 1);
            const std::int64_t at = unixOn(ctx, daysAgo, hour, ctx.dice.between(0, 59));
            const int who = ctx.dice.between(1, 100);
            const int how = ctx.dice.between(1, 100);
            sales::Buyer buyer;
            if (who > 45)
                buyer = storedBuyer(ctx);
            else if (who > 25)
                buyer = walkIn(ctx);
            const bool credit = how > 84 && (buyer.id || buyer.name);
            const std::string method = credit      ? "credit"
                                       : how <= 45 ? "cash"
                                       : how <= 72 ? "upi"
                                                   : "card";
            const auto id =
                sell(ctx, at, buyer, ctx.dice.between(1, plan.maxLines), 3, method, !credit);
            // Half of the credit bills got something at the counter.
            if (id && credit && ctx.dice.chance(50))
                pay(ctx, "sale", *id, ctx.dice.between(3, 7) * 10, "cash", daysAgo,
                    "Initial payment");
        }
    }
}

bool hasSellingData(Db &db, std::int64_t tenantId) {
    return db
        .queryOne("SELECT 1 AS x FROM customers WHERE tenant_id = ? UNION ALL "
                  "SELECT 1 FROM suppliers WHERE tenant_id = ? UNION ALL "
                  "SELECT 1 FROM sales WHERE tenant_id = ? LIMIT 1",
                  {tenantId, tenantId, tenantId})
        .has_value();
}

void seedTenantSelling(Db &db, Accounts &accounts, std::string_view tenant,
                       const std::vector<customers::NewCustomer> &customerList,
                       const std::vector<purchases::NewSupplier> &supplierList, const Plan &plan,
                       std::uint32_t seed) {
    const auto tenantId = accounts.findTenant(tenant);
    if (!tenantId || hasSellingData(db, *tenantId))
        return;
    Context ctx{db, *tenantId, {}, {}, {}, {}, Dice(seed)};
    for (const auto &a : demo::kAccounts)
        if (a.tenant == tenant)
            if (const auto user = accounts.findUser(a.email))
                ctx.sellers.push_back(*user);
    if (ctx.sellers.empty())
        return;

    db.transaction([&] {
        for (const auto &c : customerList)
            ctx.customerIds.push_back(customers::createCustomer(db, *tenantId, c));
        for (const auto &s : supplierList)
            ctx.supplierIds.push_back(purchases::createSupplier(db, *tenantId, s));
        for (const auto &row : db.query("SELECT id, current_stock, cost_price_paise, gst_rate "
                                        "FROM products WHERE tenant_id = ? AND is_active = 1 "
                                        "AND selling_price_paise > 0 ORDER BY id",
                                        {*tenantId}))
            ctx.products.push_back(
                {row.integer("id"), row.real("current_stock"), row.real("current_stock"),
                 rupeesOf(row.integer("cost_price_paise")), row.real("gst_rate")});
        if (ctx.products.empty())
            return;
        // The opening stock was on the shelf before the first of these bills.
        const businessday::Day start = ctx.today - std::chrono::days(200);
        db.execute("UPDATE stock_movements SET created_at = ? "
                   "WHERE tenant_id = ? AND event_type = 'opening'",
                   {isoFromUnix(businessday::unixAt(start, 9, 0)), *tenantId});
        db.execute("UPDATE journal_entries SET entry_date = ? WHERE tenant_id = ? AND "
                   "source_type = 'stock_movement' AND source_id IN (SELECT id FROM "
                   "stock_movements WHERE tenant_id = ? AND event_type = 'opening')",
                   {businessday::text(start), *tenantId, *tenantId});
        seedTenant(ctx, plan);
    });
}

void seedTenantReturns(Db &db, Accounts &accounts, std::string_view tenant, int count,
                       std::uint32_t seed) {
    const auto tenantId = accounts.findTenant(tenant);
    if (!tenantId || db.queryOne("SELECT id FROM returns WHERE tenant_id = ? LIMIT 1", {*tenantId}))
        return;
    std::optional<std::int64_t> clerk;
    for (const auto &a : demo::kAccounts)
        if (a.tenant == tenant && !clerk)
            clerk = accounts.findUser(a.email);

    struct Planned {
        std::int64_t at;
        returns::NewReturn r;
    };
    static const std::vector<std::string> reasons{"DEFECTIVE", "CUSTOMER_REQUEST", "WRONG_ITEM",
                                                  "DAMAGED",   "CUSTOMER_REQUEST", "OTHER"};
    static const std::vector<std::string> conditions{"restockable", "damaged",     "restockable",
                                                     "destroyed",   "restockable", "damaged"};
    Dice dice(seed);
    const std::int64_t now = businessday::nowUnix();
    std::vector<Planned> plan;
    std::int64_t lastSale = 0;
    // Lines of the bills from the latest back, one return per bill at most, picked at random.
    for (const Row &line : db.query("SELECT i.id, i.sale_id, i.quantity, s.created_at "
                                    "FROM sale_items i JOIN sales s ON s.tenant_id = i.tenant_id "
                                    "AND s.id = i.sale_id WHERE i.tenant_id = ? AND "
                                    "i.product_id IS NOT NULL AND i.quantity >= 1 "
                                    "ORDER BY s.id DESC, i.id",
                                    {*tenantId})) {
        if (static_cast<int>(plan.size()) == count)
            break;
        if (line.integer("sale_id") == lastSale || !dice.chance(4))
            continue;
        const auto sold = unixFromIso(line.text("created_at"));
        if (!sold)
            continue;
        lastSale = line.integer("sale_id");
        const std::size_t n = plan.size();
        returns::NewReturn r;
        r.saleId = lastSale;
        r.saleItemId = line.integer("id");
        r.quantity = std::min(std::floor(line.real("quantity")), double(dice.between(1, 2)));
        r.reason = reasons[n % reasons.size()];
        r.condition = conditions[n % conditions.size()];
        if (r.reason == "DEFECTIVE")
            r.notes = "Seal broken when opened at home";
        const std::int64_t later = *sold + dice.between(1, 4) * 86400 + dice.between(0, 5) * 3600;
        plan.push_back({std::max(std::min(later, now - 60), *sold), r});
    }
    // A registered buyer sends something back too, so that the return files carry a credit note
    // to a GSTIN: the latest such bill not already picked.
    if (const auto b2b = db.queryOne(
            "SELECT i.id, i.sale_id, s.created_at FROM sale_items i JOIN sales s ON "
            "s.tenant_id = i.tenant_id AND s.id = i.sale_id WHERE i.tenant_id = ? AND "
            "s.customer_gstin IS NOT NULL AND i.product_id IS NOT NULL AND i.quantity >= 1 "
            "ORDER BY s.id DESC, i.id LIMIT 1",
            {*tenantId});
        b2b && std::none_of(plan.begin(), plan.end(), [&](const Planned &p) {
            return p.r.saleId == b2b->integer("sale_id");
        })) {
        if (const auto sold = unixFromIso(b2b->text("created_at"))) {
            returns::NewReturn r;
            r.saleId = b2b->integer("sale_id");
            r.saleItemId = b2b->integer("id");
            r.quantity = 1;
            r.reason = "WRONG_ITEM";
            r.condition = "restockable";
            r.notes = "Ordered the larger pack";
            plan.push_back({std::max(std::min(*sold + 2 * 86400, now - 60), *sold), r});
        }
    }
    // In date order, so that return numbers rise with the dates.
    std::sort(plan.begin(), plan.end(),
              [](const Planned &a, const Planned &b) { return a.at < b.at; });
    db.transaction([&] {
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Goods that cannot be sold again wait for a look before the money goes back; the
            // older ones have had it.
            const bool unsaleable = plan[i].r.condition != "restockable";
            plan[i].r.refundPending = unsaleable && i + 2 >= plan.size();
            const std::int64_t id =
                returns::recordReturn(db, *tenantId, clerk, plan[i].r, std::nullopt, plan[i].at);
            if (unsaleable && !plan[i].r.refundPending)
                db.execute("UPDATE returns SET status = 'refunded' WHERE tenant_id = ? AND id = ?",
                           {*tenantId, id});
        }
    });
}

} // namespace

void seedDemoReturns(Db &db, Accounts &accounts) {
    seedTenantReturns(db, accounts, demo::kShopTenant, 6, 20260403);
    seedTenantReturns(db, accounts, demo::kSecondTenant, 2, 20260404);
}

void seedDemoSelling(Db &db, Accounts &accounts) {
    seedTenantSelling(
        db, accounts, demo::kShopTenant, shopCustomers(), shopSuppliers(),
        Plan{
            {{112, 0}, {100, 40}, {85, 0}, {72, 50}, {64, 0}, {50, 30}, {44, 0}, {38, 60}, {33, 0}},
            {{110, 0},
             {95, 50},
             {80, 0},
             {68, 40},
             {55, 0},
             {40, 60},
             {25, 50},
             {18, 100},
             {12, 100},
             {5, 0}},
            3,
            6,
            4,
            2,
            120},
        20260401);
    seedTenantSelling(
        db, accounts, demo::kSecondTenant, secondCustomers(), secondSuppliers(),
        Plan{{{95, 0}, {70, 50}, {45, 0}}, {{100, 0}, {60, 50}, {35, 0}, {10, 0}}, 0, 1, 2},
        20260402);
}

} // namespace devserver
