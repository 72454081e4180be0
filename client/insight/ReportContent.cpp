/*
 * Produces the report screen's stat cards and the PDF export for each report kind in reportKinds.
 * screenCards turns the sales summary, or another kind's report object, into rows of StatCards.
 * reportPdf draws a header band and summary cards, then tables for the inventory and accounting
 * kinds. For purchases, returns, profit and loss and the balance sheet it reuses screenCards, so
 * the screen and the PDF show the same figures. Each PDF drawing call returns the top for the next
 * element, which is threaded through as y.
 */
#include "ReportContent.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QJsonArray>

#include <cmath>

namespace tavel::insight {

namespace {

using ui::format::fixed;
using ui::format::fixedNumber;

double num(const QJsonObject &o, const char *key) {
    return core::toNumber(o.value(QLatin1StringView(key)), 0);
}
QString money(const QJsonObject &o, const char *key) {
    return fixedNumber(num(o, key));
}
// Uses up to 15 significant digits, so a whole count such as 12.0 prints as "12", with no
// decimals.
QString count(const QJsonObject &o, const char *key) {
    return QString::number(num(o, key), 'g', 15);
}
QString asIs(const QJsonObject &o, const char *key) {
    return core::jsonText(o.value(QLatin1StringView(key)));
}
QString quantity(const QJsonObject &o, const char *key) {
    return ui::format::quantity(num(o, key));
}

QJsonArray inventoryRows(const QJsonValue &report) {
    return report.toObject().value(u"data").toArray();
}

// The pagination total is preferred. When it is 0 or absent, the number of rows in this answer is
// used. Example: a total of 240 with 50 rows gives "240", and no pagination with 50 rows gives
// "50".
QString totalProducts(const QJsonValue &report) {
    const double total =
        core::toNumber(report.toObject().value(u"pagination").toObject().value(u"total"), 0);
    return QString::number(total != 0 ? total : double(inventoryRows(report).size()), 'g', 15);
}

// Sums stock_value only over the rows present in this answer.
QString totalStockValue(const QJsonValue &report) {
    double sum = 0;
    for (const QJsonValue &row : inventoryRows(report))
        sum += core::toNumber(row.toObject().value(u"stock_value"), 0);
    return fixedNumber(sum);
}

// Zero counts as profit, with an "up" trend.
StatCard profitCard(double profit) {
    return {QStringLiteral("Net Profit"), fixedNumber(profit),
            profit >= 0 ? QStringLiteral("up") : QStringLiteral("down"),
            profit >= 0 ? QStringLiteral("Profit") : QStringLiteral("Loss")};
}

// Account names are cut to 32 characters. With a balance, the row has six cells for the trial
// balance table. Without one, it has three cells for amountTable.
QStringList accountRow(const AccountLine &a, bool withBalance) {
    QStringList row{a.accountCode, a.accountName.left(32)};
    if (withBalance)
        row << titleWords(a.accountType) << fixedNumber(a.debitTotal)
            << fixedNumber(a.creditTotal) << fixedNumber(a.balance);
    else
        row << fixedNumber(a.balance);
    return row;
}

// Draws a heading, one row per account and a Total row with an empty code cell. It returns the top
// below the table so the next section can follow it.
qreal amountTable(documents::ReportPdf &pdf, const QString &title, const QList<AccountLine> &lines,
                  double total, qreal y) {
    y = pdf.heading(title, y);
    QList<QStringList> rows;
    for (const AccountLine &a : lines)
        rows << accountRow(a, false);
    rows << QStringList{QString(), QStringLiteral("Total"), fixedNumber(total)};
    return pdf.table({QStringLiteral("Code"), QStringLiteral("Account"), QStringLiteral("Amount")},
                     rows, y, {25, 112, 45});
}

// Only the title and value carry over to the PDF card.
QList<documents::SummaryCard> pdfCards(const QList<StatCard> &cards) {
    QList<documents::SummaryCard> list;
    for (const StatCard &c : cards)
        list.append({c.title, c.value});
    return list;
}

} // namespace

// Built once on first use. Only the last three kinds pass a fourth member, set to true.
const QList<ReportKind> &reportKinds() {
    static const QList<ReportKind> kinds{
        {QStringLiteral("sales"), QStringLiteral("Sales Report"), QStringLiteral("Sales Report")},
        {QStringLiteral("purchases"), QStringLiteral("Purchases Report"),
         QStringLiteral("Purchases Report")},
        {QStringLiteral("inventory"), QStringLiteral("Inventory Snapshot"),
         QStringLiteral("Inventory Snapshot")},
        {QStringLiteral("returns"), QStringLiteral("Returns Report"),
         QStringLiteral("Returns Report")},
        {QStringLiteral("tax"), QStringLiteral("Tax Summary"), QStringLiteral("GST / Tax Summary")},
        {QStringLiteral("trial_balance"), QStringLiteral("Trial Balance"),
         QStringLiteral("Trial Balance"), true},
        {QStringLiteral("profit_loss"), QStringLiteral("Profit & Loss"),
         QStringLiteral("Profit & Loss"), true},
        {QStringLiteral("balance_sheet"), QStringLiteral("Balance Sheet"),
         QStringLiteral("Balance Sheet"), true},
    };
    return kinds;
}

// A linear search. An unknown id gives nullopt, and reportPdf then returns a blank document.
std::optional<ReportKind> reportKind(const QString &id) {
    for (const ReportKind &k : reportKinds())
        if (k.id == id)
            return k;
    return std::nullopt;
}

/// The output tax the period kept: what its bills collected less what went back with returns,
/// so that collected less paid is the liability shown beside it.
QString netGstCollected(const QJsonObject &r) {
    // Works in whole hundredths so that the difference is exact. Example: 1850.40 less 120.15
    // becomes 185040 - 12015 = 173025, which gives 1730.25.
    return fixedNumber(
        static_cast<double>(std::llround(num(r, "total_gst_collected") * 100.0) -
                            std::llround(num(r, "returns_gst") * 100.0)) /
        100.0);
}

// A positive liability is "Payable" with an up trend, a negative one is "Credit" with a down
// trend, and zero is "Neutral". The value keeps its sign.
StatCard liabilityCard(const QString &title, double liability) {
    if (liability > 0)
        return {title, fixedNumber(liability), QStringLiteral("up"), QStringLiteral("Payable")};
    if (liability < 0)
        return {title, fixedNumber(liability), QStringLiteral("down"), QStringLiteral("Credit")};
    return {title, fixedNumber(liability), QStringLiteral("neutral"), QStringLiteral("Neutral")};
}

// Sales cards come only from the summary. Every other kind comes only from the report object, so
// the argument a kind does not use may be empty.
QList<QList<StatCard>> screenCards(const QString &kind, const std::optional<QJsonValue> &report,
                                   const std::optional<QJsonObject> &summary) {
    if (kind == u"sales") {
        if (!summary)
            return {};
        const QJsonObject &s = *summary;
        // Average sale is net revenue divided by the invoice count, and zero invoices give 0.
        // Example: 12000 over 40 invoices gives 300.
        const double invoices = num(s, "total_invoices");
        return {{{QStringLiteral("Total Sales"), asIs(s, "total_invoices")},
                 {QStringLiteral("Net Revenue"), money(s, "net_revenue")},
                 {QStringLiteral("GST Collected"), money(s, "net_gst_collected")},
                 {QStringLiteral("Avg Sale Value"),
                  fixedNumber(invoices > 0 ? num(s, "net_revenue") / invoices : 0)}},
                {{QStringLiteral("Gross Sales"), money(s, "gross_sales")},
                 {QStringLiteral("Discount Given"), money(s, "discounts")},
                 {QStringLiteral("Items Sold"), asIs(s, "total_items_sold")},
                 // Lines charged at another price than the list price: the owner sees how often
                 // prices are changed at the counter ("-" from a back end that does not say).
                 {QStringLiteral("Price Changes"),
                  s.contains(u"price_changed_lines") ? count(s, "price_changed_lines")
                                                     : QStringLiteral("-"),
                  {},
                  QStringLiteral("lines sold at a changed price")}}};
    }
    if (!report)
        return {};
    const QJsonObject r = report->toObject();
    if (kind == u"purchases")
        return {{{QStringLiteral("Total Purchases"), count(r, "total_purchases")},
                 {QStringLiteral("Total Cost"), money(r, "net_amount")},
                 {QStringLiteral("GST Paid"), money(r, "tax_amount")}},
                {{QStringLiteral("Gross Amount"), money(r, "gross_amount")},
                 {QStringLiteral("Items Purchased"), count(r, "total_items_purchased")}}};
    if (kind == u"inventory")
        return {{{QStringLiteral("Total Products"), totalProducts(*report)},
                 {QStringLiteral("Total Stock Value"), totalStockValue(*report)}}};
    if (kind == u"returns")
        return {{{QStringLiteral("Total Returns"), count(r, "total_returns")},
                 {QStringLiteral("Total Refunds"), money(r, "total_refund_amount")},
                 {QStringLiteral("Qty Returned"), quantity(r, "total_quantity_returned")}},
                {{QStringLiteral("Restockable"), count(r, "restockable_count")},
                 {QStringLiteral("Damaged"), count(r, "damaged_count")},
                 {QStringLiteral("Destroyed"), count(r, "destroyed_count")}}};
    if (kind == u"tax")
        return {{{QStringLiteral("GST Collected (Output)"), netGstCollected(r)},
                 {QStringLiteral("GST Paid (Input)"), money(r, "total_gst_paid")},
                 liabilityCard(QStringLiteral("Net GST Liability"),
                               num(r, "net_gst_liability"))}};
    if (kind == u"profit_loss") {
        const ProfitAndLoss p = profitAndLossOf(*report);
        return {{{QStringLiteral("Total Revenue"), fixedNumber(p.revenueTotal)},
                 {QStringLiteral("Total Expenses"), fixedNumber(p.expensesTotal)},
                 profitCard(p.netProfit)}};
    }
    if (kind == u"balance_sheet") {
        const BalanceSheet b = balanceSheetOf(*report);
        return {{{QStringLiteral("Total Assets"), fixedNumber(b.assetsTotal)},
                 {QStringLiteral("Total Liabilities"), fixedNumber(b.liabilitiesTotal)},
                 {QStringLiteral("Net Worth (Equity)"), fixedNumber(b.equityTotal)}}};
    }
    // A kind with no cards here gives an empty list.
    return {};
}

documents::ReportPdf reportPdf(const QString &kind, const QString &from, const QString &to,
                               const QJsonValue &report) {
    using documents::ReportPdf;
    ReportPdf pdf;
    const std::optional<ReportKind> k = reportKind(kind);
    if (!k)
        return pdf;
    pdf.headerBand(k->pdfTitle, from, to, 1);
    const QJsonObject r = report.toObject();
    // Kinds that draw nothing after their cards ignore the top that summaryCards returns.
    qreal y = ReportPdf::firstCardsTop;

    if (kind == u"sales") {
        // The PDF reads its sales figures from the report object under its own keys, total_sales,
        // gross_amount and discount_amount, not from the summary the screen uses.
        const double sales = num(r, "total_sales");
        // The same figures as the screen's cards: revenue without GST after discounts and
        // returns, and the GST kept after returns.
        pdf.summaryCards({{QStringLiteral("Total Sales"), count(r, "total_sales")},
                          {QStringLiteral("Net Revenue"), money(r, "net_revenue")},
                          {QStringLiteral("GST Collected"), money(r, "net_gst_collected")},
                          {QStringLiteral("Avg Sale Value"),
                           fixedNumber(sales > 0 ? num(r, "net_revenue") / sales : 0)},
                          {QStringLiteral("Gross Amount"), money(r, "gross_amount")},
                          {QStringLiteral("Discount Given"), money(r, "discount_amount")}},
                         y);
    } else if (kind == u"purchases" || kind == u"returns") {
        QList<StatCard> cards;
        // The rows of screen cards are flattened into one list for the PDF. No summary is needed
        // because only sales reads it.
        for (const auto &row : screenCards(kind, report, std::nullopt))
            cards += row;
        pdf.summaryCards(pdfCards(cards), y);
    } else if (kind == u"tax") {
        const double liability = num(r, "net_gst_liability");
        // Example: a liability of -320 gives the label "Net GST Liability (Credit)".
        const QString word = liabilityCard(QString(), liability).trendValue;
        pdf.summaryCards({{QStringLiteral("GST Collected (Output)"), netGstCollected(r)},
                          {QStringLiteral("GST Paid (Input)"), money(r, "total_gst_paid")},
                          {QStringLiteral("Net GST Liability (%1)").arg(word),
                           fixedNumber(liability)},
                          {QStringLiteral("CGST"), money(r, "total_cgst")},
                          {QStringLiteral("SGST"), money(r, "total_sgst")},
                          {QStringLiteral("IGST"), money(r, "total_igst")}},
                         y);
    } else if (kind == u"inventory") {
        y = pdf.summaryCards({{QStringLiteral("Total Products"), totalProducts(report)},
                              {QStringLiteral("Total Stock Value"), totalStockValue(report)}},
                             y);
        y = pdf.heading(QStringLiteral("Product Details"), y);
        QList<QStringList> rows;
        for (const QJsonValue &v : inventoryRows(report)) {
            const QJsonObject p = v.toObject();
            const QString sku = core::jsonText(p.value(u"sku"));
            const QString name = core::jsonText(p.value(u"name")).left(28);
            rows << QStringList{sku.isEmpty() ? QString() : sku,
                                name.isEmpty() ? QString() : name,
                                asIs(p, "current_stock"),
                                money(p, "cost_price"),
                                money(p, "selling_price"),
                                money(p, "stock_value"),
                                p.value(u"is_low_stock").toBool() ? QStringLiteral("Low")
                                                                  : QStringLiteral("OK")};
        }
        // The name column is narrowed so that the seven columns fit between the margins; names
        // are cut to 28 characters, which fit it.
        pdf.table({QStringLiteral("SKU"), QStringLiteral("Product Name"), QStringLiteral("Stock"),
                   QStringLiteral("Cost Price"), QStringLiteral("Sell Price"),
                   QStringLiteral("Stock Value"), QStringLiteral("Status")},
                  rows, y, {25, 45, 18, 25, 25, 28, 16});
    } else if (kind == u"trial_balance") {
        const TrialBalance t = trialBalanceOf(report);
        y = pdf.summaryCards({{QStringLiteral("Total Debits"), fixedNumber(t.totalDebits)},
                              {QStringLiteral("Total Credits"), fixedNumber(t.totalCredits)},
                              {QStringLiteral("Accounts"), QString::number(t.accounts.size())}},
                             y);
        QList<QStringList> rows;
        for (const AccountLine &a : t.accounts)
            rows << accountRow(a, true);
        pdf.table({QStringLiteral("Code"), QStringLiteral("Account"), QStringLiteral("Type"),
                   QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Balance")},
                  rows, y, {18, 56, 26, 28, 28, 26});
    } else if (kind == u"profit_loss") {
        const ProfitAndLoss p = profitAndLossOf(report);
        // value(0) takes the single row of cards, or an empty list if there is none.
        QList<StatCard> cards = screenCards(kind, report, std::nullopt).value(0);
        y = pdf.summaryCards(pdfCards(cards), y);
        y = amountTable(pdf, QStringLiteral("Revenue"), p.revenue, p.revenueTotal, y);
        amountTable(pdf, QStringLiteral("Expenses"), p.expenses, p.expensesTotal, y);
    } else if (kind == u"balance_sheet") {
        const BalanceSheet b = balanceSheetOf(report);
        QList<StatCard> cards = screenCards(kind, report, std::nullopt).value(0);
        y = pdf.summaryCards(pdfCards(cards), y);
        // The warning is drawn as a heading, with 2 added below it before the assets table.
        if (!b.balanced)
            y = pdf.heading(QStringLiteral("Balance sheet is not balanced — some manual journal "
                                           "entries may be missing."),
                            y) +
                2;
        y = amountTable(pdf, QStringLiteral("Assets"), b.assets, b.assetsTotal, y);
        y = amountTable(pdf, QStringLiteral("Liabilities"), b.liabilities, b.liabilitiesTotal, y);
        // The top returned by the last table is not needed.
        amountTable(pdf, QStringLiteral("Equity"), b.equity, b.equityTotal, y);
    }
    return pdf;
}

} // namespace tavel::insight
