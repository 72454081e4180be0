#pragma once

#include <QDate>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace tavel::products {

/// `full` from the inventory screen, `quick` at the counter after a scan of an unknown code.
enum class ProductFormMode { Full, Quick };

/// What the product form edits: texts as typed, and the input-tax-credit flag.
struct ProductFormRecord {
    QString sku;
    QString barcode;
    QString name;
    QString unit = QStringLiteral("pcs");
    QString hsnCode;
    QString costPrice;
    QString sellingPrice;
    QString gstRate = QStringLiteral("18");
    QString initialStock;
    bool claimItc = false;
    /// YYYY-MM-DD.
    QString openingStockDate;
    QString openingInvoiceNo;

    /// The record a fresh opening starts from.
    static ProductFormRecord blank(const QString &prefilledBarcode, QDate utcToday);

    friend bool operator==(const ProductFormRecord &, const ProductFormRecord &) = default;
};

/// The credit that opening stock bought with GST would register.
struct OpeningCredit {
    /// Shown only when stock, cost and rate are all above 0.
    bool shown = false;
    /// stock × cost × rate / 100 with two decimals.
    QString amount;
};

namespace productform {

OpeningCredit openingCredit(const ProductFormRecord &record);

/// The warning for a purchase date that may not be sent: anything but a whole calendar date
/// written YYYY-MM-DD ("2025-1" half typed, "2025-02-30" no such day) or a date after `today`.
/// Empty for such a date, and for no date at all (none is sent then).
QString openingDateProblem(const QString &date, QDate today);

/// The create call's body for this mode: see the form's fields. The quick form sends no unit,
/// HSN code, cost or credit claim; the claim's date and invoice go only with a claim.
QJsonObject createBody(const ProductFormRecord &record, ProductFormMode mode);

/// The form's choice lists as [{value, label}], in order.
QVariantList gstSlabs();
QVariantList units();

} // namespace productform
} // namespace tavel::products

Q_DECLARE_METATYPE(tavel::products::ProductFormRecord)
