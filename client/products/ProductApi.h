#pragma once

#include "ProductCatalogue.h"
#include "ProductRecord.h"
#include "StockHistoryEntry.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace tavel::core {
class ApiClient;
}

namespace tavel::products {

/// Which products to list; each key is sent only when given.
struct ProductQuery {
    std::optional<QString> category;
    std::optional<bool> isActive;
    std::optional<int> limit;
    std::optional<int> offset;
};

/// The catalogue's back-end calls. They fail with the API client's errors; `api` must outlive
/// the call (the session's client does).
namespace productapi {

constexpr int defaultHistoryLimit = 50;

QCoro::Task<QList<ProductRecord>> listProducts(core::ApiClient *api, ProductQuery query = {});
/// The same list as a compact catalogue, which screens share.
QCoro::Task<CataloguePtr> listCatalogue(core::ApiClient *api, ProductQuery query = {});
/// The body as the product form builds it; answers the created product.
QCoro::Task<ProductRecord> createProduct(core::ApiClient *api, QJsonObject body);
QCoro::Task<QList<StockHistoryEntry>> stockHistory(core::ApiClient *api, QString productId,
                                                   int limit = defaultHistoryLimit);
/// The product with this barcode, or none when the back end knows no such code (404).
QCoro::Task<std::optional<ProductRecord>> findByBarcode(core::ApiClient *api, QString code);

/// The products of a list answer (its `products` array); anything else gives none.
QList<ProductRecord> productsFromAnswer(const QJsonValue &answer);
/// The same, read straight from the answer's bytes; fails with core::ClientError when they are
/// no JSON.
QList<ProductRecord> productsFromBytes(const QByteArray &bytes);
CataloguePtr catalogueFromBytes(const QByteArray &bytes);
/// The path of the barcode look-up, the code written as one percent-encoded path segment.
QString barcodePath(const QString &code);

} // namespace productapi
} // namespace tavel::products
