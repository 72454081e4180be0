/*
 * Declares the QML element behind the warehouses screen. Every list the screen shows is a RowModel
 * the controller owns by value, and each is handed to QML as a plain QObject pointer whose address
 * never changes. Whether the details dialog is open is simply whether the optional details hold a
 * value. The stock, warehouse and transfer dialogs each keep their own flag. All warehouse-form
 * setters pass through setField. The transfer lines share one ProductPicker, and pickerLine says
 * which line it serves. Outcomes reach QML through the notify signal as a message paired with a
 * kind.
 */
#pragma once

#include "CounterWarehouse.h"
#include "LocationRecords.h"
#include "ProductPicker.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavel::stock {

// Only a forward declaration is needed here, because the class appears in this header only as the
// pointer type that service() returns.
class LocationsService;

/// The warehouses screen: the warehouse list with each one's stock, the transfers with their
/// status filter and details, and the dialogs that add a warehouse and a transfer.
///
/// Changes (new warehouse, new transfer, dispatch, cancel, receive) are offered only with
/// "settings:modify". One command is sent at a time: while one is on its way `commandBusy`
/// holds and further commands are ignored, so a double click never sends twice.
class WarehousesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool canChange READ canChange NOTIFY canChangeChanged)
    /// Columns: id, name, code, city, defaultMark.
    Q_PROPERTY(QObject *warehouses READ warehousesObject CONSTANT)
    /// The warehouse this counter sells from.
    Q_PROPERTY(tavel::stock::CounterWarehouseChoice *counter READ counter CONSTANT)
    /// Columns: id, number, from, to, date, status, statusTone, actionable.
    Q_PROPERTY(QObject *transfers READ transfersObject CONSTANT)
    Q_PROPERTY(QString statusFilter READ statusFilter WRITE setStatusFilter NOTIFY
                   statusFilterChanged)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(bool commandBusy READ commandBusy NOTIFY commandBusyChanged)
    Q_PROPERTY(bool warehousesLoading READ warehousesLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool transfersLoading READ transfersLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool stockLoading READ stockLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString warehousesEmpty READ warehousesEmpty CONSTANT)
    Q_PROPERTY(QString transfersEmpty READ transfersEmpty CONSTANT)
    Q_PROPERTY(QString stockEmpty READ stockEmpty CONSTANT)

    Q_PROPERTY(bool stockOpen READ stockOpen NOTIFY stockChanged)
    Q_PROPERTY(QString stockTitle READ stockTitle NOTIFY stockChanged)
    /// Columns: sku, product, quantity.
    Q_PROPERTY(QObject *stock READ stockObject CONSTANT)

    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsTitle READ detailsTitle NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsFrom READ detailsFrom NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsTo READ detailsTo NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsStatus READ detailsStatus NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsStatusTone READ detailsStatusTone NOTIFY detailsChanged)
    Q_PROPERTY(QString detailsDate READ detailsDate NOTIFY detailsChanged)
    Q_PROPERTY(bool detailsReceivable READ detailsReceivable NOTIFY detailsChanged)
    /// Columns: product, quantity, received, batch.
    Q_PROPERTY(QObject *detailItems READ detailItemsObject CONSTANT)

    Q_PROPERTY(bool warehouseOpen READ warehouseOpen NOTIFY warehouseOpenChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY warehouseFormChanged)
    /// Turned to upper case as it is typed.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY warehouseFormChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY warehouseFormChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY warehouseFormChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY warehouseFormChanged)
    Q_PROPERTY(QString pincode READ pincode WRITE setPincode NOTIFY warehouseFormChanged)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY warehouseFormChanged)
    Q_PROPERTY(bool creatingWarehouse READ creatingWarehouse NOTIFY creatingChanged)

    Q_PROPERTY(bool transferOpen READ transferOpen NOTIFY transferOpenChanged)
    Q_PROPERTY(QString fromId READ fromId WRITE setFromId NOTIFY transferFormChanged)
    Q_PROPERTY(QString toId READ toId WRITE setToId NOTIFY transferFormChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY transferFormChanged)
    /// "Select…" then every warehouse; the destination's leaves out the chosen source.
    Q_PROPERTY(QVariantList fromOptions READ fromOptions NOTIFY transferFormChanged)
    Q_PROPERTY(QVariantList toOptions READ toOptions NOTIFY transferFormChanged)
    /// Columns: product (the picker's label, or empty), quantity, batch.
    Q_PROPERTY(QObject *lines READ linesObject CONSTANT)
    Q_PROPERTY(bool creatingTransfer READ creatingTransfer NOTIFY creatingChanged)
    /// The picker of the line `pickerLine`.
    Q_PROPERTY(tavel::stock::ProductPicker *picker READ picker CONSTANT)
    Q_PROPERTY(int pickerLine READ pickerLine NOTIFY pickerLineChanged)

