#include "ProductStore.h"

#include "core/MutationBus.h"
#include "core/Session.h"

#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavel::products {

ProductStore::ProductStore(core::Session &session)
    : m_session(session) {
    // Any change to stock or money may change a listed product (its stock, its last movement).
    connect(session.mutations(), &core::MutationBus::mutated, this, &ProductStore::invalidate);
}

ProductStore::~ProductStore() = default;

ProductStore *ProductStore::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<ProductStore>())
        return kept;
    auto store = std::make_unique<ProductStore>(*session);
    ProductStore *made = store.get();
    session->addService(std::move(store));
    return made;
}

QString ProductStore::keyOf(const ProductQuery &query) {
    const auto number = [](const std::optional<int> &n) {
        return n ? QString::number(*n) : QString();
    };
    return QStringLiteral("%1|%2|%3|%4")
        .arg(query.category ? QStringLiteral("=") + *query.category : QString(),
             query.isActive ? QString::number(int(*query.isActive)) : QString(),
             number(query.limit), number(query.offset));
}

void ProductStore::invalidate() {
    ++m_generation;
    m_kept.clear();
}

QCoro::Task<QList<ProductRecord>> ProductStore::records(ProductQuery query) {
    const CataloguePtr list = co_await catalogue(std::move(query));
    co_return list->records();
}

QCoro::Task<CataloguePtr> ProductStore::catalogue(ProductQuery query) {
    const QString key = keyOf(query);
    if (const auto it = m_kept.find(key);
        it != m_kept.end() && it->second.generation == m_generation) {
        // A copy: co_return moves from what it is given, and the kept one must stay.
        CataloguePtr kept = it->second.catalogue;
        co_return kept;
    }
    const QPointer<ProductStore> self(this);
    const quint64 generation = m_generation;
    ++m_loads;
    CataloguePtr loaded = co_await productapi::listCatalogue(&m_session.api(), std::move(query));
#if defined(__GLIBC__)
    // The answer and the parser's buffers (several times the catalogue for a large shop) were
    // just freed; hand the pages back to the system rather than keep them resident.
    malloc_trim(0);
#endif
    // A change while the list was on its way may not be in it: hand it over, but do not keep it.
    if (self && self->m_generation == generation)
        self->m_kept[key] = {loaded, generation};
    co_return loaded;
}

} // namespace tavel::products
