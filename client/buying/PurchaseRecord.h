#pragma once

#include "core/Money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavel::buying {

/// One line of a recorded purchase.
struct PurchaseItem {
    QString id;
    QString productName;
    QString productSku;
    /// As received ("3", "2.5").
    QString quantity;
    core::Money unitPrice;
    core::Money gstAmount;
    double gstRate = 0;
    core::Money total;
    std::optional<double> stockBefore;
    std::optional<double> stockAfter;
    std::optional<QString> ledgerId;

    static PurchaseItem fromJson(const QJsonObject &json);
};

/// A recorded purchase as the history and the details dialog read it; amounts in paise,
/// missing or non-numeric ones 0.
struct PurchaseRecord {
    QString id;
    QString purchaseNumber;
    QString purchaseDate;
    QString supplierName;
    std::optional<QString> supplierInvoiceNumber;
    QList<PurchaseItem> items;
    core::Money subtotal;
    core::Money taxAmount;
    core::Money discountAmount;
    core::Money totalAmount;
    QString status;
    QString paymentStatus;
    std::optional<QString> notes;
    QString createdAt;
    /// The lower-cased texts the search compares, made once when the record is read.
    QStringList searchTexts;

    static PurchaseRecord fromJson(const QJsonObject &json);

    /// An empty or blank search passes every purchase; otherwise the lower-cased text must be
    /// in the number, the supplier, the supplier's invoice number, or an item's name or SKU.
    bool matches(const QString &search) const;
};

/// A history answer: the listed purchases and the period's count on the back end, when given.
struct PurchasePage {
    QList<PurchaseRecord> rows;
    std::optional<qint64> total;

    static PurchasePage fromAnswer(const QJsonValue &answer);
};

/// The history's four cards and the sentence that says which purchases they describe.
struct PurchaseCards {
    QString count;
    QString spent;
    QString gst;
    QString average;
    QString note;
};

/// The cards all describe one set: the purchases shown (those listed that pass the search). The
/// note says so, and says when the list holds only the latest of more purchases in the period.
PurchaseCards purchaseCards(const QList<PurchaseRecord> &shown, qsizetype listed,
                            std::optional<qint64> periodTotal, bool searching);

/// `total` ÷ `count` to the nearest paisa (halves away from zero); 0 for no count.
core::Money averageOf(core::Money total, qint64 count);

/// Every word with its first letter in capitals ("partially paid" -> "Partially Paid").
QString capitalised(const QString &text);

} // namespace tavel::buying
