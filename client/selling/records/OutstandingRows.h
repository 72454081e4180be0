#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavel::selling {

/// A sale not yet fully paid (an element of the receivables answer's `data`). Amounts are read as
/// numbers; a missing or unreadable amount is 0.
struct ReceivableRow {
    QString saleId;
    QString saleNumber;
    std::optional<QString> customerName;
    /// The customer's id (`customer_id`), for the customer's ledger; absent for a walk-in sale.
    std::optional<QString> customerId;
    /// Shown as received.
    QString saleDate;
    double totalAmount = 0;
    double amountPaid = 0;
    double balanceDue = 0;
    /// Whole days; absent when the back end sent none.
    std::optional<int> ageDays;
    /// "paid", "partial" or another state such as "unpaid", as received.
    QString paymentStatus;
    /// What a payment of this row settles (`reference_type`, `reference_id`): the sale itself,
    /// or for a row of a customer's opening balance, that balance.
    QString referenceType = QStringLiteral("sale");
    QString referenceId;

    static ReceivableRow fromJson(const QJsonObject &json);
};

/// A purchase not yet fully paid (an element of the payables answer's `data`). The amount already
/// paid is `paid_amount` here, not `amount_paid` as for a receivable.
struct PayableRow {
    QString purchaseId;
    QString purchaseNumber;
    std::optional<QString> supplierName;
    /// The supplier's id (`supplier_id`), for the supplier's ledger.
    std::optional<QString> supplierId;
    QString purchaseDate;
    double totalAmount = 0;
    double paidAmount = 0;
    double balanceDue = 0;
    std::optional<int> ageDays;
    QString paymentStatus;
    /// What a payment of this row settles: the purchase, or a supplier's opening balance.
    QString referenceType = QStringLiteral("purchase");
    QString referenceId;

    static PayableRow fromJson(const QJsonObject &json);
};

/// One age range of the aging summary: its key as the back end names it ("0-30") and its value.
struct AgingEntry {
    QString key;
    double value = 0;

    friend bool operator==(const AgingEntry &, const AgingEntry &) = default;
};

/// The aging summary in the order the back end wrote its keys (the client adds and sorts nothing).
using AgingSummary = QList<AgingEntry>;

/// The receivables or payables answer: the rows of `data` and the `aging` summary (absent when
/// the answer has none).
template <typename Row> struct OutstandingAnswer {
    QList<Row> rows;
    std::optional<AgingSummary> aging;
};

using ReceivablesAnswer = OutstandingAnswer<ReceivableRow>;
using PayablesAnswer = OutstandingAnswer<PayableRow>;

/// Reads an answer body. JSON objects do not keep the order of their keys, so the aging
/// summary's order is taken from the body's text. nullopt when the body is not a JSON object.
std::optional<ReceivablesAnswer> readReceivables(const QByteArray &body);
std::optional<PayablesAnswer> readPayables(const QByteArray &body);

/// The keys of the top-level object's member `member` (itself an object) in the order they
/// appear in `json`, each once. Empty when `json` is not a JSON object or has no such member.
QStringList memberKeyOrder(const QByteArray &json, const QString &member);

} // namespace tavel::selling
