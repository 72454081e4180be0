/*
 * Drives the stock batches screen: a batches table and an expiry-alerts table, each a row model
 * with named column getters, plus a product picker, the filters, summary figures, an add dialog
 * and a detail view. The LocationsService comes from the session, so every load and save does
 * nothing until setSession() gives one. load() fetches products and warehouses for the filter and
 * form lists, then reload() fetches the active tab. On the batches tab the server result is kept
 * whole, and the search text narrows it locally; the product, warehouse and expired filters go to
 * the server and need a reload. Expiry cells and counts are worked out from now() each time they
 * are read.
 */
#include "BatchesController.h"

#include "LocationsService.h"
#include "core/Numbers.h"
#include "core/Permissions.h"
#include "ui/Format.h"

namespace tavel::stock {

namespace {

using ui::format::option;

QString orDash(const std::optional<QString> &text) {
    // An absent text and an empty one both show the dash.
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

bool present(const QJsonValue &value) {
    // Null and missing both count as absent; 0 or an empty text count as present and are
    // formatted.
    return !value.isNull() && !value.isUndefined();
}

QString quantityOrDash(const QJsonValue &value) {
    return present(value) ? ui::format::quantity(value.toVariant()) : QStringLiteral("—");
}

QString moneyOrDash(const QJsonValue &value) {
    return present(value) ? QStringLiteral("₹") + ui::format::fixed(value.toVariant(), 2)
                          : QStringLiteral("—");
}

} // namespace

// The expiry columns capture this so that they call now() each time a cell is read. A displayed
// tone therefore follows the clock without a reload.
BatchesController::BatchesController(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_batches({
          {"batchNumber", [](const BatchRecord &b) { return b.batchNumber; }},
          {"product", [](const BatchRecord &b) { return orDash(b.productName); }},
          {"sku", [](const BatchRecord &b) { return b.sku.value_or(QString()); }},
          {"warehouse", [](const BatchRecord &b) { return b.warehouseName.value_or(QString()); }},
          {"quantity", [](const BatchRecord &b) { return quantityOrDash(b.quantity); }},
          {"expiryDate", [this](const BatchRecord &b) { return expiryCell(b.expiryDate, now()).date; }},
          {"expirySuffix",
           [this](const BatchRecord &b) { return expiryCell(b.expiryDate, now()).suffix; }},
          {"expiryTone", [this](const BatchRecord &b) { return expiryCell(b.expiryDate, now()).tone; }},
          {"mrp", [](const BatchRecord &b) { return moneyOrDash(b.mrp); }},
      })
    , m_alerts({
          {"batchNumber", [](const ExpiryAlert &a) { return a.batchNumber; }},
          {"product", [](const ExpiryAlert &a) { return a.productName.isEmpty() ? QStringLiteral("—") : a.productName; }},
          {"sku", [](const ExpiryAlert &a) { return a.sku; }},
          {"warehouse", [](const ExpiryAlert &a) { return a.warehouseName.value_or(QString()); }},
          {"quantity", [](const ExpiryAlert &a) { return quantityOrDash(a.quantity); }},
          {"expiryDate", [](const ExpiryAlert &a) { return a.expiryDate; }},
          {"badge", [](const ExpiryAlert &a) { return expiryBadge(a.daysUntilExpiry).text; }},
          {"badgeTone", [](const ExpiryAlert &a) { return expiryBadge(a.daysUntilExpiry).tone; }},
          {"badgeStrong", [](const ExpiryAlert &a) { return expiryBadge(a.daysUntilExpiry).strong; }},
      }) {
    m_batches.setEmptyMessage(
        QStringLiteral("No batches found. Add your first batch with the '+ Add Batch' button."));
    // This uses the day count at construction; each successful alerts load rewrites it with the
    // count that load used.
    m_alerts.setEmptyMessage(
        QStringLiteral("No batches expiring within %1 days — you're all clear!").arg(m_alertDays));
    // Any change in the number of shown rows refreshes the summary figures.
    connect(&m_batches, &core::RowModelBase::countChanged, this, &BatchesController::summaryChanged);
    // A product chosen in the picker fills the form's product fields; formChanged matters because
    // canSave() needs a product id.
    connect(&m_picker, &ProductPicker::chosen, this, [this](const products::ProductRecord &p) {
        m_form.productId = p.id;
        m_form.productName = p.name;
        m_form.productSku = p.sku;
        emit formChanged();
    });
}

BatchesController::~BatchesController() = default;

void BatchesController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    // Drops the watch on the previous session, so its permission changes no longer reach this
    // controller.
    disconnect(m_permissionsWatch);
    m_session = session;
    // With a null session no watch is made, and canCreate() stays false.
    if (session)
        m_permissionsWatch = connect(session->permissions(), &core::CurrentPermissions::changed,
                                     this, &BatchesController::canCreateChanged);
    emit sessionChanged();
    emit canCreateChanged();
}

LocationsService *BatchesController::service() const {
    return LocationsService::of(m_session);
}

bool BatchesController::canCreate() const {
    // Both a session and the "products:edit" permission are needed.
    return m_session && m_session->permissions()->hasPermission(QStringLiteral("products:edit"));
}

void BatchesController::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void BatchesController::setTab(const QString &tab) {
    // Only "batches" and "expiry" are accepted; any other name, or the current tab, changes
    // nothing and does not reload.
    if ((tab != u"batches" && tab != u"expiry") || m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
    reload();
}

// --- loading -----------------------------------------------------------------------------------

void BatchesController::load() {
    LocationsService *locations = service();
    if (!locations)
        return;
    // Both lists only feed the filters and the form: their failures leave them empty.
    m_productLoads.start(locations->listProducts(), this,
                         [this](core::Outcome<QList<products::ProductRecord>> outcome) {
                             if (!outcome.ok())
                                 return;
                             m_picker.setProducts(std::move(*outcome.value));
                             emit listsChanged();
                         });
    m_warehouseLoads.start(locations->listWarehouses(), this,
                           [this](core::Outcome<QList<WarehouseRecord>> outcome) {
                               if (!outcome.ok())
                                   return;
                               m_warehouses = std::move(*outcome.value);
                               emit listsChanged();
                           });
    // Starts the active tab's fetch at once, without waiting for the two lists above.
    reload();
}

void BatchesController::reload() {
    LocationsService *locations = service();
    if (!locations)
        return;
    // Each result handler below clears the flag first, on failure as well as on success.
    setLoading(true);
    if (m_tab == u"batches") {
        m_loads.start(locations->listBatches(
                          batchListQuery(m_productFilter, m_warehouseFilter, m_showExpired)),
                      this, [this](core::Outcome<QList<BatchRecord>> outcome) {
                          setLoading(false);
                          // On failure the rows shown so far stay as they were; only an error
                          // notice is sent.
                          if (!outcome.ok())
                              return emit notify(QStringLiteral("Failed to load batches"),
                                                 QStringLiteral("error"));
                          // The full server list is kept so that a new search text can refilter it
                          // without a fetch.
                          m_loaded = std::move(*outcome.value);
                          showBatches();
                      });
    } else {
        m_loads.start(locations->expiryAlerts(m_alertDays), this,
                      [this](core::Outcome<QList<ExpiryAlert>> outcome) {
                          setLoading(false);
                          if (!outcome.ok())
                              return emit notify(QStringLiteral("Failed to load expiry alerts"),
                                                 QStringLiteral("error"));
                          // The empty message is rebuilt here so it names the day count this load
                          // used, even after setAlertDays() changed it.
                          m_alerts.setEmptyMessage(
                              QStringLiteral("No batches expiring within %1 days — you're all clear!")
                                  .arg(m_alertDays));
                          m_alerts.reset(std::move(*outcome.value));
                          // From now on criticalCount() reports a real count instead of -1.
                          m_alertsLoaded = true;
                          emit alertsChanged();
                      });
    }
}

void BatchesController::showBatches() {
    QList<BatchRecord> shown;
    for (const BatchRecord &b : m_loaded)
        if (b.matches(m_search))
            shown.append(b);
    m_batches.reset(std::move(shown));
    // Emitted here as well as through countChanged, because a refilter can swap rows without
    // changing their number.
    emit summaryChanged();
}

// --- summary -----------------------------------------------------------------------------------

QString BatchesController::totalUnits() const {
    double units = 0;
    // Only the rows shown after the search are summed, not every loaded batch.
    for (const BatchRecord &b : m_batches.records())
        units += core::toNumber(b.quantity);
    return QStringLiteral("%1 units").arg(ui::format::quantity(units));
}

int BatchesController::expiringSoonCount() const {
    // A single instant is used for every row, so a row cannot change state partway through the
    // count.
    const QDateTime at = now();
    return int(std::count_if(m_batches.records().begin(), m_batches.records().end(),
                             [&](const BatchRecord &b) { return isExpiringSoon(b, at); }));
}

int BatchesController::expiredCount() const {
    const QDateTime at = now();
    return int(std::count_if(m_batches.records().begin(), m_batches.records().end(),
                             [&](const BatchRecord &b) { return isExpired(b, at); }));
}

QString BatchesController::expiredCaption() const {
    return m_showExpired ? QStringLiteral("shown") : QStringLiteral("hidden — toggle to show");
}

// --- filters -----------------------------------------------------------------------------------

void BatchesController::setSearchText(const QString &text) {
    if (m_search == text)
        return;
    // The search is applied on the client: showBatches() refilters m_loaded with no server call.
    m_search = text;
    emit filtersChanged();
    showBatches();
}

void BatchesController::setProductFilter(const QString &id) {
    if (m_productFilter == id)
        return;
    m_productFilter = id;
    // The name comes from the picker's list; if products have not loaded yet, it stays empty.
    const auto *product = m_picker.find(id);
    m_productFilterName = product ? product->name : QString();
    emit filtersChanged();
    reload();
}

void BatchesController::setWarehouseFilter(const QString &id) {
    if (m_warehouseFilter == id)
        return;
    m_warehouseFilter = id;
    emit filtersChanged();
    reload();
}

void BatchesController::setShowExpired(bool show) {
    if (m_showExpired == show)
        return;
    m_showExpired = show;
    emit filtersChanged();
    reload();
}

bool BatchesController::anyFilter() const {
    return !m_productFilter.isEmpty() || !m_warehouseFilter.isEmpty() || !m_search.isEmpty() ||
           m_showExpired;
}

void BatchesController::clearFilters() {
    // The search is left out of this test because it needs no fetch. With only a search set,
    // clearing just refilters.
    const bool reloadNeeded = !m_productFilter.isEmpty() || !m_warehouseFilter.isEmpty() || m_showExpired;
    m_productFilter.clear();
    m_productFilterName.clear();
    m_warehouseFilter.clear();
    m_search.clear();
    m_showExpired = false;
    emit filtersChanged();
    if (reloadNeeded)
        reload();
    else
        showBatches();
}

QVariantList BatchesController::productOptions() const {
    // The leading option has an empty id, matching the empty filter that clearFilters() sets.
    QVariantList list{option({}, QStringLiteral("All Products"))};
    for (const auto &p : m_picker.products())
        list.append(option(p.id, ProductPicker::labelOf(p)));
    return list;
}

QVariantList BatchesController::warehouseFilterOptions() const {
    QVariantList list{option({}, QStringLiteral("All Warehouses"))};
    for (const auto &w : m_warehouses)
        list.append(option(w.id, w.name));
    return list;
}

QVariantList BatchesController::warehouseFormOptions() const {
    // In the form the empty choice means the batch gets no warehouse, not "all".
    QVariantList list{option({}, QStringLiteral("No warehouse"))};
    for (const auto &w : m_warehouses)
        list.append(option(w.id, w.name));
    return list;
}

// --- alerts ------------------------------------------------------------------------------------

void BatchesController::setAlertDays(int days) {
    // Zero and negative counts are ignored. Only the expiry tab uses the day count, so only that
    // tab reloads.
    if (m_alertDays == days || days <= 0)
        return;
    m_alertDays = days;
    emit alertDaysChanged();
    if (m_tab == u"expiry")
        reload();
}

QVariantList BatchesController::alertDayOptions() {
    QVariantList list;
    for (int days : {7, 14, 30, 60, 90})
        list.append(QVariantMap{{QStringLiteral("value"), days},
                                {QStringLiteral("label"), QStringLiteral("%1 days").arg(days)}});
    return list;
}

int BatchesController::criticalCount() const {
    // -1 before the first alerts load lets the view tell "not yet known" from a real 0.
    if (!m_alertsLoaded)
        return -1;
    // Critical means 7 days or fewer, including alerts already past expiry with a negative count.
    return int(std::count_if(m_alerts.records().begin(), m_alerts.records().end(),
                             [](const ExpiryAlert &a) { return a.daysUntilExpiry <= 7; }));
}

int BatchesController::warningCount() const {
    // Unlike criticalCount(), this gives 0 before any load, not -1.
    return int(std::count_if(m_alerts.records().begin(), m_alerts.records().end(),
                             [](const ExpiryAlert &a) {
                                 // From 8 to 30 days; anything over 30 counts in neither figure.
                                 return a.daysUntilExpiry > 7 && a.daysUntilExpiry <= 30;
                             }));
}

// --- the add dialog ----------------------------------------------------------------------------

void BatchesController::setField(QString &field, const QString &value) {
    if (field == value)
        return;
    // formChanged is emitted only on a real change, so identical edits from the view do not cause
    // churn.
    field = value;
    emit formChanged();
}

QString BatchesController::expiryWarningText() const {
    // Trimmed so that stray spaces around a typed date do not change the warning.
    return expiryWarning(m_form.expiryDate.trimmed(), now()).first;
}

QString BatchesController::expiryWarningTone() const {
    return expiryWarning(m_form.expiryDate.trimmed(), now()).second;
}

bool BatchesController::canSave() const {
    // The batch number must be non-blank after trimming; a number made only of spaces cannot be
    // saved.
    return !m_saving && !m_form.productId.isEmpty() && !m_form.batchNumber.trimmed().isEmpty();
}

void BatchesController::openAdd() {
    // Without the edit permission the dialog never opens, whatever the view offers.
    if (!canCreate())
        return;
    m_addOpen = true;
    emit addOpenChanged();
}

void BatchesController::closeAdd() {
    // Ignored during a save, so the form is not wiped while its request is still running.
    if (m_saving)
        return;
    m_picker.close();
    m_picker.setSearch(QString());
    m_form = {};
    emit formChanged();
    m_addOpen = false;
    emit addOpenChanged();
}

void BatchesController::createBatch() {
    LocationsService *locations = service();
    if (!locations || m_saving)
        return;
    auto request = batchRequest(m_form);
    // batchRequest() gives either a refusal or the body. A refusal is shown as a notice, and
    // nothing is sent.
    if (auto *refusal = std::get_if<FormRefusal>(&request))
        return emit notify(refusal->message, refusal->kind);
    m_saving = true;
    emit savingChanged();
    // formChanged accompanies savingChanged because canSave() reads m_saving.
    emit formChanged();
    core::runGuarded(locations->createBatch(std::get<QJsonObject>(request)), this,
                     [this](core::Outcome<void> outcome) {
                         // The flag must be cleared before closeAdd() below, which does nothing
                         // while a save is running.
                         m_saving = false;
                         emit savingChanged();
                         emit formChanged();
                         if (!outcome.ok())
                             return emit notify(core::messageOr(*outcome.failure,
                                                                QStringLiteral("Failed to create batch")),
                                                QStringLiteral("error"));
                         emit notify(QStringLiteral("Batch created successfully"),
                                     QStringLiteral("success"));
                         closeAdd();
                         // Only the batches tab shows the new batch, so the alerts list is not
                         // refetched.
                         if (m_tab == u"batches")
                             reload();
                     });
}

// --- details -----------------------------------------------------------------------------------

void BatchesController::openDetails(int row) {
    // An out-of-range row, for example one from a list that has since reloaded, is ignored.
    if (row < 0 || row >= m_batches.count())
        return;
    m_detail = m_batches.at(row);
    emit detailsChanged();
}

void BatchesController::closeDetails() {
    m_detail.reset();
    emit detailsChanged();
}

QVariantList BatchesController::detailTiles() const {
    if (!m_detail)
        return {};
    const BatchRecord &b = *m_detail;
    const auto tile = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    // A missing creation time, or one the date helpers cannot read, shows the dash.
    QString created = QStringLiteral("—");
    if (b.createdAt) {
        const QString day = ui::format::date(ui::format::toInstant(*b.createdAt));
        if (!day.isEmpty())
            created = day;
    }
    return {tile(QStringLiteral("Batch Number"), b.batchNumber),
            tile(QStringLiteral("Product"), orDash(b.productName)),
            tile(QStringLiteral("SKU"), orDash(b.sku)),
            tile(QStringLiteral("Warehouse"), orDash(b.warehouseName)),
            tile(QStringLiteral("Quantity"), quantityOrDash(b.quantity)),
            tile(QStringLiteral("MRP"), moneyOrDash(b.mrp)),
            tile(QStringLiteral("Cost Price"), moneyOrDash(b.costPrice)),
            tile(QStringLiteral("Mfg Date"), orDash(b.manufacturingDate)),
            tile(QStringLiteral("Expiry Date"), orDash(b.expiryDate)),
            tile(QStringLiteral("Created At"), created)};
}

QString BatchesController::detailBadge() const {
    // No detail, no expiry date, or a date that daysToExpiry cannot use gives no badge.
    const auto days = m_detail && m_detail->expiryDate ? daysToExpiry(*m_detail->expiryDate, now())
                                                       : std::nullopt;
    return days ? expiryBadge(*days).text : QString();
}

QString BatchesController::detailBadgeTone() const {
    const auto days = m_detail && m_detail->expiryDate ? daysToExpiry(*m_detail->expiryDate, now())
                                                       : std::nullopt;
    if (!days)
        return {};
    const ExpiryBadge badge = expiryBadge(*days);
    // A strong badge takes the "dangerStrong" tone in place of its own tone, so the detail view
    // can stress it.
    return badge.strong ? QStringLiteral("dangerStrong") : badge.tone;
}

} // namespace tavel::stock
