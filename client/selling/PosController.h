#pragma once

#include "PosCartController.h"
#include "PosCheckoutController.h"
#include "PosCustomerController.h"
#include "PosScannerController.h"
#include "PosSearchController.h"
#include "core/Session.h"
#include "products/ProductFormController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavel::selling {

class PosService;

/// The point of sale: products found by search, tile or scanner go into the cart; checkout sends
/// the sale, with the money received, through the session's PosService and shows its receipt.
///
/// The parts each have one job (search, customer, cart, checkout, scanner); this composes them
/// and holds the rules between them: what an addition does to a sold cart or a sale in flight,
/// the automatic checkout after a scan, clearing the counter, and when the scanner listens. The
/// scanner looks up scans only while none of the screen's dialogs is open and no sale is in
/// flight; while the checkout or the clear confirmation is open its guard listens instead.
///
/// The service is the one the session keeps (PosService::of), so a test puts a fake in the
/// session before it sets it here.
class PosController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(tavel::selling::PosSearchController *search READ search CONSTANT)
    Q_PROPERTY(tavel::selling::PosCustomerController *customer READ customer CONSTANT)
    Q_PROPERTY(tavel::selling::PosCartController *cart READ cart CONSTANT)
    Q_PROPERTY(tavel::selling::PosCheckoutController *checkout READ checkout CONSTANT)
    Q_PROPERTY(tavel::selling::PosScannerController *scanner READ scanner CONSTANT)
    Q_PROPERTY(tavel::products::ProductFormController *quickForm READ quickForm CONSTANT)
    Q_PROPERTY(bool anyDialogOpen READ anyDialogOpen NOTIFY dialogsChanged)
    /// Clearing a cart of more than one line asks first.
    Q_PROPERTY(bool clearConfirmOpen READ clearConfirmOpen NOTIFY dialogsChanged)
    Q_PROPERTY(QString clearConfirmTitle READ clearConfirmTitle CONSTANT)
    Q_PROPERTY(QString clearConfirmText READ clearConfirmText NOTIFY clearConfirmTextChanged)
    Q_PROPERTY(QString clearConfirmButton READ clearConfirmButton CONSTANT)
    Q_PROPERTY(QString keepCartButton READ keepCartButton CONSTANT)
public:
    explicit PosController(QObject *parent = nullptr);
    ~PosController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    PosSearchController *search() { return &m_search; }
    PosCustomerController *customer() { return &m_customer; }
    PosCartController *cart() { return &m_cart; }
    PosCheckoutController *checkout() { return &m_checkout; }
    PosScannerController *scanner() { return &m_scanner; }
    products::ProductFormController *quickForm() { return &m_quickForm; }

    bool anyDialogOpen() const;
    bool clearConfirmOpen() const { return m_clearConfirmOpen; }
    static QString clearConfirmTitle();
    QString clearConfirmText() const;
    static QString clearConfirmButton();
    static QString keepCartButton();

    /// Loads the products and the customers (done when a session is set).
    Q_INVOKABLE void reload();
    /// Adds the product with this id from the loaded list.
    Q_INVOKABLE void addProduct(const QString &productId);
    /// Adds the search's first match (Enter in the search field).
    Q_INVOKABLE void addFirstResult();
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
    void dialogsChanged();
    void clearConfirmTextChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);
    /// The search field should take the focus.
    void searchFocusRequested();

private:
    /// Adds one of `product` with its messages; whether it went in.
    bool addToCart(const products::ProductRecord &product);
    void onScanned(const products::ProductRecord &product);
    void onNotFound(const QString &code);
    void onProductCreated(const products::ProductRecord &product);
    void maybeAutoCheckout();
    void updateScanner();
    void dialogToggled();
    void closeClearConfirm();

    QPointer<core::Session> m_session;
    PosSearchController m_search;
    PosCustomerController m_customer;
    PosCartController m_cart;
    PosCheckoutController m_checkout;
    PosScannerController m_scanner;
    products::ProductFormController m_quickForm;
    bool m_clearConfirmOpen = false;
};

} // namespace tavel::selling
