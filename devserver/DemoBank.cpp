#include "devserver/DemoBank.h"

#include "devserver/Accounts.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/DemoAccounts.h"
#include "devserver/JsonReply.h"
#include "devserver/routes/Bank.h"
#include "devserver/routes/Integrations.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace devserver {

namespace {

namespace bd = businessday;

std::string dayFirst(bd::Day day) {
    const std::string iso = bd::text(day); // YYYY-MM-DD
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(2, 2);
}

std::string amount(std::int64_t paise) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(paise / 100),
                  static_cast<long long>(paise % 100));
    return text;
}

std::string csvField(const std::string &text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

/// A current account's statement in the layout of the most common private bank's download:
/// a few lines about the account, then day-first dates and separate withdrawal and deposit
/// columns, built from the tenant's own payments so that matching finds them.
std::string currentAccountStatement(Db &db, std::int64_t tenantId, bd::Day today) {
    std::string csv = "Statement of account\nAccount No :,XXXXXXXX4521\n"
                      "Date,Narration,Chq./Ref.No.,Value Dt,Withdrawal Amt.,Deposit Amt.,"
                      "Closing Balance\n";
    std::int64_t balance = 18'450'000; // ₹1,84,500.00 brought forward
    const auto rows = db.query(
        "SELECT p.amount_paise, p.payment_date, p.payment_mode, p.reference_type, "
        "p.reference_number, "
        "s.invoice_number, s.customer_name, pu.supplier_name FROM payments p "
        "LEFT JOIN sales s ON p.reference_type = 'sale' AND s.id = p.reference_id "
        "LEFT JOIN purchases pu ON p.reference_type = 'purchase' AND pu.id = p.reference_id "
        "WHERE p.tenant_id = ? AND p.payment_mode <> 'cash' AND p.payment_date >= ? "
        "ORDER BY p.payment_date, p.id LIMIT 14",
        {tenantId, bd::text(today - std::chrono::days(20))});
    int n = 0;
    for (const Row &r : rows) {
        const auto paid = bd::parse(r.text("payment_date"));
        if (!paid)
            continue;
        const bd::Day day = std::min(today, *paid + std::chrono::days(n % 3));
        const std::int64_t paise = r.integer("amount_paise");
        const bool in = r.text("reference_type") == "sale";
        const std::string mode = r.text("payment_mode");
        std::string narration;
        if (in)
            narration = (mode == "upi" ? "UPI-" : mode == "card" ? "POS SETTLEMENT-" : "NEFT CR-") +
                        (r.isNull("customer_name") ? std::string("WALK IN") : r.text("customer_name")) +
                        "-" + r.text("invoice_number");
        else
            narration = "NEFT DR-" + r.text("supplier_name") + ", PAYMENT";
        balance += in ? paise : -paise;
        const std::string ref = r.isNull("reference_number")
                                    ? "0000" + std::to_string(431200 + n * 37)
                                    : r.text("reference_number");
        csv += dayFirst(day) + "," + csvField(narration) + "," + ref + "," + dayFirst(day) + "," +
               (in ? std::string() : amount(paise)) + "," + (in ? amount(paise) : std::string()) +
               "," + amount(balance) + "\n";
        ++n;
        if (n == 4) { // the charges every statement carries
            balance -= 11800;
            csv += dayFirst(day) + ",\"SMS CHARGES FOR QTR, INCL GST\",," + dayFirst(day) +
                   ",118.00,," + amount(balance) + "\n";
        }
    }
    balance -= 2'500'000;
    csv += dayFirst(today - std::chrono::days(2)) + ",\"TRF TO OWN A/C SBI CC\",,"+
           dayFirst(today - std::chrono::days(2)) + ",25000.00,," + amount(balance) + "\n";
    return csv;
}

/// A cash-credit account in a public sector bank's layout: semicolon separated, long dates,
/// one debit and one credit column.
std::string cashCreditStatement(bd::Day today) {
    const auto d = [&](int ago) {
        const std::string iso = bd::text(today - std::chrono::days(ago));
        static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return iso.substr(8, 2) + " " + months[std::stoi(iso.substr(5, 2)) - 1] + " " +
               iso.substr(0, 4);
    };
    return "Txn Date;Value Date;Description;Ref No./Cheque No.;Debit;Credit;Balance\n" +
           d(12) + ";" + d(12) + ";BY TRANSFER-INB HDFC OWN A/C;TRF88213;;25000.00;-175000.00\n" +
           d(9) + ";" + d(9) + ";INTEREST ON CC A/C;;1843.00;;-176843.00\n" + d(2) + ";" + d(2) +
           ";TO CLG CHQ 004512 SHREE BALAJI;004512;12500.00;;-189343.00\n";
}

void seedIntegrations(Db &db, std::int64_t tenantId) {
    const std::string now = isoNow();
    const auto add = [&](const char *name, const char *source, const char *status,
                         std::int64_t requests, std::int64_t failures, std::int64_t limited,
                         const char *reason) {
        const std::string key = integrations::newApiKey();
        db.insert("INSERT INTO integrations (tenant_id, name, source, status, api_key_hash, "
                  "api_key_prefix, total_requests, total_failures, rate_limit_hits, "
                  "last_request_at, last_failure_reason, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {tenantId, std::string(name), std::string(source), std::string(status),
                   integrations::keyHash(key), integrations::keyPrefix(key), requests, failures,
                   limited, requests > 0 ? Value(now) : Value(nullptr),
                   reason ? Value(std::string(reason)) : Value(nullptr), now});
    };
    add("Sharma Online Store", "WOOCOMMERCE", "ACTIVE", 12840, 12, 3, nullptr);
    add("Shopify Outlet", "SHOPIFY", "PAUSED", 2210, 41, 0, "This integration is paused");
    add("Old Website", "WEBSITE", "REVOKED", 530, 2, 0, nullptr);
}

} // namespace

void seedDemoBank(Db &db, Accounts &accounts) {
    const bd::Day today = bd::today();
    for (const std::string_view tenant : {demo::kShopTenant, demo::kSecondTenant}) {
        const auto tenantId = accounts.findTenant(tenant);
        if (!tenantId)
            continue;
        if (!db.queryOne("SELECT id FROM bank_accounts WHERE tenant_id = ? LIMIT 1", {*tenantId})) {
            bank::importStatement(db, *tenantId, "HDFC Current A/c 4521",
                                  currentAccountStatement(db, *tenantId, today));
            bank::importStatement(db, *tenantId, "SBI Cash Credit & OD", cashCreditStatement(today));
        }
        if (!db.queryOne("SELECT id FROM integrations WHERE tenant_id = ? LIMIT 1", {*tenantId}))
            seedIntegrations(db, *tenantId);
    }
}

} // namespace devserver
