#include "InventoryController.h"

#include "InventoryService.h"
#include "core/AppStore.h"
#include "core/Permissions.h"
#include "offline/QueueOrSend.h"
#include "ui/Format.h"

#include <QFileInfo>

namespace tavel::stock {

namespace {

using ui::format::option;

QCoro::Task<std::optional<products::ProductRecord>> noProduct() {
    co_return std::nullopt;
}

/// A date-time text as a local date; "-" when there is none or it cannot be read.
QString dayOrDash(const QString &text) {
    const QString shown = ui::format::date(ui::format::toInstant(text));
    return shown.isEmpty() ? QStringLiteral("-") : shown;
}

} // namespace

InventoryController::InventoryController(QObject *parent)
    : QObject(parent)
    , m_rows({
          {"id",
           [](const InventoryRow &r) {
               return r.product.id;
           }},
          {"sku",
           [](const InventoryRow &r) {
               return r.product.sku;
           }},
          {"barcode",
           [](const InventoryRow &r) {
               return r.product.barcode.value_or(QStringLiteral("-"));
           }},
          {"name",
           [](const InventoryRow &r) {
               return r.product.name;
           }},
          {"unit",
           [](const InventoryRow &r) {
               return r.product.unit;
           }},
          {"available",
           [](const InventoryRow &r) {
               return ui::format::quantity(r.product.availableQty);
           }},
          {"availableTone",
           [this](const InventoryRow &r) {
               return stockTone(r.product.stock(), lowStockLine());
           }},
          {"reserved",
           [](const InventoryRow &r) {
               return ui::format::quantity(r.product.reservedQty);
           }},
          {"costBasis",
           [](const InventoryRow &r) {
               // Nothing for a user the back end gives no cost: never a cost of ₹0.00.
               return r.product.costBasis.isValid() ? ui::format::money(r.product.costBasis)
                                                    : QString();
           }},
          {"lastMovement",
           [](const InventoryRow &r) {
               return dayOrDash(r.product.lastMovement);
           }},
          {"highlighted",
           [this](const InventoryRow &r) {
               return !m_highlightedId.isEmpty() && r.product.id == m_highlightedId;
           }},
      })
    , m_history({
          {"id",
           [](const products::StockHistoryEntry &e) {
               return e.id;
           }},
          {"date",
           [](const products::StockHistoryEntry &e) {
               return ui::format::dateTime(ui::format::toInstant(e.createdAt));
           }},
          {"type",
           [](const products::StockHistoryEntry &e) {
               return eventLabel(e.eventType);
           }},
          {"change",
           [](const products::StockHistoryEntry &e) {
               return changeText(e.deltaQty);
           }},
          {"changeTone",
           [](const products::StockHistoryEntry &e) {
               return changeTone(e.deltaQty);
           }},
          {"balance",
           [](const products::StockHistoryEntry &e) {
               return ui::format::quantity(e.newBalance.toVariant());
           }},
          {"notes",
           [](const products::StockHistoryEntry &e) {
               return e.reason.value_or(QStringLiteral("-"));
           }},
      })
    , m_lookup([this](QString code) {
        InventoryService *inventory = service();
        return inventory ? inventory->findByBarcode(std::move(code)) : noProduct();
    }) {
    m_rows.setEmptyMessage(QStringLiteral("No products found"));
    m_history.setEmptyMessage(QStringLiteral("No history available"));
    connect(&m_rows, &core::RowModelBase::loadingChanged, this, [this] {
        emit loadingChanged();
        emit nothingFoundChanged();
    });
    connect(&m_rows, &core::RowModelBase::countChanged, this,
            &InventoryController::nothingFoundChanged);
    connect(&m_history, &core::RowModelBase::loadingChanged, this,
            &InventoryController::historyLoadingChanged);

    m_lookup.setProducts(&m_catalogue);
    connect(&m_lookup, &products::ScanLookup::found, this, &InventoryController::scanHit);
    connect(&m_lookup, &products::ScanLookup::notFound, this, &InventoryController::scanMiss);
    connect(&m_lookup, &products::ScanLookup::enabledChanged, this,
            &InventoryController::scannerEnabledChanged);

    m_productForm.setMode(QStringLiteral("full"));
    connect(&m_productForm, &products::ProductFormController::openChanged, this,
            &InventoryController::updateScanner);
    connect(&m_productForm, &products::ProductFormController::productCreated, this,
            [this](const products::ProductRecord &product) {
                emit notify(QStringLiteral("Product \"%1\" created").arg(product.name),
                            QStringLiteral("success"));
                m_productForm.setOpen(false);
                load();
            });

    m_scrollTimer.setSingleShot(true);
    m_scrollTimer.setInterval(scrollAfter);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] {
        const qsizetype row = m_rows.indexWhere(
            [this](const InventoryRow &r) { return r.product.id == m_highlightedId; });
        if (row >= 0 && !m_highlightedId.isEmpty())
            emit scrollRequested(int(row));
    });
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(highlightFor);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { setHighlightedId(QString()); });
}

