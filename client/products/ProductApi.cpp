#include "ProductApi.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace tavel::products::productapi {

QList<ProductRecord> productsFromAnswer(const QJsonValue &answer) {
    const QJsonArray products = answer.toObject().value(QLatin1String("products")).toArray();
    QList<ProductRecord> records;
    records.reserve(products.size());
    for (const QJsonValue &product : products)
        records.append(ProductRecord::fromJson(product.toObject()));
    return records;
}

QString barcodePath(const QString &code) {
    // Every byte outside the unreserved set is escaped, "/" and spaces included, so the code
    // stays one segment whatever it holds.
    return QStringLiteral("/api/products/barcode/") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

namespace {

core::QueryParams paramsOf(const ProductQuery &query) {
    core::QueryParams params;
    if (query.category)
        params.append({QStringLiteral("category"), *query.category});
    if (query.isActive)
        params.append({QStringLiteral("is_active"),
                       *query.isActive ? QStringLiteral("true") : QStringLiteral("false")});
    if (query.limit)
        params.append({QStringLiteral("limit"), *query.limit});
    if (query.offset)
        params.append({QStringLiteral("offset"), *query.offset});
    return params;
}

} // namespace

QCoro::Task<QList<ProductRecord>> listProducts(core::ApiClient *api, ProductQuery query) {
    const CataloguePtr catalogue = co_await listCatalogue(api, std::move(query));
    co_return catalogue->records();
}

QCoro::Task<CataloguePtr> listCatalogue(core::ApiClient *api, ProductQuery query) {
    // The list can be the whole catalogue: read from its bytes, not through QJsonDocument.
    const core::RawAnswer answer =
        co_await api->getBytes(QStringLiteral("/api/products"), paramsOf(query));
    // A large shop's list takes a good part of a second to read: it is read on a worker thread,
    // so that the window keeps taking keys and painting meanwhile. The catalogue it makes is
    // never changed afterwards, so it is safe to hand over.
    struct Read {
        CataloguePtr catalogue;
        std::exception_ptr failure;
    };
    // Started in a statement of its own: GCC 12 destroys a lambda made inside a co_await
    // expression twice.
    QFuture<Read> reading = QtConcurrent::run([bytes = answer.bytes]() -> Read {
        try {
            return {catalogueFromBytes(bytes), nullptr};
        } catch (...) {
            return {nullptr, std::current_exception()};
        }
    });
    const Read read = co_await reading;
    if (read.failure)
        std::rethrow_exception(read.failure);
    co_return read.catalogue;
}

QCoro::Task<ProductRecord> createProduct(core::ApiClient *api, QJsonObject body) {
    const QJsonValue answer = co_await api->post(QStringLiteral("/api/products"), body);
    co_return ProductRecord::fromJson(answer.toObject().value(QLatin1String("product")).toObject());
}

QCoro::Task<QList<StockHistoryEntry>> stockHistory(core::ApiClient *api, QString productId,
                                                   int limit) {
    const QString path = QStringLiteral("/api/products/%1/stock-history")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(productId)));
    core::QueryParams params;
    params.append({QStringLiteral("limit"), limit});
    const QJsonValue answer = co_await api->get(path, params);
    QList<StockHistoryEntry> entries;
    for (const QJsonValue &item : answer.toObject().value(QLatin1String("history")).toArray())
        entries.append(StockHistoryEntry::fromJson(item.toObject()));
    co_return entries;
}

QCoro::Task<std::optional<ProductRecord>> findByBarcode(core::ApiClient *api, QString code) {
    core::RequestOptions options;
    options.silent404 = true;
    const QJsonValue answer = co_await api->get(barcodePath(code), {}, options);
    const QJsonValue product = answer.toObject().value(QLatin1String("product"));
    if (!product.isObject())
        co_return std::nullopt;
    co_return ProductRecord::fromJson(product.toObject());
}

} // namespace tavel::products::productapi
