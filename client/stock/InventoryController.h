#pragma once

#include "InventoryRecords.h"
#include "core/RowModel.h"
#include "core/Session.h"
#include "products/ProductFormController.h"
#include "products/ProductListModel.h"
#include "products/ScanLookup.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace tavel::stock {

class InventoryService;

/// The inventory: the catalogue with its stock, narrowed by a stock filter and a search, found
/// by scanning, and each product's history, manual adjustment and barcode labels.
///
/// The view calls load() when it opens and refresh() on "Refresh", sets `stockFilter` and
/// `searchText`, and calls the row actions with a shown row's position. Toasts arrive through
/// notify(); scrollRequested(row) asks the view to bring a shown row to the middle.
///
/// A scan (while no dialog is open) of a listed product shows every product, marks that row for
/// 2.5 s and, 100 ms later, asks for it to be scrolled into view; a code that matches nothing
/// opens the product form (`form`, full mode) with the code filled in.
///
/// Adjustments go through the session's queue-or-send: a confirmed one is sent (or kept for the
/// sync engine) whether or not this screen is still open.
class InventoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// The products that pass the filters (a RowModel). Columns: id, sku, barcode, name, unit,
    /// available, availableTone, reserved, costBasis, lastMovement, highlighted.
    Q_PROPERTY(QObject *products READ productsObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// No row passes the filters and no load is running: the screen shows "No products found".
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY nothingFoundChanged)
    Q_PROPERTY(QString stockFilter READ stockFilter WRITE setStockFilter NOTIFY stockFilterChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariantList stockFilterOptions READ stockFilterOptions CONSTANT)
    /// The id of the product a scan found, for 2.5 s; empty otherwise.
    Q_PROPERTY(QString highlightedId READ highlightedId NOTIFY highlightedIdChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)
    Q_PROPERTY(bool scannerEnabled READ scannerEnabled NOTIFY scannerEnabledChanged)

    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyChanged)
    Q_PROPERTY(QString historyTitle READ historyTitle NOTIFY historyChanged)
    /// The selected product's movements. Columns: id, date, type, change, changeTone, balance,
    /// notes.
    Q_PROPERTY(QObject *history READ historyObject CONSTANT)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)

    Q_PROPERTY(bool adjustOpen READ adjustOpen NOTIFY adjustChanged)
    Q_PROPERTY(QString adjustTitle READ adjustTitle NOTIFY adjustChanged)
    Q_PROPERTY(QString currentStock READ currentStock NOTIFY adjustChanged)
    Q_PROPERTY(QString quantityText READ quantityText WRITE setQuantityText NOTIFY formChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QString adjustType READ adjustType WRITE setAdjustType NOTIFY formChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QVariantList reasonOptions READ reasonOptions CONSTANT)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions CONSTANT)

    /// The product form, in full mode; scanMiss() and addProduct() open it.
    Q_PROPERTY(tavel::products::ProductFormController *form READ form CONSTANT)

public:
    static constexpr std::chrono::milliseconds scrollAfter{100};
    static constexpr std::chrono::milliseconds highlightFor{2500};

    explicit InventoryController(QObject *parent = nullptr);
    ~InventoryController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    core::RowModel<InventoryRow> *products() { return &m_rows; }
    QObject *productsObject() { return &m_rows; }
    bool loading() const { return m_rows.loading(); }
    bool nothingFound() const { return !loading() && m_rows.isEmpty(); }
    QString stockFilter() const { return stockFilterValue(m_filter); }
    void setStockFilter(const QString &filter);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    static QVariantList stockFilterOptions() { return stock::stockFilterOptions(); }
    QString highlightedId() const { return m_highlightedId; }
    bool canCreate() const;
    bool scannerEnabled() const { return m_lookup.enabled(); }
    /// The line under and at which stock counts as low: the business's own or 10.
    double lowStockLine() const;
    products::ScanLookup *lookup() { return &m_lookup; }

    bool historyOpen() const { return m_historyOpen; }
    QString historyTitle() const;
    core::RowModel<products::StockHistoryEntry> *history() { return &m_history; }
    QObject *historyObject() { return &m_history; }
    bool historyLoading() const { return m_history.loading(); }

    bool adjustOpen() const { return m_adjustOpen; }
    QString adjustTitle() const;
    QString currentStock() const;
    QString quantityText() const { return m_form.quantityText; }
    void setQuantityText(const QString &text);
    QString reason() const { return m_form.reason; }
    void setReason(const QString &reason);
    QString notes() const { return m_form.notes; }
    void setNotes(const QString &notes);
    QString adjustType() const { return m_form.type; }
    void setAdjustType(const QString &type);
    bool submitting() const { return m_submitting; }
    static QVariantList reasonOptions();
    static QVariantList typeOptions();

    products::ProductFormController *form() { return &m_productForm; }

    /// Loads the product list.
    Q_INVOKABLE void load();
    Q_INVOKABLE void refresh() { load(); }
    /// Opens the history dialog on the shown row `row` and loads its movements.
    Q_INVOKABLE void openHistory(int row);
    Q_INVOKABLE void closeHistory();
    /// Opens the adjustment dialog on the shown row `row` with a fresh form.
    Q_INVOKABLE void openAdjust(int row);
    /// Closes the dialog, keeping its entries; not while submitting.
    Q_INVOKABLE void closeAdjust();
    /// Checks the quantity and sends the adjustment with a new idempotency key.
    Q_INVOKABLE void submitAdjustment();
    /// Downloads the barcode labels of the shown row `row` into Downloads.
    Q_INVOKABLE void downloadLabels(int row);
    /// Opens the product form with nothing filled in.
    Q_INVOKABLE void addProduct();
    /// What a scan found or missed (the scan lookup's answers; tests call them directly).
    void scanHit(const products::ProductRecord &product);
    void scanMiss(const QString &code);

signals:
    void sessionChanged();
    void loadingChanged();
    void nothingFoundChanged();
    void stockFilterChanged();
    void searchTextChanged();
    void highlightedIdChanged();
    void canCreateChanged();
    void scannerEnabledChanged();
    void historyChanged();
    void historyLoadingChanged();
    void adjustChanged();
    void formChanged();
    void submittingChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    /// The view should scroll the shown row `row` to the middle, smoothly.
    void scrollRequested(int row);

private:
    InventoryService *service() const;
    void applyList(products::CataloguePtr catalogue);
    /// Filters the listed products into the table.
    void showRows();
    void setHighlightedId(const QString &id);
    void updateScanner();
    void setSubmitting(bool submitting);
    const products::ProductRecord *productAt(int row) const;

    QPointer<core::Session> m_session;
    core::RowModel<InventoryRow> m_rows;
    core::RowModel<products::StockHistoryEntry> m_history;
    products::ProductListModel m_catalogue;
    QList<InventoryRow> m_listed;
    products::ScanLookup m_lookup;
    products::ProductFormController m_productForm;
    StockFilter m_filter = StockFilter::All;
    QString m_searchText;
    QString m_highlightedId;
    QTimer m_scrollTimer;
    QTimer m_highlightTimer;
    /// The product the history or adjustment dialog is about.
    std::optional<products::ProductRecord> m_selected;
    bool m_historyOpen = false;
    bool m_adjustOpen = false;
    bool m_submitting = false;
    AdjustmentForm m_form;
    QMetaObject::Connection m_permissionsWatch;
    QMetaObject::Connection m_settingsWatch;
};

} // namespace tavel::stock
