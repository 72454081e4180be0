#include "Statements.h"

#include "core/Numbers.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tavel::insight {

namespace {

QJsonObject payloadOf(const QJsonValue &answer) {
    const QJsonObject whole = answer.toObject();
    const QJsonValue data = whole.value(u"data");
    return data.isObject() ? data.toObject() : whole;
}

QString textOf(const QJsonValue &value) {
    return core::jsonText(value);
}

double number(const QJsonValue &value) {
    return core::toNumber(value, 0);
}

/// The first of the keys the object has (even when its value is 0 or empty).
QJsonValue firstPresent(const QJsonObject &object, QLatin1StringView first,
                        QLatin1StringView second) {
    const QJsonValue a = object.value(first);
    if (!a.isUndefined() && !a.isNull())
        return a;
    return object.value(second);
}

/// Statement lines ({code, name, amount}) as account lines on the debit or the credit side.
QList<AccountLine> linesOf(const QJsonValue &lines, const QString &type, bool credit) {
    QList<AccountLine> list;
    for (const QJsonValue &v : lines.toArray()) {
        const QJsonObject line = v.toObject();
        AccountLine a;
        a.accountCode = textOf(line.value(u"code"));
        a.accountName = textOf(line.value(u"name"));
        a.accountType = type;
        const double amount = number(line.value(u"amount"));
        (credit ? a.creditTotal : a.debitTotal) = amount;
        a.balance = amount;
        list.append(a);
    }
    return list;
}

} // namespace

TrialBalance trialBalanceOf(const QJsonValue &answer) {
    const QJsonObject p = payloadOf(answer);
    TrialBalance t;
    t.fromDate = textOf(p.value(u"from_date"));
    t.toDate = textOf(p.value(u"to_date"));
    for (const QJsonValue &v : p.value(u"accounts").toArray()) {
        const QJsonObject a = v.toObject();
        AccountLine line;
        line.accountCode =
            textOf(firstPresent(a, QLatin1StringView("code"), QLatin1StringView("account_code")));
        line.accountName =
            textOf(firstPresent(a, QLatin1StringView("name"), QLatin1StringView("account_name")));
        line.accountType = textOf(a.value(u"account_type"));
        line.debitTotal = number(a.value(u"debit_total"));
        line.creditTotal = number(a.value(u"credit_total"));
        line.balance = number(
            firstPresent(a, QLatin1StringView("net_balance"), QLatin1StringView("balance")));
        t.accounts.append(line);
    }
    t.totalDebits = number(p.value(u"total_debits"));
    t.totalCredits = number(p.value(u"total_credits"));
    return t;
}

ProfitAndLoss profitAndLossOf(const QJsonValue &answer) {
    const QJsonObject p = payloadOf(answer);
    ProfitAndLoss s;
    s.fromDate = textOf(p.value(u"from_date"));
    s.toDate = textOf(p.value(u"to_date"));
    const QJsonObject revenue = p.value(u"revenue").toObject();
    s.revenue = linesOf(revenue.value(u"lines"), QStringLiteral("REVENUE"), true);
    s.revenueTotal = number(revenue.value(u"total"));
    for (const char *section : {"cost_of_goods_sold", "operating_expenses", "financial_expenses"}) {
        const QJsonObject part = p.value(QLatin1StringView(section)).toObject();
        s.expenses += linesOf(part.value(u"lines"), QStringLiteral("EXPENSE"), false);
        s.expensesTotal += number(part.value(u"total"));
    }
    s.netProfit = number(p.value(u"net_profit"));
    return s;
}

BalanceSheet balanceSheetOf(const QJsonValue &answer) {
    const QJsonObject p = payloadOf(answer);
    BalanceSheet b;
    b.asOfDate = textOf(p.value(u"as_of_date"));
    const QJsonObject assets = p.value(u"assets").toObject();
    b.assets = linesOf(assets.value(u"current_assets").toObject().value(u"lines"), {}, false) +
               linesOf(assets.value(u"fixed_assets").toObject().value(u"lines"), {}, false);
    b.assetsTotal = number(assets.value(u"total"));
    const QJsonObject liabilities = p.value(u"liabilities").toObject();
    b.liabilities =
        linesOf(liabilities.value(u"current_liabilities").toObject().value(u"lines"), {}, false) +
        linesOf(liabilities.value(u"long_term_liabilities").toObject().value(u"lines"), {}, false);
    b.liabilitiesTotal = number(liabilities.value(u"total"));
    const QJsonValue equity = p.value(u"equity");
    if (equity.isArray()) {
        b.equity = linesOf(equity, {}, false);
    } else {
        b.equity = linesOf(equity.toObject().value(u"lines"), {}, false);
        b.equityTotal = number(equity.toObject().value(u"total"));
    }
    b.balanced = p.value(u"is_balanced").toBool(false);
    return b;
}

QString titleWords(const QString &text) {
    QStringList words = QString(text).replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString &w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(u' ');
}

} // namespace tavel::insight