public:
    explicit WarehousesController(QObject *parent = nullptr);
    ~WarehousesController() override;

    // The QPointer behind this getter turns null once the session object is destroyed, so callers
    // can get nullptr even after a session was set.
    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool canChange() const;
    // Each model has two accessors: a typed one for C++ callers and a QObject one for the
    // Q_PROPERTY, which QML sees only as a QObject.
    core::RowModel<WarehouseRecord> *warehouses() { return &m_warehouses; }
    QObject *warehousesObject() { return &m_warehouses; }
    CounterWarehouseChoice *counter() { return &m_counter; }
    core::RowModel<TransferRecord> *transfers() { return &m_transfers; }
    QObject *transfersObject() { return &m_transfers; }
    QString statusFilter() const { return m_statusFilter; }
    void setStatusFilter(const QString &status);
    // Static, so the list cannot depend on instance state; this matches the CONSTANT property that
    // QML reads once.
    static QVariantList statusOptions();
    bool commandBusy() const { return m_commandBusy; }
    // The three loading flags are read live from the models and share the one loadingChanged
    // signal, so any emit makes QML re-read all three.
    bool warehousesLoading() const { return m_warehouses.loading(); }
    bool transfersLoading() const { return m_transfers.loading(); }
    bool stockLoading() const { return m_stock.loading(); }
    QString warehousesEmpty() const { return m_warehouses.emptyMessage(); }
    QString transfersEmpty() const { return m_transfers.emptyMessage(); }
    QString stockEmpty() const { return m_stock.emptyMessage(); }

    bool stockOpen() const { return m_stockOpen; }
    QString stockTitle() const;
    core::RowModel<WarehouseStockRow> *stock() { return &m_stock; }
    QObject *stockObject() { return &m_stock; }

    // There is no separate open flag for the details dialog: filling m_details opens it and
    // resetting it closes it, and both steps need detailsChanged emitted.
    bool detailsOpen() const { return m_details.has_value(); }
    QString detailsTitle() const;
    QString detailsFrom() const;
    QString detailsTo() const;
    QString detailsStatus() const;
    QString detailsStatusTone() const;
    QString detailsDate() const;
    bool detailsReceivable() const;
    QObject *detailItemsObject() { return &m_detailItems; }
    // The reference points into the controller and shows whatever the next details load or close
    // leaves in it, so it must not be held across those calls.
    const std::optional<TransferDetails> &details() const { return m_details; }

    bool warehouseOpen() const { return m_warehouseOpen; }
    QString name() const { return m_form.name; }
    // Each warehouse-form setter funnels into setField, the one place that can raise
    // warehouseFormChanged for these properties.
    void setName(const QString &v) { setField(m_form.name, v); }
    QString code() const { return m_form.code; }
    // The code is upper-cased before setField sees it, so typing "wh1" stores "WH1" and any
    // comparison in setField is made against the upper-case value.
    void setCode(const QString &v) { setField(m_form.code, v.toUpper()); }
    QString address() const { return m_form.address; }
    void setAddress(const QString &v) { setField(m_form.address, v); }
    QString city() const { return m_form.city; }
    void setCity(const QString &v) { setField(m_form.city, v); }
    QString state() const { return m_form.state; }
    void setState(const QString &v) { setField(m_form.state, v); }
    QString pincode() const { return m_form.pincode; }
    void setPincode(const QString &v) { setField(m_form.pincode, v); }
    QString gstin() const { return m_form.gstin; }
    void setGstin(const QString &v) { setField(m_form.gstin, v); }
    bool creatingWarehouse() const { return m_creatingWarehouse; }

    bool transferOpen() const { return m_transferOpen; }
    QString fromId() const { return m_fromId; }
    void setFromId(const QString &id);
    QString toId() const { return m_toId; }
    void setToId(const QString &id);
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    QVariantList fromOptions() const;
    QVariantList toOptions() const;
    core::RowModel<TransferLine> *lines() { return &m_lines; }
    QObject *linesObject() { return &m_lines; }
    bool creatingTransfer() const { return m_creatingTransfer; }
    // A single picker serves every transfer line; m_pickerLine starts at -1, before any line has
    // been picked for.
    ProductPicker *picker() { return &m_picker; }
    int pickerLine() const { return m_pickerLine; }

    /// Loads the warehouses and the catalogue for the pickers.
    Q_INVOKABLE void load();
    Q_INVOKABLE void loadTransfers();
    // The row arguments of these calls index the rows of the models as they are currently shown.
    Q_INVOKABLE void openStock(int row);
    Q_INVOKABLE void closeStock();
    Q_INVOKABLE void openDetails(int row);
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void openWarehouseDialog();
    Q_INVOKABLE void closeWarehouseDialog();
    Q_INVOKABLE void createWarehouse();
    Q_INVOKABLE void openTransferDialog();
    Q_INVOKABLE void closeTransferDialog();
    Q_INVOKABLE void addLine();
    // The line arguments index rows of m_lines.
    Q_INVOKABLE void removeLine(int line);
    Q_INVOKABLE void setLineQuantity(int line, const QString &quantity);
    Q_INVOKABLE void setLineBatch(int line, const QString &batch);
    /// Opens (or closes) the product picker for line `line`.
    Q_INVOKABLE void pickFor(int line);
    Q_INVOKABLE void createTransfer();
    /// Dispatch or cancel the transfer of the shown row `row`.
    Q_INVOKABLE void dispatchTransfer(int row);
    Q_INVOKABLE void cancelTransfer(int row);
    /// Receives the shown details in full.
    Q_INVOKABLE void receiveTransfer();

