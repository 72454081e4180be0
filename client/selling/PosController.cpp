#include "PosController.h"

#include "PaymentsApi.h"
#include "core/Guarded.h"
#include "core/Money.h"
#include "offline/OfflineServices.h"
#include "offline/QueueOrSend.h"
#include "products/ProductApi.h"
#include "ui/Format.h"

namespace tavel::selling {

namespace {

QCoro::Task<std::optional<products::ProductRecord>> noProduct() {
    co_return std::nullopt;
}

QVariantMap method(const char *value, const char *label, const char *icon = "") {
    return {{QStringLiteral("value"), QString::fromUtf8(value)},
            {QStringLiteral("label"), QString::fromUtf8(label)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)}};
}

QString haystackOf(const products::ProductRecord &p) {
    QString text = p.name.toLower();
    text += u'\x1f';
    text += p.sku.toLower();
    if (p.barcode) {
        text += u'\x1f';
        text += p.barcode->toLower();
    }
    return text;
}

} // namespace

PosController::PosController(QObject *parent)
    : QObject(parent)
    , m_scan([this](QString code) {
        return m_session ? products::productapi::findByBarcode(&m_session->api(), code)
                         : noProduct();
    })
    , m_clock([] { return QDateTime::currentDateTime(); }) {
    m_scan.setProducts(&m_products);
    connect(&m_scan, &products::ScanLookup::statusChanged, this,
            &PosController::scannerStatusChanged);
    connect(&m_scan, &products::ScanLookup::found, this,
            [this](const products::ProductRecord &product) {
                // A look-up of the back end can answer while a sale is in flight: the cart being
                // sold must not change, and the product must not ride along into the automatic
                // checkout that follows. The cashier scans it again once the sale is done.
                if (m_saving) {
                    emit notify(QStringLiteral("\"%1\" was not added: a sale is being saved. "
                                               "Scan it again.")
                                    .arg(product.name),
                                QStringLiteral("warning"));
                    return;
                }
                if (!addToCart(product))
                    return;
                if (m_auto) {
                    m_autoWanted = true;
                    maybeAutoCheckout();
                }
            });
    connect(&m_scan, &products::ScanLookup::notFound, this, [this](const QString &code) {
        m_quickForm.setPrefilledBarcode(code);
        m_quickForm.setOpen(true);
        emit notify(QStringLiteral("No product found for barcode: %1").arg(code),
                    QStringLiteral("warning"));
    });

    m_quickForm.setMode(QStringLiteral("quick"));
    connect(&m_quickForm, &products::ProductFormController::openChanged, this, [this] {
        updateScanner();
        emit dialogsChanged();
    });
    connect(&m_quickForm, &products::ProductFormController::notify, this, &PosController::notify);
    connect(&m_quickForm, &products::ProductFormController::productCreated, this,
            &PosController::onProductCreated);

    // During checkout a scanner burst lands in the amount field: take it out again, and the
    // guard withholds the Enter that would confirm the sale.
    connect(&m_checkoutGuard, &products::ScannerListener::scanned, this,
            [this](const QString &code) {
                const qsizetype at = m_receivedText.lastIndexOf(code);
                if (at >= 0)
                    setReceivedText(m_receivedText.left(at) + m_receivedText.mid(at + code.size()));
            });

    connect(&m_cart, &PosCartModel::linesChanged, this, [this] {
        emit totalsChanged();
        emit checkoutChanged();
    });
    updateScanner();
}

PosController::~PosController() = default;

void PosController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    m_quickForm.setSession(session);
    emit sessionChanged();
    reload();
}

// --- products and search ------------------------------------------------------------------------

void PosController::reload() {
    loadProducts();
    if (!m_session)
        return;
    core::runGuarded(PaymentsApi(m_session->api()).listCustomers(), this,
                     [this](core::Outcome<QList<CustomerRecord>> outcome) {
                         m_customers = outcome.value.value_or(QList<CustomerRecord>());
                         emit customersChanged();
                     });
}

void PosController::loadProducts() {
    if (!m_session)
        return;
    products::ProductQuery query;
    query.isActive = true;
    core::runGuarded(
        products::productapi::listProducts(&m_session->api(), query), this,
        [this](core::Outcome<QList<products::ProductRecord>> outcome) {
            if (outcome.ok()) {
                setProducts(std::move(*outcome.value));
                return;
            }
            emit notify(
                outcome.failure->status == 401
                    ? QStringLiteral("Session expired. Please login again.")
                    : QStringLiteral("Failed to load products. Please check your connection."),
                QStringLiteral("error"));
        });
}

