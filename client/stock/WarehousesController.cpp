#include "WarehousesController.h"

#include "LocationsService.h"
#include "core/Permissions.h"
#include "ui/Format.h"

namespace tavel::stock {

namespace {

using ui::format::option;

const QString kModify = QStringLiteral("settings:modify");

} // namespace

WarehousesController::WarehousesController(QObject *parent)
    : QObject(parent)
    , m_warehouses({
          {"id", [](const WarehouseRecord &w) { return w.id; }},
          {"name", [](const WarehouseRecord &w) { return w.name; }},
          {"code", [](const WarehouseRecord &w) { return w.code; }},
          {"city", [](const WarehouseRecord &w) { return w.city; }},
          {"defaultMark",
           [](const WarehouseRecord &w) { return w.isDefault ? QStringLiteral("★ Default") : QString(); }},
      })
    , m_transfers({
          {"id", [](const TransferRecord &t) { return t.id; }},
          {"number", [](const TransferRecord &t) { return t.number; }},
          {"from", [](const TransferRecord &t) { return t.fromName; }},
          {"to", [](const TransferRecord &t) { return t.toName; }},
          {"date", [](const TransferRecord &t) { return t.date; }},
          {"status", [](const TransferRecord &t) { return transferStatusLabel(t.status); }},
          {"statusTone", [](const TransferRecord &t) { return transferStatusTone(t.status); }},
          {"actionable",
           [this](const TransferRecord &t) { return canDispatchOrCancel(t.status, canChange()); }},
      })
    , m_stock({
          {"sku", [](const WarehouseStockRow &r) { return r.sku; }},
          {"product", [](const WarehouseStockRow &r) { return r.productName; }},
          {"quantity",
           [](const WarehouseStockRow &r) { return ui::format::quantity(r.quantity.toVariant()); }},
      })
    , m_detailItems({
          {"product", [](const TransferItem &i) { return i.productName; }},
          {"quantity", [](const TransferItem &i) { return ui::format::quantity(i.quantity.toVariant()); }},
          {"received",
           [](const TransferItem &i) {
               return i.receivedQuantity.isNull() || i.receivedQuantity.isUndefined()
                          ? QStringLiteral("—")
                          : ui::format::quantity(i.receivedQuantity.toVariant());
           }},
          {"batch",
           [](const TransferItem &i) { return i.batchNumber.isEmpty() ? QStringLiteral("—") : i.batchNumber; }},
      })
    , m_lines({
          {"product", [](const TransferLine &l) { return l.productLabel; }},
          {"quantity", [](const TransferLine &l) { return l.quantity; }},
          {"batch", [](const TransferLine &l) { return l.batch; }},
      }) {
    m_warehouses.setEmptyMessage(QStringLiteral("No warehouses found"));
    m_transfers.setEmptyMessage(QStringLiteral("No transfers found"));
    m_stock.setEmptyMessage(QStringLiteral("No stock in this warehouse"));
    m_lines.reset({TransferLine{}});
    for (core::RowModelBase *model : {static_cast<core::RowModelBase *>(&m_warehouses),
                                      static_cast<core::RowModelBase *>(&m_transfers),
                                      static_cast<core::RowModelBase *>(&m_stock)})
        connect(model, &core::RowModelBase::loadingChanged, this,
                &WarehousesController::loadingChanged);
    connect(&m_picker, &ProductPicker::chosen, this, [this](const products::ProductRecord &p) {
        if (m_pickerLine < 0 || m_pickerLine >= m_lines.count())
            return;
        TransferLine line = m_lines.at(m_pickerLine);
        line.productId = p.id;
        line.productLabel = ProductPicker::labelOf(p);
        m_lines.replace(m_pickerLine, line);
    });
}

WarehousesController::~WarehousesController() = default;

void WarehousesController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    disconnect(m_permissionsWatch);
    m_session = session;
    m_counter.setSession(session);
    if (session)
        m_permissionsWatch =
            connect(session->permissions(), &core::CurrentPermissions::changed, this, [this] {
                m_transfers.refreshAll();
                emit canChangeChanged();
                emit detailsChanged();
            });
    emit sessionChanged();
    emit canChangeChanged();
}

