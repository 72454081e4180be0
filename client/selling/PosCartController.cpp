/*
 * Mirrors the PosCart in m_rows, a row model whose CartRow entries pair a cart line with any price
 * text still being typed. Row i always matches cart line i: new lines are appended to both, and
 * removals take the same index from both. Each edit goes to the cart first, and m_rows changes
 * only if the cart accepted it; then linesChanged fires, and the constructor chains that to
 * totalsChanged. While m_locked, line edits and removals are ignored, but finishLinePrice still
 * runs.
 */
#include "PosCartController.h"

#include "core/Numbers.h"
#include "ui/Format.h"

namespace tavel::selling {

namespace {

// One payment method for the view: its value, label and icon.
QVariantMap method(const char *value, const char *label, const char *icon) {
    return {{QStringLiteral("value"), QString::fromUtf8(value)},
            {QStringLiteral("label"), QString::fromUtf8(label)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)}};
}

} // namespace

PosCartController::PosCartController(QObject *parent)
    : QObject(parent)
    , m_rows({{"lineId",
               [](const CartRow &r) {
                   return r.line.id;
               }},
              {"name",
               [](const CartRow &r) {
                   return r.line.product.name;
               }},
              {"sku",
               [](const CartRow &r) {
                   return r.line.product.sku;
               }},
              {"gstRate",
               [](const CartRow &r) {
                   return ui::format::quantity(r.line.gstRate);
               }},
              {"quantity",
               [](const CartRow &r) {
                   return r.line.quantity;
               }},
              {"unitPrice",
               [](const CartRow &r) {
                   // While a price is being typed, the row shows the typed text, even text the
                   // cart refused; otherwise it shows the line's stored price.
                   return r.typedPrice.value_or(r.line.unitPrice.text());
               }},
              {"lineTotal",
               [](const CartRow &r) {
                   return r.line.total().shown();
               }},
              {"available", [](const CartRow &r) {
                   return r.line.product.stock();
               }}}) {
    // Every change to the lines also tells the view to re-read the totals.
    connect(this, &PosCartController::linesChanged, this, &PosCartController::totalsChanged);
}

PosCartController::~PosCartController() = default;

QVariantList PosCartController::paymentMethods() {
    return {method("cash", "Cash", "💵"), method("card", "Card", "💳"), method("upi", "UPI", "📱"),
            method("credit", "Credit", "📒")};
}

void PosCartController::setPaymentMethod(const QString &value) {
    if (m_paymentMethod == value)
        return;
    m_paymentMethod = value;
    emit paymentMethodChanged();
}

void PosCartController::setDiscountText(const QString &text) {
    if (m_discountText == text)
        return;
    m_discountText = text;
    emit totalsChanged();
}

// The discount text is read on each call, so the totals always follow the latest text.
CartTotals PosCartController::totals() const {
    return m_cart.totals(core::Money::read(m_discountText));
}

qsizetype PosCartController::rowOf(const QString &lineId) const {
    return m_rows.indexWhere([&lineId](const CartRow &r) { return r.line.id == lineId; });
}

// Re-reads the cart line at the same index, relying on rows and cart lines staying in the same
// order.
void PosCartController::showLine(qsizetype row, std::optional<QString> typedPrice) {
    m_rows.replace(row, CartRow{m_cart.lines().at(row), std::move(typedPrice)});
}

std::optional<PosCart::Refusal> PosCartController::add(const products::ProductRecord &product) {
    // The row is found before the cart changes, to tell whether the product already has a line.
    // The cart either bumps that line or appends a new one at its end, matching the append here.
    const qsizetype row =
        m_rows.indexWhere([&product](const CartRow &r) { return r.line.product.id == product.id; });
    // A refused add leaves both the cart and the rows as they were.
    if (auto refusal = m_cart.add(product))
        return refusal;
    if (row >= 0)
        showLine(row, m_rows.at(row).typedPrice);
    else
        m_rows.append(CartRow{m_cart.lines().last(), std::nullopt});
    emit linesChanged();
    return std::nullopt;
}

void PosCartController::setLineQuantity(const QString &lineId, const QString &text) {
    const qsizetype row = rowOf(lineId);
    if (m_locked || row < 0)
        return;
    // The cart drops a line whose quantity is emptied or 0.
    const bool removes = core::typedWhole(text) <= 0;
    if (const auto refusal = m_cart.setQuantity(lineId, text)) {
        emit notify(refusal->message, refusal->kind);
        return;
    }
    if (removes)
        m_rows.remove(row);
    else
        showLine(row, m_rows.at(row).typedPrice);
    emit linesChanged();
}

void PosCartController::setLinePrice(const QString &lineId, const QString &text) {
    const qsizetype row = rowOf(lineId);
    if (m_locked || row < 0)
        return;
    // A refused price leaves the line at the price it had; the text stays as typed until the
    // field is left, so nothing typed is lost.
    if (const auto refusal = m_cart.setUnitPrice(lineId, text))
        emit notify(refusal->message, refusal->kind);
    // The row always keeps the typed text, even after a refusal.
    showLine(row, text);
    emit linesChanged();
}

void PosCartController::finishLinePrice(const QString &lineId) {
    const qsizetype row = rowOf(lineId);
    // This is allowed while locked. Dropping the typed text makes the row show the price the cart
    // actually holds.
    if (row >= 0 && m_rows.at(row).typedPrice)
        showLine(row, std::nullopt);
}

void PosCartController::removeLine(const QString &lineId) {
    const qsizetype row = rowOf(lineId);
    if (m_locked || row < 0)
        return;
    m_cart.remove(lineId);
    m_rows.remove(row);
    emit linesChanged();
}

void PosCartController::reset() {
    // linesChanged fires only if there was something to clear. The payment method and discount
    // setters below emit only when their value changes.
    if (!m_cart.isEmpty()) {
        m_cart.clear();
        m_rows.clear();
        emit linesChanged();
    }
    setPaymentMethod(QStringLiteral("cash"));
    setDiscountText({});
}

} // namespace tavel::selling