void PosController::setProducts(QList<products::ProductRecord> products) {
    QList<QString> haystacks;
    haystacks.reserve(products.size());
    for (const products::ProductRecord &p : products)
        haystacks.append(haystackOf(p));
    m_haystacks = std::move(haystacks);
    m_products.setProducts(std::move(products));
    emit productsChanged();
    search();
}

QVariantList PosController::tiles() const {
    QVariantList tiles;
    const auto &products = m_products.products();
    for (qsizetype i = 0; i < std::min<qsizetype>(tileCount, products.size()); ++i) {
        const products::ProductRecord &p = products.at(i);
        tiles.append(QVariantMap{{QStringLiteral("id"), p.id},
                                 {QStringLiteral("name"), p.name},
                                 {QStringLiteral("sku"), p.sku},
                                 {QStringLiteral("stock"), ui::format::quantity(p.stock())},
                                 {QStringLiteral("price"), PosCart::startingPrice(p).shown()},
                                 {QStringLiteral("disabled"), p.stock() < 1}});
    }
    return tiles;
}

QString PosController::tilesNote() const {
    if (m_products.count() > tileCount)
        return QStringLiteral("Showing %1 of %2 products. Use search for more.")
            .arg(tileCount)
            .arg(m_products.count());
    if (m_products.count() == 0)
        return QStringLiteral("No products available");
    return {};
}

void PosController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    search();
}

void PosController::search() {
    QVariantList results;
    if (m_searchText.size() >= 2) {
        const QString query = m_searchText.toLower();
        const auto &products = m_products.products();
        for (qsizetype i = 0; i < m_haystacks.size() && results.size() < resultCount; ++i) {
            if (!m_haystacks.at(i).contains(query))
                continue;
            const products::ProductRecord &p = products.at(i);
            results.append(QVariantMap{{QStringLiteral("id"), p.id},
                                       {QStringLiteral("name"), p.name},
                                       {QStringLiteral("sku"), p.sku},
                                       {QStringLiteral("stock"), ui::format::quantity(p.stock())}});
        }
    }
    m_results = results;
    emit searchChanged();
}

// --- the cart ----------------------------------------------------------------------------------

void PosController::addProduct(const QString &productId) {
    if (auto product = m_products.findById(productId))
        addProduct(*product);
}

void PosController::addProduct(const products::ProductRecord &product) {
    addToCart(product);
}

bool PosController::addToCart(const products::ProductRecord &product) {
    if (m_saving) {
        emit notify(
            QStringLiteral("A sale is being saved: add \"%1\" once it is done").arg(product.name),
            QStringLiteral("warning"));
        return false;
    }
    // A cart that was sold stays on screen behind its receipt; what is added next starts the
    // next sale, never joins the one that was sold.
    if (m_sold)
        reset();
    if (const auto refusal = m_cart.add(product)) {
        emit notify(refusal->message, refusal->kind);
        return false;
    }
    // Whatever led to the addition (a result, a tile, a scan whose characters landed in the
    // search field, the quick form), the search starts empty again.
    m_searchText.clear();
    m_results.clear();
    emit searchChanged();
    emit searchFocusRequested();
    return true;
}

bool PosController::cartLocked() const {
    return m_saving || m_sold;
}

void PosController::setLineQuantity(const QString &lineId, const QString &text) {
    if (cartLocked())
        return;
    if (const auto refusal = m_cart.setQuantity(lineId, text))
        emit notify(refusal->message, refusal->kind);
}

void PosController::setLinePrice(const QString &lineId, const QString &text) {
    if (!cartLocked())
        m_cart.setUnitPrice(lineId, text);
}

void PosController::finishLinePrice(const QString &lineId) {
    m_cart.finishPriceEdit(lineId);
}

void PosController::removeLine(const QString &lineId) {
    if (!cartLocked())
        m_cart.remove(lineId);
}

