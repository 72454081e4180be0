// The tenant settings answer (GET /api/v1/tenant/settings) as the auth gate keeps it in the store
// (its `data` object), read back as the receipt and invoice read it: the invoice settings, the
// seller party and the UPI payment code.

#include "FuzzSupport.h"

#include "core/AppStore.h"
#include "documents/InvoiceSettings.h"
#include "documents/UpiCode.h"

using namespace tavel::documents;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::optional<QJsonValue> answer =
        tavel::fuzz::readAnswer(tavel::fuzz::bytes(data, size));
    if (!answer)
        return 0;

    tavel::core::AppStore store;
    store.setTenantSettings(answer->toObject().value(u"data").toObject());
    const InvoiceSettings settings =
        InvoiceSettings::fromJson(store.tenantSettings().value_or(QJsonObject{}));
    // What the views see under the store's property.
    TAVEL_FUZZ_CHECK(InvoiceSettings::fromJson(store.property("tenantSettings").toJsonObject()) ==
                     settings);

    const SellerParty seller = SellerParty::from(settings, QStringLiteral("Tenant"));
    TAVEL_FUZZ_CHECK(!seller.name.isEmpty());

    const QString text = UpiPayment::paymentText(settings.upiId, settings.businessName, 1180.5);
    TAVEL_FUZZ_CHECK(text.startsWith(QLatin1String("upi://pay?pa=")));
    const std::optional<UpiPayment> upi =
        UpiPayment::make(settings.showUpiQr, settings.upiId, settings.businessName, 1180.5);
    TAVEL_FUZZ_CHECK(!upi || (settings.showUpiQr && !settings.upiId.isEmpty()));
    if (upi) {
        TAVEL_FUZZ_CHECK(upi->text == text);
        TAVEL_FUZZ_CHECK(upi->code.size > 0 &&
                         upi->code.modules.size() == qsizetype(upi->code.size) * upi->code.size);
    }
    return 0;
}