InventoryController::~InventoryController() = default;

void InventoryController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    disconnect(m_permissionsWatch);
    disconnect(m_settingsWatch);
    m_session = session;
    m_productForm.setSession(session);
    if (session) {
        m_permissionsWatch = connect(session->permissions(), &core::CurrentPermissions::changed,
                                     this, &InventoryController::canCreateChanged);
        m_settingsWatch =
            connect(session->store(), &core::AppStore::tenantSettingsChanged, this, [this] {
                // The low-stock line moved: the tones and the low-stock filter read it.
                m_rows.refreshAll();
                if (m_filter == StockFilter::LowStock)
                    showRows();
            });
    }
    emit sessionChanged();
    emit canCreateChanged();
}

InventoryService *InventoryController::service() const {
    return InventoryService::of(m_session);
}

bool InventoryController::canCreate() const {
    return m_session && m_session->permissions()->hasPermission(QStringLiteral("products:create"));
}

double InventoryController::lowStockLine() const {
    return lowStockThreshold(m_session ? m_session->store()->tenantSettings() : std::nullopt);
}

// --- the list ----------------------------------------------------------------------------------

void InventoryController::load() {
    InventoryService *inventory = service();
    if (!inventory)
        return;
    m_rows.loads().start(inventory->productCatalogue(), this,
                         [this](core::Outcome<products::CataloguePtr> outcome) {
                             if (outcome.ok())
                                 return applyList(std::move(*outcome.value));
                             emit notify(QStringLiteral("Failed to load inventory"),
                                         QStringLiteral("error"));
                         });
}

void InventoryController::applyList(products::CataloguePtr catalogue) {
    m_listed.clear();
    m_listed.reserve(catalogue->size());
    for (qsizetype row = 0; row < catalogue->size(); ++row)
        m_listed.append(InventoryRow::of(catalogue->record(row)));
    m_catalogue.setCatalogue(std::move(catalogue));
    showRows();
}

void InventoryController::showRows() {
    const QString search = m_searchText.toLower();
    const double line = lowStockLine();
    QList<InventoryRow> shown;
    for (const InventoryRow &row : std::as_const(m_listed))
        if (passesStock(row.product.stock(), m_filter, line) && row.matches(search))
            shown.append(row);
    m_rows.reset(std::move(shown));
}

void InventoryController::setStockFilter(const QString &filter) {
    const std::optional<StockFilter> chosen = stockFilterFrom(filter);
    if (!chosen || *chosen == m_filter)
        return;
    m_filter = *chosen;
    emit stockFilterChanged();
    showRows();
}

void InventoryController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    showRows();
}

const products::ProductRecord *InventoryController::productAt(int row) const {
    if (row < 0 || row >= m_rows.count())
        return nullptr;
    return &m_rows.at(row).product;
}

// --- the scanner -------------------------------------------------------------------------------

void InventoryController::scanHit(const products::ProductRecord &product) {
    // Every product is shown, so that the one found is among the rows.
    setStockFilter(QStringLiteral("all"));
    setSearchText(QString());
    setHighlightedId(product.id);
    emit notify(QStringLiteral("Found: ") + product.name, QStringLiteral("success"));
    m_scrollTimer.start();
    m_highlightTimer.start();
}

void InventoryController::scanMiss(const QString &code) {
    m_productForm.setPrefilledBarcode(code);
    m_productForm.setOpen(true);
    emit notify(QStringLiteral("Barcode %1 not found — add it as a new product").arg(code),
                QStringLiteral("info"));
}

void InventoryController::setHighlightedId(const QString &id) {
    if (m_highlightedId == id)
        return;
    m_highlightedId = id;
    m_rows.refreshAll();
    emit highlightedIdChanged();
}

void InventoryController::updateScanner() {
    m_lookup.setEnabled(!m_productForm.isOpen() && !m_historyOpen && !m_adjustOpen);
}

void InventoryController::addProduct() {
    if (!canCreate())
        return;
    m_productForm.setPrefilledBarcode(QString());
    m_productForm.setOpen(true);
}

// --- history -----------------------------------------------------------------------------------

QString InventoryController::historyTitle() const {
    return m_selected ? QStringLiteral("Stock History: ") + m_selected->name : QString();
}

void InventoryController::openHistory(int row) {
    const products::ProductRecord *product = productAt(row);
    InventoryService *inventory = service();
    if (!product || !inventory)
        return;
    m_selected = *product;
    m_historyOpen = true;
    // Another product's movements never show under this one's title.
    m_history.clear();
    emit historyChanged();
    emit adjustChanged();
    updateScanner();
    m_history.load(inventory->stockHistory(product->id), this, [this](const core::Failure &) {
        emit notify(QStringLiteral("Failed to load stock history"), QStringLiteral("error"));
    });
}

