#pragma once

#include "devserver/BusinessDay.h"

#include <cstdint>

namespace devserver {

class Db;

/// The figures of a period that the report calls answer from: what its bills and its returns add
/// up to. One function works them out, so that every report shows the same numbers for the same
/// days.
namespace figures {

/// Amounts are rupees to the paisa, summed in whole paise; quantities are units to three decimals.
struct Figures {
    // Bills dated in the period.
    std::int64_t invoices = 0;
    double grossSales = 0; // taxable value of the lines, before the bill discount
    double gstCollected = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double discounts = 0; // taken off the bills after GST
    double billed = 0;    // what the bills came to: gross sales + GST - discounts
    double itemsSold = 0;

    // Returns dated in the period, whenever their sales were; rejected returns do not count.
    std::int64_t returns = 0;
    double returnedTaxable = 0; // the taxable part of the refunds
    double returnedGst = 0;     // the GST part of the refunds
    double refunds = 0;
    double quantityReturned = 0;
    std::int64_t restockableReturns = 0;
    std::int64_t damagedReturns = 0;
    std::int64_t destroyedReturns = 0;

    /// Revenue without GST that the period kept: gross sales less discounts and the taxable
    /// value of the goods that came back.
    double netRevenue() const;
    /// GST collected less the GST that went back with refunds.
    double netGstCollected() const;
};

Figures periodFigures(Db &db, std::int64_t tenantId, const businessday::Period &period);

} // namespace figures
} // namespace devserver

#include <string>
#include <vector>

namespace devserver::figures {

/// Purchases dated in a period (opening-balance purchases included: their input tax counts).
struct PurchaseFigures {
    std::int64_t purchases = 0;
    double gross = 0; // taxable value of the lines
    double tax = 0;
    double discounts = 0;
    double total = 0;
    double items = 0;
};

PurchaseFigures purchaseFigures(Db &db, std::int64_t tenantId, const businessday::Period &period);

/// One ledger account of the shop's chart.
struct Account {
    std::string code;
    std::string name;
    std::string type;    // asset, liability, equity, revenue, expense
    std::string section; // where the statements place it: current_assets, current_liabilities,
                         // equity, revenue, cost_of_goods_sold, operating_expenses
};

/// The chart the journal posts to, in the order statements list it.
const std::vector<Account> &chartOfAccounts();

/// What the journal posted to one account over a period, in whole paise.
struct AccountTotals {
    Account account;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
};

/// The journal of a period summed per account, in chart order; accounts without postings are
/// left out. The journal is derived from the documents themselves: sales (with the cost of
/// their goods at the time of sale), purchases, payments, stock adjustments, opening stock and
/// returns, every entry balanced, so the debits of any period equal its credits.
std::vector<AccountTotals> ledger(Db &db, std::int64_t tenantId, const businessday::Period &period);

/// Revenue less expenses of the ledger, in paise.
std::int64_t netProfitPaise(const std::vector<AccountTotals> &ledger);

} // namespace devserver::figures
