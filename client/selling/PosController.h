#pragma once

#include "PosCartModel.h"
#include "PosCheckout.h"
#include "core/Session.h"
#include "products/ProductFormController.h"
#include "products/ProductListModel.h"
#include "products/ScanLookup.h"
#include "products/ScannerListener.h"
#include "records/CustomerRecord.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavel::selling {

/// The point of sale: products found by search, tile or scanner go into the cart; checkout sends
/// the sale, with the money received, through queue-or-send and hands it to the receipt.
///
/// The scanner is on only while none of the screen's dialogs is open and no sale is in flight.
/// While the checkout dialog is open a guard listens for scanner bursts instead: the Enter that
/// ends a burst is withheld and the burst's characters are taken out of the amount received, so
/// a scan can never confirm a sale with a barcode as the amount.
class PosController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged)

    Q_PROPERTY(QObject *cart READ cartObject CONSTANT)
    Q_PROPERTY(int cartCount READ cartCount NOTIFY totalsChanged)
    Q_PROPERTY(int productCount READ productCount NOTIFY productsChanged)
    /// The first 12 products as [{id, name, sku, stock, price, disabled}].
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY productsChanged)
    Q_PROPERTY(QString tilesNote READ tilesNote NOTIFY productsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
    /// Up to 10 matches as [{id, name, sku, stock}].
    Q_PROPERTY(QVariantList searchResults READ searchResults NOTIFY searchChanged)

    Q_PROPERTY(QVariantList customers READ customers NOTIFY customersChanged)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY customerChanged)
    Q_PROPERTY(QString customerName READ customerName NOTIFY customerChanged)
    Q_PROPERTY(QString customerPhone READ customerPhone NOTIFY customerChanged)
    Q_PROPERTY(QString walkInName READ walkInName WRITE setWalkInName NOTIFY customerChanged)
    Q_PROPERTY(QString walkInPhone READ walkInPhone WRITE setWalkInPhone NOTIFY customerChanged)
    Q_PROPERTY(QString walkInAge READ walkInAge WRITE setWalkInAge NOTIFY customerChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen WRITE setPickerOpen NOTIFY dialogsChanged)

    Q_PROPERTY(
        QString paymentMethod READ paymentMethod WRITE setPaymentMethod NOTIFY paymentMethodChanged)
    /// The card's choice list: [{value, label, icon}].
    Q_PROPERTY(QVariantList paymentMethods READ paymentMethods CONSTANT)
    /// The checkout dialog's buttons, in their own order.
    Q_PROPERTY(QVariantList checkoutMethods READ checkoutMethods CONSTANT)
    Q_PROPERTY(QString discountText READ discountText WRITE setDiscountText NOTIFY totalsChanged)
    Q_PROPERTY(QString subtotal READ subtotal NOTIFY totalsChanged)
    Q_PROPERTY(QString gstTotal READ gstTotal NOTIFY totalsChanged)
    Q_PROPERTY(QString total READ total NOTIFY totalsChanged)

    Q_PROPERTY(QString scannerStatus READ scannerStatus NOTIFY scannerStatusChanged)
    /// "success" when ready, "warning" while looking up, "error" after a miss.
    Q_PROPERTY(QString scannerTone READ scannerTone NOTIFY scannerStatusChanged)
    Q_PROPERTY(bool autoCheckout READ autoCheckout WRITE setAutoCheckout NOTIFY autoCheckoutChanged)

    Q_PROPERTY(bool checkoutOpen READ checkoutOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString receivedText READ receivedText WRITE setReceivedText NOTIFY checkoutChanged)
    Q_PROPERTY(QVariantList quickAmounts READ quickAmounts NOTIFY checkoutChanged)
    Q_PROPERTY(QString change READ change NOTIFY checkoutChanged)
    Q_PROPERTY(QString due READ due NOTIFY checkoutChanged)
    /// "paid", "partial" or "pending".
    Q_PROPERTY(QString status READ status NOTIFY checkoutChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY checkoutChanged)
    /// The status panel: "Change to return", "Amount due" or "Fully paid", its figure, and the
    /// badge. Tones are "success", "warning" or "error".
    Q_PROPERTY(QString statusHeadline READ statusHeadline NOTIFY checkoutChanged)
    Q_PROPERTY(QString statusFigure READ statusFigure NOTIFY checkoutChanged)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY checkoutChanged)
    Q_PROPERTY(QString statusBadge READ statusBadge NOTIFY checkoutChanged)
    Q_PROPERTY(QString statusBadgeTone READ statusBadgeTone NOTIFY checkoutChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

    Q_PROPERTY(tavel::products::ProductFormController *quickForm READ quickForm CONSTANT)
    /// Set by the view while its receipt dialog is open.
    Q_PROPERTY(bool receiptOpen READ receiptOpen WRITE setReceiptOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool anyDialogOpen READ anyDialogOpen NOTIFY dialogsChanged)
    /// Clearing a cart of more than one line asks first.
    Q_PROPERTY(bool clearConfirmOpen READ clearConfirmOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString clearConfirmTitle READ clearConfirmTitle CONSTANT)
    Q_PROPERTY(QString clearConfirmText READ clearConfirmText NOTIFY totalsChanged)
    Q_PROPERTY(QString clearConfirmButton READ clearConfirmButton CONSTANT)
    Q_PROPERTY(QString keepCartButton READ keepCartButton CONSTANT)
public:
    static constexpr int tileCount = 12;
    static constexpr int resultCount = 10;

    explicit PosController(QObject *parent = nullptr);
    ~PosController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    QObject *cartObject() { return &m_cart; }
    PosCartModel &cart() { return m_cart; }
    products::ProductListModel &products() { return m_products; }
    products::ScanLookup &scanLookup() { return m_scan; }
    int cartCount() const { return m_cart.count(); }
    int productCount() const { return m_products.count(); }
    QVariantList tiles() const;
    QString tilesNote() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QVariantList searchResults() const { return m_results; }

    QVariantList customers() const;
    bool hasCustomer() const { return m_customer.has_value(); }
    QString customerName() const { return m_customer ? m_customer->name : QString(); }
    QString customerPhone() const {
        return m_customer ? m_customer->phone.value_or(QString()) : QString();
    }
    QString walkInName() const { return m_walkIn.name; }
    void setWalkInName(const QString &text);
    QString walkInPhone() const { return m_walkIn.phone; }
    void setWalkInPhone(const QString &text);
    QString walkInAge() const { return m_walkIn.age; }
    void setWalkInAge(const QString &text);
    bool pickerOpen() const { return m_pickerOpen; }
    void setPickerOpen(bool open);

    QString paymentMethod() const { return m_paymentMethod; }
    void setPaymentMethod(const QString &method);
    QVariantList paymentMethods() const;
    QVariantList checkoutMethods() const;
    QString discountText() const { return m_discountText; }
    void setDiscountText(const QString &text);
    CartTotals totals() const;
    QString subtotal() const;
    QString gstTotal() const;
    QString total() const;

    QString scannerStatus() const;
    QString scannerTone() const;
    bool autoCheckout() const { return m_auto; }
    void setAutoCheckout(bool on);

    bool checkoutOpen() const { return m_checkoutOpen; }
    QString receivedText() const { return m_receivedText; }
    void setReceivedText(const QString &text);
    pos::CheckoutFigures figures() const;
    QVariantList quickAmounts() const;
    QString change() const;
    QString due() const;
    QString status() const { return figures().status; }
    QString confirmText() const { return pos::confirmText(figures()); }
    pos::StatusPanel statusPanel() const { return pos::statusPanel(figures()); }
    QString statusHeadline() const { return statusPanel().headline; }
    QString statusFigure() const { return statusPanel().figure; }
    QString statusTone() const { return statusPanel().tone; }
    QString statusBadge() const { return statusPanel().badge; }
    QString statusBadgeTone() const { return statusPanel().badgeTone; }
    bool saving() const { return m_saving; }

    products::ProductFormController *quickForm() { return &m_quickForm; }
    bool receiptOpen() const { return m_receiptOpen; }
    void setReceiptOpen(bool open);
    bool anyDialogOpen() const;
    bool clearConfirmOpen() const { return m_clearConfirmOpen; }
    QString clearConfirmTitle() const;
    QString clearConfirmText() const;
    QString clearConfirmButton() const;
    QString keepCartButton() const;

    /// The clock of sale records and payment dates; tests replace it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Loads the products and the customers (done when a session is set).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadProducts();
    /// The products the screen sells from (loadProducts() sets them from the back end).
    void setProducts(QList<products::ProductRecord> products);
    /// Adds the product with this id from the loaded list.
    Q_INVOKABLE void addProduct(const QString &productId);
    void addProduct(const products::ProductRecord &product);
    Q_INVOKABLE void setLineQuantity(const QString &lineId, const QString &text);
    Q_INVOKABLE void setLinePrice(const QString &lineId, const QString &text);
    /// The line's price field was left.
    Q_INVOKABLE void finishLinePrice(const QString &lineId);
    Q_INVOKABLE void removeLine(const QString &lineId);
    /// -1 for the walk-in customer, else an index into `customers`.
    Q_INVOKABLE void chooseCustomer(int index);
    Q_INVOKABLE void openCheckout();
    Q_INVOKABLE void closeCheckout();
    Q_INVOKABLE void confirm();
    /// Empties the cart and the checkout, back to a walk-in paying cash. Not while a sale is in
    /// flight.
    Q_INVOKABLE void reset();
    /// Esc on the screen: a search with text is cleared; otherwise as requestClear().
    Q_INVOKABLE void escapePressed();
    /// "Clear (Esc)": resets at once, or for a cart of more than one line opens the
    /// confirmation.
    Q_INVOKABLE void requestClear();
    /// The confirmation's answers.
    Q_INVOKABLE void confirmClear();
    Q_INVOKABLE void keepCart();

signals:
    void sessionChanged();
    void productsChanged();
    void searchChanged();
    void customersChanged();
    void customerChanged();
    void paymentMethodChanged();
    void totalsChanged();
    void scannerStatusChanged();
    void autoCheckoutChanged();
    void dialogsChanged();
    void checkoutChanged();
    void savingChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    /// The search field should take the focus.
    void searchFocusRequested();
    /// The sale the back end took, in wire form, for the receipt dialog.
    void receiptRequested(const QVariantMap &record);
    /// A sale went to the back end or the queue (tests and tools).
    void saleFinished(bool queued);

private:
    void search();
    void updateScanner();
    void setSaving(bool saving);
    void complete(const pos::CheckoutFigures &figures);
    void maybeAutoCheckout();
    /// Adds one of `product` with its messages; whether it went in.
    bool addToCart(const products::ProductRecord &product);
    /// While a sale is in flight, or after it went through until the reset, the cart is that
    /// sale's and does not change.
    bool cartLocked() const;
    void closeClearConfirm();
    void onProductCreated(const products::ProductRecord &product);

    QPointer<core::Session> m_session;
    products::ProductListModel m_products;
    /// Lower-cased "name \x1f sku \x1f barcode" per product, for the search.
    QList<QString> m_haystacks;
    PosCartModel m_cart;
    QString m_searchText;
    QVariantList m_results;

    QList<CustomerRecord> m_customers;
    std::optional<CustomerRecord> m_customer;
    pos::WalkIn m_walkIn;
    bool m_pickerOpen = false;

    QString m_paymentMethod = QStringLiteral("cash");
    QString m_discountText;
    bool m_auto = false;
    bool m_autoWanted = false;

    bool m_checkoutOpen = false;
    QString m_receivedText;
    bool m_saving = false;
    /// The cart on screen was sold (it stays behind the receipt until the reset).
    bool m_sold = false;
    bool m_receiptOpen = false;
    bool m_clearConfirmOpen = false;

    products::ScanLookup m_scan;
    products::ScannerListener m_checkoutGuard;
    products::ProductFormController m_quickForm;
    std::function<QDateTime()> m_clock;
};

} // namespace tavel::selling
