#pragma once

#include <QJsonObject>
#include <QString>

namespace tavel::documents {

/// The business settings a receipt or an invoice prints, read from the tenant's settings record.
/// Every field may be absent in the record: texts are then empty.
struct InvoiceSettings {
    QString businessName;
    QString logoUrl;
    QString addressStreet;
    QString addressCity;
    QString addressState;
    QString addressPincode;
    QString phone;
    QString gstin;
    QString email;
    QString stateName;
    QString invoiceTitle;
    QString invoiceFooterText;
    /// The HSN/SAC column is shown unless the record says false.
    bool showHsnColumn = true;
    /// The UPI payment code is printed only when the record says true.
    bool showUpiQr = false;
    QString upiId;
    QString defaultInvoiceFormat;

    /// Reads the settings record (the store's `tenantSettings`). Texts given as numbers are
    /// written in their shortest form; null and missing values are empty. The two switches
    /// accept booleans and the numbers 0 and 1.
    static InvoiceSettings fromJson(const QJsonObject &json);

    friend bool operator==(const InvoiceSettings &, const InvoiceSettings &) = default;
};

/// The parties and figures a document prints, worked out once from the sale and the settings.
struct SellerParty {
    /// `business_name`, else the signed-in user's tenant name, else empty (the document then
    /// prints its own placeholder).
    QString name;
    /// City, state and PIN code, the non-empty ones joined by ", ".
    QString cityLine;
    /// `state_name`, else `address_state`; empty when neither is set.
    QString placeOfSupply;

    static SellerParty from(const InvoiceSettings &settings, const QString &tenantName);
};

} // namespace tavel::documents