void PosController::onProductCreated(const products::ProductRecord &product) {
    m_quickForm.setOpen(false);
    loadProducts();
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

// --- customer, payment method, totals ----------------------------------------------------------

QVariantList PosController::customers() const {
    QVariantList list;
    for (const CustomerRecord &c : m_customers)
        list.append(c.toVariantMap());
    return list;
}

void PosController::setWalkInName(const QString &text) {
    if (m_walkIn.name != text) {
        m_walkIn.name = text;
        emit customerChanged();
    }
}

void PosController::setWalkInPhone(const QString &text) {
    if (m_walkIn.phone != text) {
        m_walkIn.phone = text;
        emit customerChanged();
    }
}

void PosController::setWalkInAge(const QString &text) {
    if (m_walkIn.age != text) {
        m_walkIn.age = text;
        emit customerChanged();
    }
}

void PosController::setPickerOpen(bool open) {
    if (m_pickerOpen == open)
        return;
    m_pickerOpen = open;
    updateScanner();
    emit dialogsChanged();
}

void PosController::chooseCustomer(int index) {
    if (index >= 0 && index < m_customers.size())
        m_customer = m_customers.at(index);
    else
        m_customer.reset();
    emit customerChanged();
    setPickerOpen(false);
}

QVariantList PosController::paymentMethods() const {
    return {method("cash", "Cash", "💵"), method("card", "Card", "💳"), method("upi", "UPI", "📱"),
            method("credit", "Credit", "📒")};
}

QVariantList PosController::checkoutMethods() const {
    return {method("cash", "Cash", "💵"), method("upi", "Upi", "📱"), method("card", "Card", "💳"),
            method("credit", "Credit", "📒")};
}

void PosController::setPaymentMethod(const QString &value) {
    if (m_paymentMethod == value)
        return;
    m_paymentMethod = value;
    emit paymentMethodChanged();
}

void PosController::setDiscountText(const QString &text) {
    if (m_discountText == text)
        return;
    m_discountText = text;
    emit totalsChanged();
    emit checkoutChanged();
}

CartTotals PosController::totals() const {
    return m_cart.cart().totals(core::Money::read(m_discountText));
}

QString PosController::subtotal() const {
    return totals().subtotal.shown();
}

QString PosController::gstTotal() const {
    return totals().gst.shown();
}

QString PosController::total() const {
    return totals().total.shown();
}

// --- scanner -----------------------------------------------------------------------------------

QString PosController::scannerStatus() const {
    if (m_scan.status() == u"scanning")
        return QStringLiteral("Looking up...");
    if (m_scan.status() == u"not-found")
        return QStringLiteral("Not found");
    return QStringLiteral("Ready");
}

QString PosController::scannerTone() const {
    if (m_scan.status() == u"scanning")
        return QStringLiteral("warning");
    if (m_scan.status() == u"not-found")
        return QStringLiteral("error");
    return QStringLiteral("success");
}

void PosController::setAutoCheckout(bool on) {
    if (m_auto == on)
        return;
    m_auto = on;
    emit autoCheckoutChanged();
}

bool PosController::anyDialogOpen() const {
    return m_quickForm.isOpen() || m_receiptOpen || m_pickerOpen || m_checkoutOpen ||
           m_clearConfirmOpen;
}

void PosController::setReceiptOpen(bool open) {
    if (m_receiptOpen == open)
        return;
    m_receiptOpen = open;
    updateScanner();
    emit dialogsChanged();
}

void PosController::updateScanner() {
    m_scan.setEnabled(!anyDialogOpen() && !m_saving);
    // The confirmation of a clear is answered with Enter too: a scan must not answer it.
    m_checkoutGuard.setEnabled(m_checkoutOpen || m_clearConfirmOpen);
}

// --- checkout ----------------------------------------------------------------------------------

void PosController::setReceivedText(const QString &text) {
    if (m_receivedText == text)
        return;
    m_receivedText = text;
    emit checkoutChanged();
}

pos::CheckoutFigures PosController::figures() const {
    return pos::checkoutFigures(totals().total, m_receivedText);
}

QVariantList PosController::quickAmounts() const {
    return pos::quickAmounts(totals().total);
}

QString PosController::change() const {
    return figures().change.text();
}

QString PosController::due() const {
    return figures().due.text();
}

void PosController::openCheckout() {
    if (m_saving)
        return;
    if (m_cart.cart().isEmpty() || m_sold) {
        emit notify(QStringLiteral("Add at least one item to complete sale"),
                    QStringLiteral("warning"));
        return;
    }
    if (!m_customer) {
        if (const auto problem = pos::walkInProblem(m_walkIn)) {
            emit notify(*problem, QStringLiteral("error"));
            return;
        }
    }
    setReceivedText(totals().total.text());
    m_checkoutOpen = true;
    updateScanner();
    emit dialogsChanged();
}

void PosController::closeCheckout() {
    // The dialog is where the outcome of a sale in flight is shown (and where it is tried again
    // after a failure): it stays until the sale is settled.
    if (!m_checkoutOpen || m_saving)
        return;
    m_checkoutOpen = false;
    m_checkoutGuard.reset();
    updateScanner();
    emit dialogsChanged();
}

void PosController::confirm() {
    if (m_saving || !m_checkoutOpen)
        return;
    complete(figures());
}

void PosController::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    updateScanner();
    emit savingChanged();
}

