/*
 * Keeps one ProductFormRecord as the form's state and exposes each field as a QML property that
 * signals recordChanged. It derives titles, labels and the credit panel from the mode and the
 * record. Opening resets the record and turns on the scanner listener, a single-shot timer delays
 * focus requests, and closing cancels a pending one. submit checks the fields and the claim, sends
 * productform::createBody through the session's API, clears saving on the answer, invalidates the
 * shared ProductStore and emits the product. Every "today" comes from m_today, so tests can fix
 * the date.
 */
#include "ProductFormController.h"

#include "ProductStore.h"

#include "ProductApi.h"
#include "core/Guarded.h"
#include "core/Session.h"

#include <QDateTime>

namespace tavel::products {

ProductFormController::ProductFormController(QObject *parent)
    : QObject(parent)
    , m_today([] { return QDateTime::currentDateTimeUtc().date(); }) {
    // m_today is set in the initializer list, so it is ready when the body builds the first blank
    // record.
    m_record = ProductFormRecord::blank({}, m_today());
    // The form's own listener runs only while the form is open.
    m_scanner.setEnabled(false);
    // setBarcode goes through update, so a scan also fires recordChanged.
    connect(&m_scanner, &ScannerListener::scanned, this, [this](const QString &code) {
        setBarcode(code);
        requestFocus(QStringLiteral("name"), focusAfterScan);
    });
    m_focusTimer.setSingleShot(true);
    // The field is read when the timer fires. A second requestFocus before then replaces both the
    // field and the delay, because start restarts the timer.
    connect(&m_focusTimer, &QTimer::timeout, this, [this] { emit focusRequested(m_focusField); });
}

ProductFormController::~ProductFormController() = default;

void ProductFormController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

QString ProductFormController::mode() const {
    return m_mode == ProductFormMode::Quick ? QStringLiteral("quick") : QStringLiteral("full");
}

void ProductFormController::setMode(const QString &mode) {
    // The match is exact, so any other text, "Quick" included, gives the full form.
    const ProductFormMode next = mode == u"quick" ? ProductFormMode::Quick : ProductFormMode::Full;
    if (next == m_mode)
        return;
    m_mode = next;
    emit modeChanged();
}

void ProductFormController::setOpen(bool open) {
    if (m_open == open)
        return;
    m_open = open;
    // The listener is reset on every open or close, and enabled only while open.
    m_scanner.reset();
    m_scanner.setEnabled(open);
    if (open) {
        // The barcode prefilled at this moment is used, so it must be set before open turns true.
        m_record = ProductFormRecord::blank(m_prefilledBarcode, m_today());
        emit recordChanged();
        requestFocus(m_prefilledBarcode.isEmpty() ? QStringLiteral("barcode")
                                                  : QStringLiteral("name"),
                     focusAfterOpening);
    } else {
        // Closing cancels a pending focus, so focusRequested never fires for a closed form.
        m_focusTimer.stop();
    }
    emit openChanged();
}

void ProductFormController::setPrefilledBarcode(const QString &barcode) {
    if (m_prefilledBarcode == barcode)
        return;
    m_prefilledBarcode = barcode;
    emit prefilledBarcodeChanged();
}

// Unchanged text emits nothing, which keeps views from re-reading every field.
void ProductFormController::update(QString ProductFormRecord::*field, const QString &text) {
    if (m_record.*field == text)
        return;
    m_record.*field = text;
    emit recordChanged();
}

void ProductFormController::setInitialStock(const QString &text) {
    if (m_record.initialStock == text)
        return;
    m_record.initialStock = text;
    // The claim drop and the stock change go out in one recordChanged.
    m_record.claimItc = false;
    emit recordChanged();
}

void ProductFormController::setClaimItc(bool claim) {
    if (m_record.claimItc == claim)
        return;
    m_record.claimItc = claim;
    emit recordChanged();
}

void ProductFormController::setOpeningStockDate(const QString &date) {
    // Stock cannot have been bought later than today: a later date becomes today.
    const QDate parsed = QDate::fromString(date, Qt::ISODate);
    // Only a valid date after today is replaced. Text that does not parse, such as a half-typed
    // date, is kept as typed and left for openingStockDateError to report.
    const QString kept = parsed.isValid() && parsed > m_today() ? maxDate() : date;
    update(&ProductFormRecord::openingStockDate, kept);
}

QString ProductFormController::openingStockDateError() const {
    return m_record.claimItc ? productform::openingDateProblem(m_record.openingStockDate, m_today())
                             : QString();
}

QString ProductFormController::title() const {
    return quick() ? QStringLiteral("Quick Add Product") : QStringLiteral("Add New Product");
}

QString ProductFormController::confirmText() const {
    return quick() ? QStringLiteral("Create & Add to Cart") : QStringLiteral("Create Product");
}

QString ProductFormController::initialStockLabel() const {
    return quick() ? QStringLiteral("Initial Stock (optional)") : QStringLiteral("Initial Stock");
}

QString ProductFormController::initialStockPlaceholder() const {
    return quick() ? QStringLiteral("1") : QStringLiteral("0");
}

bool ProductFormController::creditShown() const {
    // This is false in quick mode whatever the figures, and submit relies on that to drop a claim.
    return !quick() && productform::openingCredit(m_record).shown;
}

QString ProductFormController::creditAmount() const {
    // The currency sign is added even while the panel is hidden.
    return QStringLiteral("₹") + productform::openingCredit(m_record).amount;
}

QString ProductFormController::maxDate() const {
    return m_today().toString(Qt::ISODate);
}

void ProductFormController::requestFocus(const QString &field, std::chrono::milliseconds after) {
    m_focusField = field;
    m_focusTimer.start(after);
}

void ProductFormController::setSaving(bool saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void ProductFormController::submit() {
    // While a create is in flight, further submits are ignored, which stops double sends.
    if (m_saving)
        return;
    if (m_record.sku.trimmed().isEmpty() || m_record.name.trimmed().isEmpty()) {
        emit notify(QStringLiteral("SKU and product name are required"), QStringLiteral("warning"));
        return;
    }
    if (quick() && m_record.sellingPrice.isEmpty()) {
        emit notify(QStringLiteral("Selling price is required"), QStringLiteral("warning"));
        return;
    }
    // The claim panel is only on screen while it applies; a claim left on behind a hidden panel
    // is not sent.
    ProductFormRecord record = m_record;
    // The claim is dropped in a copy, so the on-screen checkbox keeps its state if the send fails.
    record.claimItc = record.claimItc && creditShown();
    if (record.claimItc) {
        // This reads m_record, which is still correct here: a true claim in the copy implies a
        // true claim in m_record.
        if (const QString problem = openingStockDateError(); !problem.isEmpty()) {
            emit notify(problem, QStringLiteral("warning"));
            return;
        }
    }
    // Without a session the form fails before saving is set, so nothing is left pending.
    if (!m_session) {
        emit notify(QStringLiteral("Failed to create product"), QStringLiteral("error"));
        return;
    }
    setSaving(true);
    core::runGuarded(
        productapi::createProduct(&m_session->api(), productform::createBody(record, m_mode)), this,
        [this](core::Outcome<ProductRecord> outcome) {
            // Saving is cleared on both paths, so the user can resubmit after an error.
            setSaving(false);
            if (!outcome.ok()) {
                const QString message = outcome.failure->message;
                emit notify(message.isEmpty() ? QStringLiteral("Failed to create product")
                                              : message,
                            QStringLiteral("error"));
                return;
            }
            // The lists the screens share no longer hold every product.
            if (ProductStore *store = ProductStore::of(m_session))
                store->invalidate();
            // productCreated goes before created, so typed listeners see the product before the
            // map-based ones react.
            emit productCreated(*outcome.value);
            emit created(outcome.value->toVariantMap());
        });
}

} // namespace tavel::products
