// The receivables and payables answers (GET /api/v1/payments/receivables and .../payables),
// read from their raw bytes as the payments screen reads them: the rows, and the aging summary
// whose key order comes from the body's text.

#include "FuzzSupport.h"

#include "selling/records/OutstandingRows.h"

#include <QSet>

#include <cmath>

using namespace tavel::selling;

namespace {

/// The summary names each range of the parsed `aging` object exactly once.
template <typename Answer> void checkAging(const Answer &answer, const QByteArray &body) {
    const QJsonValue aging = QJsonDocument::fromJson(body).object().value(QLatin1String("aging"));
    TAVEL_FUZZ_CHECK(answer.aging.has_value() == aging.isObject());
    if (!answer.aging)
        return;
    QSet<QString> keys;
    for (const AgingEntry &entry : *answer.aging) {
        TAVEL_FUZZ_CHECK(std::isfinite(entry.value));
        TAVEL_FUZZ_CHECK(!keys.contains(entry.key));
        keys.insert(entry.key);
    }
    const QStringList parsed = aging.toObject().keys();
    TAVEL_FUZZ_CHECK(keys == QSet<QString>(parsed.cbegin(), parsed.cend()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray body = tavel::fuzz::bytes(data, size);
    const bool isObject = QJsonDocument::fromJson(body).isObject();

    const std::optional<ReceivablesAnswer> receivables = readReceivables(body);
    TAVEL_FUZZ_CHECK(receivables.has_value() == isObject);
    if (receivables) {
        for (const ReceivableRow &row : receivables->rows) {
            for (double amount : {row.totalAmount, row.amountPaid, row.balanceDue})
                TAVEL_FUZZ_CHECK(std::isfinite(amount));
            TAVEL_FUZZ_CHECK(!row.customerName || !row.customerName->isEmpty());
        }
        checkAging(*receivables, body);
    }

    const std::optional<PayablesAnswer> payables = readPayables(body);
    TAVEL_FUZZ_CHECK(payables.has_value() == isObject);
    if (payables) {
        for (const PayableRow &row : payables->rows) {
            for (double amount : {row.totalAmount, row.paidAmount, row.balanceDue})
                TAVEL_FUZZ_CHECK(std::isfinite(amount));
            TAVEL_FUZZ_CHECK(!row.supplierName || !row.supplierName->isEmpty());
        }
        checkAging(*payables, body);
    }
    return 0;
}