void WarehousesController::offerToCounter() {
    QList<CounterWarehouseChoice::Option> options;
    for (const WarehouseRecord &w : m_warehouses.records())
        options.append({w.id, w.name, w.isDefault});
    m_counter.setWarehouses(std::move(options));
}

LocationsService *WarehousesController::service() const {
    return LocationsService::of(m_session);
}

bool WarehousesController::canChange() const {
    return m_session && m_session->permissions()->hasPermission(kModify);
}

void WarehousesController::setTab(const QString &tab) {
    if (tab != u"warehouses" && tab != u"transfers")
        return;
    const bool changed = m_tab != tab;
    m_tab = tab;
    if (changed)
        emit tabChanged();
    // Every showing of the transfers reloads them.
    if (tab == u"transfers")
        loadTransfers();
}

QVariantList WarehousesController::statusOptions() {
    return {option({}, QStringLiteral("All statuses")), option(QStringLiteral("draft"), QStringLiteral("Draft")),
            option(QStringLiteral("in_transit"), QStringLiteral("In Transit")),
            option(QStringLiteral("received"), QStringLiteral("Received")),
            option(QStringLiteral("cancelled"), QStringLiteral("Cancelled"))};
}

void WarehousesController::setStatusFilter(const QString &status) {
    if (m_statusFilter == status)
        return;
    m_statusFilter = status;
    emit statusFilterChanged();
    if (m_tab == u"transfers")
        loadTransfers();
}

void WarehousesController::load() {
    LocationsService *locations = service();
    if (!locations)
        return;
    m_warehouses.loads().start(locations->listWarehouses(), this,
                               [this](core::Outcome<QList<WarehouseRecord>> outcome) {
                                   if (!outcome.ok())
                                       return emit notify(QStringLiteral("Failed to load warehouses"),
                                                          QStringLiteral("error"));
                                   m_warehouses.reset(std::move(*outcome.value));
                                   offerToCounter();
                                   emit transferFormChanged();
                               });
    // The pickers' catalogue: a failure leaves them empty.
    m_productLoads.start(locations->listProducts(), this,
                         [this](core::Outcome<QList<products::ProductRecord>> outcome) {
                             if (outcome.ok())
                                 m_picker.setProducts(std::move(*outcome.value));
                         });
}

void WarehousesController::loadTransfers() {
    LocationsService *locations = service();
    if (!locations)
        return;
    m_transfers.loads().start(locations->listTransfers(m_statusFilter), this,
                              [this](core::Outcome<QList<TransferRecord>> outcome) {
                                  if (!outcome.ok())
                                      return emit notify(QStringLiteral("Failed to load transfers"),
                                                         QStringLiteral("error"));
                                  m_transfers.reset(std::move(*outcome.value));
                              });
}

// --- stock and details -------------------------------------------------------------------------

QString WarehousesController::stockTitle() const {
    return QStringLiteral("Stock — %1").arg(m_stockName);
}

void WarehousesController::openStock(int row) {
    LocationsService *locations = service();
    if (!locations || row < 0 || row >= m_warehouses.count())
        return;
    const WarehouseRecord warehouse = m_warehouses.at(row);
    m_stockName = warehouse.name;
    m_stockOpen = true;
    m_stock.clear();
    emit stockChanged();
    m_stock.loads().start(locations->warehouseStock(warehouse.id), this,
                          [this](core::Outcome<QList<WarehouseStockRow>> outcome) {
                              if (!outcome.ok())
                                  return emit notify(QStringLiteral("Failed to load stock"),
                                                     QStringLiteral("error"));
                              m_stock.reset(std::move(*outcome.value));
                          });
}

void WarehousesController::closeStock() {
    m_stock.loads().drop();
    m_stockOpen = false;
    emit stockChanged();
}

QString WarehousesController::warehouseName(const QString &id) const {
    const qsizetype row = m_warehouses.indexWhere([&](const WarehouseRecord &w) { return w.id == id; });
    return row >= 0 ? m_warehouses.at(row).name : id;
}

