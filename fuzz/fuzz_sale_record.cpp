// A sale record (an element of the sales list, or the record the receipt dialog is opened with)
// read from an answer body, and written back to wire form: reading that gives the same record.

#include "FuzzSupport.h"

#include "documents/SaleRecord.h"

#include <cmath>

using tavel::documents::SaleLine;
using tavel::documents::SaleRecord;

namespace {

void checkRecord(const SaleRecord &sale) {
    for (double amount :
         {sale.subtotal, sale.gstTotal, sale.discount, sale.total, sale.igstOrGstTotal()})
        TAVEL_FUZZ_CHECK(std::isfinite(amount));
    for (const SaleLine &line : sale.items) {
        for (double amount :
             {line.quantity, line.unitPrice, line.gstRate, line.subtotal, line.gstAmount,
              line.total, line.cgstShare(), line.sgstShare(), line.igstShare()})
            TAVEL_FUZZ_CHECK(std::isfinite(amount));
        (void)line.quantityShown();
    }
    (void)sale.shownCustomer();
    (void)sale.documentNumber();
    (void)sale.isInterState();

    TAVEL_FUZZ_CHECK(SaleRecord::fromJson(sale.toJson()) == sale);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::optional<QJsonValue> answer =
        tavel::fuzz::readAnswer(tavel::fuzz::bytes(data, size));
    if (!answer)
        return 0;
    // One record as the body, and each record of a list answer.
    checkRecord(SaleRecord::fromJson(answer->toObject()));
    const QJsonValue list = answer->isArray() ? *answer : answer->toObject().value(u"data");
    for (const QJsonValue &sale : list.toArray())
        checkRecord(SaleRecord::fromJson(sale.toObject()));
    // The receipt dialog is handed the record from QML as a map.
    checkRecord(
        SaleRecord::fromJson(QJsonObject::fromVariantMap(answer->toObject().toVariantMap())));
    return 0;
}