void PosController::maybeAutoCheckout() {
    if (!m_autoWanted || m_cart.cart().isEmpty() || m_saving || m_sold)
        return;
    m_autoWanted = false;
    closeCheckout();
    complete(pos::paidInFull(totals().total));
}

void PosController::complete(const pos::CheckoutFigures &figures) {
    auto *offline = offline::OfflineServices::of(m_session);
    if (!m_session || !offline) {
        emit notify(QStringLiteral("Failed to complete sale"), QStringLiteral("error"));
        return;
    }
    setSaving(true);
    const CartTotals sums = totals();
    const QString method = m_paymentMethod;
    const QJsonObject customer = pos::saleCustomer(m_customer, m_walkIn);
    const QJsonObject payload =
        pos::salePayload(offline::newIdempotencyKey(), customer, m_cart.cart().lines(), method,
                         figures, sums.discount);
    core::runGuarded(offline->sender().submitSale(payload), this,
                     [this, figures, sums, method, customer, chosen = m_customer,
                      lines = m_cart.cart().lines()](core::Outcome<QJsonValue> outcome) {
                         setSaving(false);
                         if (!outcome.ok()) {
                             if (outcome.failure->queued) {
                                 emit notify(QStringLiteral("Sale queued for sync when online"),
                                             QStringLiteral("info"));
                                 reset();
                                 emit saleFinished(true);
                             } else {
                                 const QString message = outcome.failure->message;
                                 emit notify(message.isEmpty()
                                                 ? QStringLiteral("Failed to complete sale")
                                                 : message,
                                             QStringLiteral("error"));
                             }
                             maybeAutoCheckout();
                             return;
                         }
                         const QJsonObject answer = outcome.value->toObject();
                         const QDateTime now = m_clock();
                         const documents::SaleRecord record = pos::counterSaleRecord(
                             answer, customer, chosen, lines, sums, method, figures.status, now);
                         // The money received went with the sale: nothing more to send.
                         m_sold = true;
                         closeCheckout();
                         emit receiptRequested(record.toJson().toVariantMap());
                         const auto [message, kind] = pos::completedToast(figures);
                         emit notify(message, kind);
                         if (m_session)
                             m_session->mutations()->emitMutation(QStringLiteral("sale"));
                         loadProducts();
                         emit saleFinished(false);
                         maybeAutoCheckout();
                     });
}

void PosController::reset() {
    // A cart being sold stays as it is until the back end or the queue has it.
    if (m_saving)
        return;
    m_sold = false;
    closeClearConfirm();
    m_cart.clear();
    m_customer.reset();
    m_walkIn = {};
    emit customerChanged();
    setPaymentMethod(QStringLiteral("cash"));
    setDiscountText({});
    setReceivedText({});
    closeCheckout();
    emit searchFocusRequested();
}

// --- clearing ----------------------------------------------------------------------------------

QString PosController::clearConfirmTitle() const {
    return QStringLiteral("Clear the cart?");
}

QString PosController::clearConfirmText() const {
    return QStringLiteral("All %1 lines and the customer will be removed. Enter clears the cart, "
                          "Esc keeps it.")
        .arg(m_cart.count());
}

QString PosController::clearConfirmButton() const {
    return QStringLiteral("Clear cart");
}

QString PosController::keepCartButton() const {
    return QStringLiteral("Keep cart");
}

void PosController::escapePressed() {
    // Esc first undoes what is being typed in the search; only an empty search clears the sale.
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        m_results.clear();
        emit searchChanged();
        return;
    }
    requestClear();
}

void PosController::requestClear() {
    if (m_saving)
        return;
    // One key must not throw away a cart that took a while to build.
    if (m_cart.count() > 1 && !m_sold) {
        if (!m_clearConfirmOpen) {
            m_clearConfirmOpen = true;
            updateScanner();
            emit dialogsChanged();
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
    m_checkoutGuard.reset();
    updateScanner();
    emit dialogsChanged();
}

} // namespace tavel::selling
