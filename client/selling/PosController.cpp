#include "PosController.h"

#include "PosService.h"

namespace tavel::selling {

PosController::PosController(QObject *parent)
    : QObject(parent)
    , m_search(this)
    , m_customer(this)
    , m_cart(this)
    , m_checkout(m_cart, m_customer, this)
    , m_scanner(&m_search.products(), this)
    , m_quickForm(this) {
    // One stream of toasts for the view. The quick form's own view shows its toasts.
    connect(&m_search, &PosSearchController::notify, this, &PosController::notify);
    connect(&m_cart, &PosCartController::notify, this, &PosController::notify);
    connect(&m_checkout, &PosCheckoutController::notify, this, &PosController::notify);

    connect(&m_scanner, &PosScannerController::found, this, &PosController::onScanned);
    connect(&m_scanner, &PosScannerController::notFound, this, &PosController::onNotFound);
    // During checkout a scanner burst lands in the amount field: take it out again (the guard
    // withholds the Enter that would confirm the sale).
    connect(&m_scanner, &PosScannerController::guardScanned, &m_checkout,
            &PosCheckoutController::removeScanned);

    m_quickForm.setMode(QStringLiteral("quick"));
    connect(&m_quickForm, &products::ProductFormController::productCreated, this,
            &PosController::onProductCreated);

    connect(&m_quickForm, &products::ProductFormController::openChanged, this,
            &PosController::dialogToggled);
    connect(&m_customer, &PosCustomerController::pickerOpenChanged, this,
            &PosController::dialogToggled);
    connect(&m_checkout, &PosCheckoutController::dialogOpenChanged, this, [this] {
        if (!m_checkout.dialogOpen())
            m_scanner.resetGuard();
        dialogToggled();
    });
    connect(m_checkout.receipt(), &documents::ReceiptDialogController::openChanged, this,
            &PosController::dialogToggled);
    // The receipt closed: the next sale starts.
    connect(m_checkout.receipt(), &documents::ReceiptDialogController::closed, this,
            &PosController::reset);

    connect(&m_checkout, &PosCheckoutController::lockChanged, this, [this] {
        m_cart.setLocked(m_checkout.locksCart());
        updateScanner();
    });
    connect(&m_checkout, &PosCheckoutController::saleQueued, this, &PosController::reset);
    connect(&m_checkout, &PosCheckoutController::receiptPrinted, this, &PosController::reset);
    // Stock changed with the sale.
    connect(&m_checkout, &PosCheckoutController::saleTaken, &m_search, &PosSearchController::load);
    connect(&m_checkout, &PosCheckoutController::saleSettled, this,
            &PosController::maybeAutoCheckout);
    connect(&m_cart, &PosCartController::linesChanged, this,
            &PosController::clearConfirmTextChanged);
    // An update offer waits while the cashier has a sale going.
    connect(&m_cart, &PosCartController::linesChanged, this, [this] {
        if (m_session)
            m_session->setSaleOpen(this, !m_cart.isEmpty());
    });
    updateScanner();
}

PosController::~PosController() = default;

void PosController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    PosService *service = PosService::of(session);
    m_search.setService(service);
    m_customer.setService(service);
    m_scanner.setService(service);
    m_checkout.setService(service);
    m_checkout.setSession(session);
    m_quickForm.setSession(session);
    emit sessionChanged();
    reload();
}

void PosController::reload() {
    m_search.load();
    m_customer.load();
}

// --- additions ---------------------------------------------------------------------------------

void PosController::addProduct(const QString &productId) {
    if (auto product = m_search.products().findById(productId))
        addToCart(*product);
}

void PosController::addFirstResult() {
    if (auto product = m_search.firstResult())
        addToCart(*product);
}

bool PosController::addToCart(const products::ProductRecord &product) {
    if (m_checkout.saving()) {
        emit notify(
            QStringLiteral("A sale is being saved: add \"%1\" once it is done").arg(product.name),
            QStringLiteral("warning"));
        return false;
    }
    // A cart that was sold stays on screen behind its receipt; what is added next starts the
    // next sale, never joins the one that was sold.
    if (m_checkout.sold())
        reset();
    if (const auto refusal = m_cart.add(product)) {
        emit notify(refusal->message, refusal->kind);
        return false;
    }
    // Whatever led to the addition (a result, a tile, a scan whose characters landed in the
    // search field, the quick form), the search starts empty again.
    m_search.clear();
    emit searchFocusRequested();
    return true;
}