QString WarehousesController::detailsTitle() const {
    return m_details ? QStringLiteral("Transfer %1").arg(m_details->number) : QString();
}
QString WarehousesController::detailsFrom() const {
    return m_details ? warehouseName(m_details->fromId) : QString();
}
QString WarehousesController::detailsTo() const {
    return m_details ? warehouseName(m_details->toId) : QString();
}
QString WarehousesController::detailsStatus() const {
    return m_details ? transferStatusLabel(m_details->status) : QString();
}
QString WarehousesController::detailsStatusTone() const {
    return m_details ? transferStatusTone(m_details->status) : QString();
}
QString WarehousesController::detailsDate() const {
    return m_details ? m_details->date : QString();
}
bool WarehousesController::detailsReceivable() const {
    return m_details && canReceive(m_details->status, canChange());
}

void WarehousesController::openDetails(int row) {
    LocationsService *locations = service();
    if (!locations || row < 0 || row >= m_transfers.count())
        return;
    m_detailsLoads.start(locations->transferDetails(m_transfers.at(row).id), this,
                         [this](core::Outcome<TransferDetails> outcome) {
                             if (!outcome.ok())
                                 return emit notify(QStringLiteral("Failed to load transfer details"),
                                                    QStringLiteral("error"));
                             m_details = std::move(*outcome.value);
                             m_detailItems.reset(m_details->items);
                             emit detailsChanged();
                         });
}

void WarehousesController::closeDetails() {
    m_detailsLoads.drop();
    m_details.reset();
    m_detailItems.clear();
    emit detailsChanged();
}

// --- commands ----------------------------------------------------------------------------------

void WarehousesController::runCommand(const QString &transferId, const QString &command,
                                      const QJsonObject &body) {
    LocationsService *locations = service();
    if (!locations || m_commandBusy || !canChange())
        return;
    m_commandBusy = true;
    emit commandBusyChanged();
    core::runGuarded(locations->transferCommand(transferId, command, body), this,
                     [this, command](core::Outcome<void> outcome) {
                         m_commandBusy = false;
                         emit commandBusyChanged();
                         if (!outcome.ok())
                             return emit notify(
                                 core::messageOr(*outcome.failure,
                                                 QStringLiteral("Failed to %1 transfer").arg(command)),
                                 QStringLiteral("error"));
                         const QString done = command == u"dispatch" ? QStringLiteral("Transfer dispatched")
                                              : command == u"cancel" ? QStringLiteral("Transfer canceled")
                                                                     : QStringLiteral("Transfer received");
                         emit notify(done, QStringLiteral("success"));
                         loadTransfers();
                     });
}

void WarehousesController::dispatchTransfer(int row) {
    if (row >= 0 && row < m_transfers.count() &&
        canDispatchOrCancel(m_transfers.at(row).status, canChange()))
        runCommand(m_transfers.at(row).id, QStringLiteral("dispatch"), {});
}

void WarehousesController::cancelTransfer(int row) {
    if (row >= 0 && row < m_transfers.count() &&
        canDispatchOrCancel(m_transfers.at(row).status, canChange()))
        runCommand(m_transfers.at(row).id, QStringLiteral("cancel"), {});
}

void WarehousesController::receiveTransfer() {
    if (!detailsReceivable() || m_commandBusy)
        return;
    const TransferDetails details = *m_details;
    runCommand(details.id, QStringLiteral("receive"), receiveRequest(details));
    closeDetails();
}

// --- the warehouse dialog ----------------------------------------------------------------------

void WarehousesController::setField(QString &field, const QString &value) {
    if (field == value)
        return;
    field = value;
    emit warehouseFormChanged();
}

void WarehousesController::openWarehouseDialog() {
    if (!canChange())
        return;
    m_warehouseOpen = true;
    emit warehouseOpenChanged();
}

void WarehousesController::closeWarehouseDialog() {
    if (m_creatingWarehouse)
        return;
    m_warehouseOpen = false;
    emit warehouseOpenChanged();
}

void WarehousesController::createWarehouse() {
    LocationsService *locations = service();
    if (!locations || m_creatingWarehouse)
        return;
    auto request = warehouseRequest(m_form);
    if (auto *message = std::get_if<QString>(&request))
        return emit notify(*message, QStringLiteral("error"));
    m_creatingWarehouse = true;
    emit creatingChanged();
    core::runGuarded(locations->createWarehouse(std::get<QJsonObject>(request)), this,
                     [this](core::Outcome<void> outcome) {
                         m_creatingWarehouse = false;
                         emit creatingChanged();
                         if (!outcome.ok())
                             return emit notify(core::messageOr(*outcome.failure,
                                                                QStringLiteral("Failed to create warehouse")),
                                                QStringLiteral("error"));
                         emit notify(QStringLiteral("Warehouse created"), QStringLiteral("success"));
                         m_form = {};
                         emit warehouseFormChanged();
                         m_warehouseOpen = false;
                         emit warehouseOpenChanged();
                         load();
                     });
}

