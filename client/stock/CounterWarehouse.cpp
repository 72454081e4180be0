#include "CounterWarehouse.h"

#include "core/Session.h"

namespace tavel::stock {

namespace {

QString key(const QString &tenantId, const char *field) {
    return QStringLiteral("counter/%1/%2").arg(tenantId, QLatin1String(field));
}

} // namespace

CounterWarehouse::CounterWarehouse(std::unique_ptr<documents::DevicePreferences> preferences,
                                   QObject *parent)
    : QObject(parent)
    , m_preferences(std::move(preferences)) {}

CounterWarehouse::~CounterWarehouse() = default;

CounterWarehouse *CounterWarehouse::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<CounterWarehouse>())
        return kept;
    auto made = std::make_unique<CounterWarehouse>(
        std::make_unique<documents::SettingsPreferences>());
    CounterWarehouse *counter = made.get();
    session->addService(std::move(made));
    return counter;
}

QString CounterWarehouse::idFor(const QString &tenantId) const {
    return tenantId.isEmpty() ? QString() : m_preferences->value(key(tenantId, "warehouse_id"));
}

QString CounterWarehouse::nameFor(const QString &tenantId) const {
    return tenantId.isEmpty() ? QString() : m_preferences->value(key(tenantId, "warehouse_name"));
}

void CounterWarehouse::choose(const QString &tenantId, const QString &id, const QString &name) {
    if (tenantId.isEmpty() || (idFor(tenantId) == id && nameFor(tenantId) == name))
        return;
    m_preferences->setValue(key(tenantId, "warehouse_id"), id);
    m_preferences->setValue(key(tenantId, "warehouse_name"), id.isEmpty() ? QString() : name);
    emit changed();
}

CounterWarehouseChoice::CounterWarehouseChoice(QObject *parent)
    : QObject(parent) {}

void CounterWarehouseChoice::setSession(core::Session *session) {
    m_session = session;
    emit changed();
}

void CounterWarehouseChoice::setWarehouses(QList<Option> warehouses) {
    std::stable_partition(warehouses.begin(), warehouses.end(),
                          [](const Option &w) { return w.isMain; });
    m_warehouses = std::move(warehouses);
    emit changed();
}

CounterWarehouse *CounterWarehouseChoice::store() const {
    return CounterWarehouse::of(m_session);
}

QString CounterWarehouseChoice::tenantId() const {
    const auto &user = m_session ? m_session->store()->currentUser() : std::nullopt;
    return user ? user->tenantId : QString();
}

QVariantList CounterWarehouseChoice::options() const {
    QVariantList options;
    for (const Option &w : m_warehouses)
        options.append(QVariantMap{
            {QStringLiteral("value"), w.id},
            {QStringLiteral("label"), w.isMain ? QStringLiteral("%1 (main)").arg(w.name) : w.name}});
    return options;
}

QString CounterWarehouseChoice::current() const {
    const QString chosen = store() ? store()->idFor(tenantId()) : QString();
    for (const Option &w : m_warehouses)
        if (chosen.isEmpty() ? w.isMain : w.id == chosen)
            return w.id;
    // A warehouse chosen here that the shop no longer lists: the main one is used.
    for (const Option &w : m_warehouses)
        if (w.isMain)
            return w.id;
    return {};
}

void CounterWarehouseChoice::choose(const QString &id) {
    CounterWarehouse *counter = store();
    if (!counter)
        return;
    for (const Option &w : m_warehouses)
        if (w.id == id) {
            // The main warehouse is what the back end uses anyway: nothing is kept for it.
            counter->choose(tenantId(), w.isMain ? QString() : w.id, w.name);
            emit changed();
            return;
        }
}

} // namespace tavel::stock
