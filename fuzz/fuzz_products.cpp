// The product list answer (GET /api/products), and the single product of a barcode look-up or a
// creation, read into records and loaded into the list model the screens show, with its barcode
// index.

#include "FuzzSupport.h"

#include "products/ProductApi.h"
#include "products/ProductListModel.h"
#include "products/ProductRecord.h"

#include <cmath>

using tavel::products::ProductListModel;
using tavel::products::ProductRecord;

namespace {

void checkRecord(const ProductRecord &product) {
    // Amounts are read through toNumber, which never hands arithmetic a non-finite value.
    TAVEL_FUZZ_CHECK(std::isfinite(product.gst()));
    TAVEL_FUZZ_CHECK(std::isfinite(product.stock()));
    TAVEL_FUZZ_CHECK(std::isfinite(product.cost()));
    TAVEL_FUZZ_CHECK(std::isfinite(product.price()));
    TAVEL_FUZZ_CHECK(!product.barcode || !product.barcode->isEmpty());
    const QVariantMap map = product.toVariantMap();
    TAVEL_FUZZ_CHECK(map.contains(QStringLiteral("barcode")) == product.barcode.has_value());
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

    checkRecord(
        ProductRecord::fromJson(answer->toObject().value(QLatin1String("product")).toObject()));

    const QList<ProductRecord> products = tavel::products::productapi::productsFromAnswer(*answer);
    for (const ProductRecord &product : products)
        checkRecord(product);

    ProductListModel model;
    model.setProducts(products);
    TAVEL_FUZZ_CHECK(model.count() == products.size());
    const QList<int> roles = model.roleNames().keys();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        for (int role : roles)
            (void)model.data(index, role);
        const ProductRecord &product = products.at(row);
        TAVEL_FUZZ_CHECK(model.findById(product.id).has_value());
        if (product.barcode) {
            // Scanning any product's barcode finds a product with that barcode.
            const std::optional<ProductRecord> found = model.findByBarcode(*product.barcode);
            TAVEL_FUZZ_CHECK(found && found->barcode);
            TAVEL_FUZZ_CHECK(found->barcode->toCaseFolded() == product.barcode->toCaseFolded());
        }
    }
    return 0;
}