// --- the transfer dialog -----------------------------------------------------------------------

void WarehousesController::setFromId(const QString &id) {
    if (m_fromId == id)
        return;
    m_fromId = id;
    // The destination list leaves the source out: a destination equal to it is no choice at all.
    if (m_toId == id)
        m_toId.clear();
    emit transferFormChanged();
}

void WarehousesController::setToId(const QString &id) {
    if (m_toId == id || (!id.isEmpty() && id == m_fromId))
        return;
    m_toId = id;
    emit transferFormChanged();
}

void WarehousesController::setNotes(const QString &notes) {
    if (m_notes == notes)
        return;
    m_notes = notes;
    emit transferFormChanged();
}

QVariantList WarehousesController::optionsExcept(const QString &left) const {
    QVariantList list{option({}, QStringLiteral("Select…"))};
    for (const WarehouseRecord &w : m_warehouses.records())
        if (left.isEmpty() || w.id != left)
            list.append(option(w.id, w.name));
    return list;
}

QVariantList WarehousesController::fromOptions() const {
    return optionsExcept({});
}

QVariantList WarehousesController::toOptions() const {
    return optionsExcept(m_fromId);
}

void WarehousesController::openTransferDialog() {
    if (!canChange())
        return;
    m_transferOpen = true;
    emit transferOpenChanged();
}

void WarehousesController::closeTransferDialog() {
    if (m_creatingTransfer)
        return;
    m_picker.close();
    m_transferOpen = false;
    emit transferOpenChanged();
}

void WarehousesController::addLine() {
    m_lines.append(TransferLine{});
}

void WarehousesController::removeLine(int line) {
    m_lines.remove(line);
    if (m_pickerLine == line) {
        m_picker.close();
        m_pickerLine = -1;
        emit pickerLineChanged();
    }
}

void WarehousesController::setLineQuantity(int line, const QString &quantity) {
    if (line < 0 || line >= m_lines.count() || m_lines.at(line).quantity == quantity)
        return;
    TransferLine l = m_lines.at(line);
    l.quantity = quantity;
    m_lines.replace(line, l);
}

void WarehousesController::setLineBatch(int line, const QString &batch) {
    if (line < 0 || line >= m_lines.count() || m_lines.at(line).batch == batch)
        return;
    TransferLine l = m_lines.at(line);
    l.batch = batch;
    m_lines.replace(line, l);
}

void WarehousesController::pickFor(int line) {
    if (line < 0 || line >= m_lines.count())
        return;
    if (m_pickerLine != line) {
        m_picker.close();
        m_pickerLine = line;
        emit pickerLineChanged();
    }
    m_picker.toggle();
}

void WarehousesController::createTransfer() {
    LocationsService *locations = service();
    if (!locations || m_creatingTransfer)
        return;
    auto request = transferRequest(m_fromId, m_toId, m_notes, m_lines.records());
    if (auto *message = std::get_if<QString>(&request))
        return emit notify(*message, QStringLiteral("error"));
    m_creatingTransfer = true;
    emit creatingChanged();
    core::runGuarded(locations->createTransfer(std::get<QJsonObject>(request)), this,
                     [this](core::Outcome<void> outcome) {
                         m_creatingTransfer = false;
                         emit creatingChanged();
                         if (!outcome.ok())
                             return emit notify(core::messageOr(*outcome.failure,
                                                                QStringLiteral("Failed to create transfer")),
                                                QStringLiteral("error"));
                         emit notify(QStringLiteral("Transfer created"), QStringLiteral("success"));
                         m_lines.reset({TransferLine{}});
                         m_picker.close();
                         m_transferOpen = false;
                         emit transferOpenChanged();
                         loadTransfers();
                     });
}

} // namespace tavel::stock
