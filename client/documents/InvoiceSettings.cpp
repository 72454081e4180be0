/*
 * Reads the tenant's settings record into InvoiceSettings and works out the seller's printed
 * details from it. fromJson reads every key through two helpers that put up with wrong types: text
 * for the texts and flag for the two switches. A missing or mistyped key therefore gives an empty
 * text or the switch's default, and reading never fails. SellerParty::from then picks the
 * fallbacks: the tenant name when no business name is set, and the address state when no state
 * name is.
 */
#include "InvoiceSettings.h"

#include <QLocale>

namespace tavel::documents {

namespace {

// A string is returned as it is, and a number in its shortest form, so 560001 gives "560001".
// Anything else, null or missing included, gives an empty text.
QString text(const QJsonObject &json, const char *key) {
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return {};
}

/// True or false when the record says so (a boolean, or the numbers 1 and 0); else `fallback`.
bool flag(const QJsonObject &json, const char *key, bool fallback) {
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (value.isBool())
        return value.toBool();
    // Any nonzero number counts as true, so 2 or 0.5 also switch it on.
    if (value.isDouble())
        return value.toDouble() != 0;
    return fallback;
}

} // namespace

InvoiceSettings InvoiceSettings::fromJson(const QJsonObject &json) {
    InvoiceSettings s;
    s.businessName = text(json, "business_name");
    s.logoUrl = text(json, "logo_url");
    s.addressStreet = text(json, "address_street");
    s.addressCity = text(json, "address_city");
    s.addressState = text(json, "address_state");
    s.addressPincode = text(json, "address_pincode");
    s.phone = text(json, "phone");
    s.gstin = text(json, "gstin");
    s.email = text(json, "email");
    s.stateName = text(json, "state_name");
    s.invoiceTitle = text(json, "invoice_title");
    s.invoiceFooterText = text(json, "invoice_footer_text");
    // These fallbacks match the struct's own member defaults, so an absent key leaves the switch
    // as a default-built struct has it.
    s.showHsnColumn = flag(json, "show_hsn_column", true);
    s.showUpiQr = flag(json, "show_upi_qr", false);
    s.upiId = text(json, "upi_id");
    s.defaultInvoiceFormat = text(json, "default_invoice_format");
    return s;
}

SellerParty SellerParty::from(const InvoiceSettings &settings, const QString &tenantName) {
    SellerParty seller;
    seller.name = settings.businessName.isEmpty() ? tenantName : settings.businessName;
    // The city line is built only when a city or a state is set, so a PIN code alone leaves it
    // empty. With city "Pune", no state and PIN "411001" it reads "Pune, 411001".
    if (!settings.addressCity.isEmpty() || !settings.addressState.isEmpty()) {
        QStringList parts;
        for (const QString &part :
             {settings.addressCity, settings.addressState, settings.addressPincode})
            if (!part.isEmpty())
                parts.append(part);
        seller.cityLine = parts.join(QStringLiteral(", "));
    }
    // An empty state name falls back to the address state, which may itself be empty.
    seller.placeOfSupply =
        settings.stateName.isEmpty() ? settings.addressState : settings.stateName;
    return seller;
}

} // namespace tavel::documents