signals:
    void sessionChanged();
    void tabChanged();
    void canChangeChanged();
    void statusFilterChanged();
    void commandBusyChanged();
    void loadingChanged();
    void stockChanged();
    void detailsChanged();
    void warehouseOpenChanged();
    void warehouseFormChanged();
    void creatingChanged();
    void transferOpenChanged();
    void transferFormChanged();
    void pickerLineChanged();
    // A signal rather than a return value, so outcomes of asynchronous commands and loads can
    // reach QML as a message with a kind.
    void notify(const QString &message, const QString &kind);

private:
    LocationsService *service() const;
    /// Gives the counter's warehouse picker the warehouses just loaded.
    void offerToCounter();
    // Shared by all warehouse-form setters, which pass in a reference to the m_form member they
    // update.
    void setField(QString &field, const QString &value);
    // Takes the transfer id, a command name and a JSON body, so dispatch, cancel and receive can
    // share one path.
    void runCommand(const QString &transferId, const QString &command, const QJsonObject &body);
    QString warehouseName(const QString &id) const;
    QVariantList optionsExcept(const QString &left) const;

    // A QPointer, so a session destroyed elsewhere leaves null here instead of a dangling pointer.
    // The property is REQUIRED, so QML must set it when it creates the element.
    QPointer<core::Session> m_session;
    // The screen opens on the warehouses tab until setTab changes it.
    QString m_tab = QStringLiteral("warehouses");
    // The models live inside the controller and share its lifetime, which is what lets their
    // properties be CONSTANT.
    core::RowModel<WarehouseRecord> m_warehouses;
    CounterWarehouseChoice m_counter;
    core::RowModel<TransferRecord> m_transfers;
    core::RowModel<WarehouseStockRow> m_stock;
    core::RowModel<TransferItem> m_detailItems;
    core::RowModel<TransferLine> m_lines;
    // Details loads and product loads are tracked by separate sequences, so one kind of load never
    // advances the other's count.
    core::LoadSequence m_detailsLoads;
    core::LoadSequence m_productLoads;
    ProductPicker m_picker;
    QString m_statusFilter;
    // Starts false; the class comment describes how this flag gates commands.
    bool m_commandBusy = false;
    bool m_stockOpen = false;
    QString m_stockName;
    // Empty while the details dialog is closed.
    std::optional<TransferDetails> m_details;
    bool m_warehouseOpen = false;
    WarehouseForm m_form;
    // This flag and m_creatingTransfer both notify through the single creatingChanged signal.
    bool m_creatingWarehouse = false;
    bool m_transferOpen = false;
    QString m_fromId;
    QString m_toId;
    QString m_notes;
    bool m_creatingTransfer = false;
    int m_pickerLine = -1;
    // Kept as a handle so this particular connection can later be passed to QObject::disconnect.
    QMetaObject::Connection m_permissionsWatch;
};

} // namespace tavel::stock