void PosController::onScanned(const products::ProductRecord &product) {
    // A look-up of the back end can answer while a sale is in flight: the cart being sold must
    // not change, and the product must not ride along into the automatic checkout that follows.
    // The cashier scans it again once the sale is done.
    if (m_checkout.saving()) {
        emit notify(QStringLiteral("\"%1\" was not added: a sale is being saved. Scan it again.")
                        .arg(product.name),
                    QStringLiteral("warning"));
        return;
    }
    if (!addToCart(product))
        return;
    m_scanner.scannedIntoCart();
    maybeAutoCheckout();
}

void PosController::onNotFound(const QString &code) {
    m_quickForm.setPrefilledBarcode(code);
    m_quickForm.setOpen(true);
    emit notify(QStringLiteral("No product found for barcode: %1").arg(code),
                QStringLiteral("warning"));
}

void PosController::onProductCreated(const products::ProductRecord &product) {
    m_quickForm.setOpen(false);
    m_search.load();
    // A product created without stock cannot be sold yet: say so rather than claim it was added.
    if (product.stock() < 1) {
        emit notify(QStringLiteral("\"%1\" created, but it is out of stock and was not added to "
                                   "the cart")
                        .arg(product.name),
                    QStringLiteral("warning"));
        return;
    }
    if (!addToCart(product))
        return;
    emit notify(QStringLiteral("\"%1\" created and added to cart").arg(product.name),
                QStringLiteral("success"));
}

void PosController::maybeAutoCheckout() {
    if (!m_scanner.autoCheckoutWanted() || m_cart.isEmpty() || m_checkout.saving() ||
        m_checkout.sold())
        return;
    m_scanner.takeAutoCheckout();
    m_checkout.close();
    m_checkout.completePaidInFull();
}

// --- dialogs and the scanner -------------------------------------------------------------------

bool PosController::anyDialogOpen() const {
    return m_quickForm.isOpen() || m_checkout.receiptOpen() || m_customer.pickerOpen() ||
           m_checkout.dialogOpen() || m_clearConfirmOpen;
}

void PosController::updateScanner() {
    m_scanner.setLookupEnabled(!anyDialogOpen() && !m_checkout.saving());
    // The confirmation of a clear is answered with Enter too: a scan must not answer it.
    m_scanner.setGuardEnabled(m_checkout.dialogOpen() || m_clearConfirmOpen);
}

void PosController::dialogToggled() {
    updateScanner();
    emit dialogsChanged();
}

// --- clearing ----------------------------------------------------------------------------------

void PosController::reset() {
    // A cart being sold stays as it is until the back end or the queue has it.
    if (m_checkout.saving())
        return;
    closeClearConfirm();
    m_checkout.reset();
    m_cart.reset();
    m_customer.reset();
    emit searchFocusRequested();
}

QString PosController::clearConfirmTitle() {
    return QStringLiteral("Clear the cart?");
}

QString PosController::clearConfirmText() const {
    return QStringLiteral("All %1 lines and the customer will be removed. Enter clears the cart, "
                          "Esc keeps it.")
        .arg(m_cart.count());
}

QString PosController::clearConfirmButton() {
    return QStringLiteral("Clear cart");
}

QString PosController::keepCartButton() {
    return QStringLiteral("Keep cart");
}

void PosController::escapePressed() {
    // Esc first undoes what is being typed in the search; only an empty search clears the sale.
    if (!m_search.searchText().isEmpty()) {
        m_search.clear();
        return;
    }
    requestClear();
}

void PosController::requestClear() {
    if (m_checkout.saving())
        return;
    // One key must not throw away a cart that took a while to build.
    if (m_cart.count() > 1 && !m_checkout.sold()) {
        if (!m_clearConfirmOpen) {
            m_clearConfirmOpen = true;
            dialogToggled();
        }
        return;
    }
    reset();
}

void PosController::confirmClear() {
    if (m_clearConfirmOpen)
        reset();
}

void PosController::keepCart() {
    closeClearConfirm();
    emit searchFocusRequested();
}

void PosController::closeClearConfirm() {
    if (!m_clearConfirmOpen)
        return;
    m_clearConfirmOpen = false;
    m_scanner.resetGuard();
    dialogToggled();
}

} // namespace tavel::selling
