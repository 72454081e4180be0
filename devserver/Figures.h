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
    /// Lines of those bills charged at another price than the product's list price (a price
    /// changed at the counter), so the owner sees how often it happens.
    std::int64_t priceChangedLines = 0;

    // Returns dated in the period, whenever their sales were; rejected returns do not count.
    std::int64_t returns = 0;
    double returnedTaxable = 0; // the taxable part of the refunds
    double returnedGst = 0;     // the GST part of the refunds
    double returnedCgst = 0;    // that GST by head, as the bills charged it
    double returnedSgst = 0;
    double returnedIgst = 0;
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

#include "devserver/books/Journal.h"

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

/// The profit of a period as every statement, report and dashboard tells it, read from the
/// journal's totals, in paise. Net revenue is sales less returns and the discounts given on
/// bills; discounts received on purchases are other income, below the gross profit.
struct ProfitFigures {
    std::int64_t netRevenue = 0;
    std::int64_t costOfGoods = 0;
    std::int64_t grossProfit = 0;
    std::int64_t otherIncome = 0;
    std::int64_t operatingExpenses = 0;
    std::int64_t netProfit = 0;
};

ProfitFigures profitOf(const std::vector<books::AccountTotals> &totals);

/// The amount of an account on its natural side: debit for assets and expenses, credit for the
/// rest.
std::int64_t naturalAmount(const books::AccountTotals &t);

} // namespace devserver::figures