void InventoryController::closeHistory() {
    if (!m_historyOpen)
        return;
    m_historyOpen = false;
    m_history.loads().drop();
    emit historyChanged();
    updateScanner();
}

// --- adjustment --------------------------------------------------------------------------------

QString InventoryController::adjustTitle() const {
    return m_selected ? QStringLiteral("Adjust Stock: ") + m_selected->name : QString();
}

QString InventoryController::currentStock() const {
    return m_selected ? ui::format::quantity(m_selected->availableQty) : QString();
}

QVariantList InventoryController::reasonOptions() {
    QVariantList options;
    for (const AdjustmentReason &reason : adjustmentReasons())
        options.append(option(reason.value, reason.label));
    return options;
}

QVariantList InventoryController::typeOptions() {
    return {option(QStringLiteral("increase"), QStringLiteral("Increase Stock")),
            option(QStringLiteral("decrease"), QStringLiteral("Decrease Stock"))};
}

void InventoryController::openAdjust(int row) {
    const products::ProductRecord *product = productAt(row);
    if (!product || m_submitting)
        return;
    m_selected = *product;
    m_form = AdjustmentForm();
    m_adjustOpen = true;
    emit adjustChanged();
    emit historyChanged();
    emit formChanged();
    updateScanner();
}

void InventoryController::closeAdjust() {
    if (!m_adjustOpen || m_submitting)
        return;
    m_adjustOpen = false;
    emit adjustChanged();
    updateScanner();
}

void InventoryController::setQuantityText(const QString &text) {
    if (m_form.quantityText == text)
        return;
    m_form.quantityText = text;
    emit formChanged();
}

void InventoryController::setReason(const QString &reason) {
    if (m_form.reason == reason)
        return;
    const auto &reasons = adjustmentReasons();
    if (std::none_of(reasons.begin(), reasons.end(),
                     [&](const AdjustmentReason &r) { return r.value == reason; }))
        return;
    m_form.reason = reason;
    emit formChanged();
}

void InventoryController::setNotes(const QString &notes) {
    if (m_form.notes == notes)
        return;
    m_form.notes = notes;
    emit formChanged();
}

void InventoryController::setAdjustType(const QString &type) {
    if (m_form.type == type || (type != u"increase" && type != u"decrease"))
        return;
    m_form.type = type;
    emit formChanged();
}

void InventoryController::setSubmitting(bool submitting) {
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    emit submittingChanged();
}

void InventoryController::submitAdjustment() {
    InventoryService *inventory = service();
    if (!inventory || !m_adjustOpen || !m_selected || m_submitting)
        return;
    // A fresh key for each submission; the queue and the back end keep it with the adjustment.
    const std::optional<QJsonObject> payload =
        adjustmentPayload(m_form, m_selected->id, offline::newIdempotencyKey());
    if (!payload) {
        emit notify(QStringLiteral("Enter a valid quantity"), QStringLiteral("warning"));
        return;
    }
    setSubmitting(true);
    core::runGuarded(
        inventory->submitAdjustment(*payload), this, [this](core::Outcome<QJsonValue> outcome) {
            setSubmitting(false);
            if (outcome.ok()) {
                emit notify(QStringLiteral("Stock adjustment applied"), QStringLiteral("success"));
                closeAdjust();
                load();
            } else if (outcome.failure->queued) {
                emit notify(QStringLiteral("You are offline: the adjustment is "
                                           "saved and will be synced when the "
                                           "connection returns"),
                            QStringLiteral("info"));
                closeAdjust();
            } else {
                emit notify(core::messageOr(*outcome.failure,
                                            QStringLiteral("Failed to submit adjustment")),
                            QStringLiteral("error"));
            }
        });
}

// --- labels ------------------------------------------------------------------------------------

void InventoryController::downloadLabels(int row) {
    const products::ProductRecord *product = productAt(row);
    InventoryService *inventory = service();
    if (!product || !inventory)
        return;
    core::runGuarded(inventory->downloadLabels(product->id, product->sku), this,
                     [this](core::Outcome<QString> outcome) {
                         if (outcome.ok()) {
                             emit notify(QStringLiteral("Saved %1 to Downloads")
                                             .arg(QFileInfo(*outcome.value).fileName()),
                                         QStringLiteral("success"));
                             return;
                         }
                         emit notify(
                             core::messageOr(*outcome.failure,
                                             QStringLiteral("Failed to generate barcode labels")),
                             QStringLiteral("error"));
                     });
}

} // namespace tavel::stock
