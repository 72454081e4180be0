/*
 * Keeps the counter's cart as a list of lines. Each edit builds a changed copy, and commit adopts
 * it only when withinRange accepts every line's amounts and the running sums. Otherwise the cart
 * is left unchanged and a "too large" refusal comes back. add, setQuantity and setUnitPrice check
 * stock and input before building the copy, and totals() adds lines with plain Money arithmetic,
 * relying on that range check.
 */
#include "PosCart.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QUuid>

#include <limits>

namespace tavel::selling {

namespace {

QString quantityText(double quantity) {
    return ui::format::quantity(quantity);
}

PosCart::Refusal tooLarge() {
    return {core::Money::tooLarge(), QStringLiteral("error")};
}

} // namespace

// The price is used unless it is exactly 0; otherwise the cost is used. For example, price 0 and
// cost 80 give 80 rupees.
core::Money PosCart::startingPrice(const products::ProductRecord &product) {
    const double price = product.price();
    return core::Money::fromRupees(price != 0 ? price : product.cost());
}

// A linear search by line id; -1 means the line is not in the cart.
qsizetype PosCart::indexOf(const QString &lineId) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).id == lineId)
            return i;
    return -1;
}

bool PosCart::withinRange(const QList<CartLine> &lines) {
    core::Money subtotal;
    core::Money gst;
    for (const CartLine &line : lines) {
        // Each step uses checked arithmetic, and a missing value passes along the chain. The line
        // total, the running subtotal, the running GST and subtotal + GST must all exist. Two
        // lines that are each in range but whose subtotal sum overflows make sub empty and fail
        // the check. An empty list passes.
        const auto taxable = line.unitPrice.checkedTimes(line.quantity);
        const auto tax = taxable ? taxable->checkedPercent(line.gstRate) : std::nullopt;
        const auto total = tax ? taxable->checkedPlus(*tax) : std::nullopt;
        const auto sub = taxable ? subtotal.checkedPlus(*taxable) : std::nullopt;
        const auto gstSum = tax ? gst.checkedPlus(*tax) : std::nullopt;
        if (!total || !sub || !gstSum || !sub->checkedPlus(*gstSum))
            return false;
        subtotal = *sub;
        gst = *gstSum;
    }
    return true;
}

std::optional<PosCart::Refusal> PosCart::commit(QList<CartLine> lines) {
    if (!withinRange(lines))
        return tooLarge();
    m_lines = std::move(lines);
    return std::nullopt;
}

std::optional<PosCart::Refusal> PosCart::add(const products::ProductRecord &product) {
    const double available = product.stock();
    // Works on a copy, so a refused change leaves m_lines untouched.
    QList<CartLine> lines = m_lines;
    for (CartLine &line : lines) {
        if (line.product.id != product.id)
            continue;
        // With a stock of 3 and a quantity of 3, adding again is refused with "Only 3 available."
        // A quantity already at the int maximum is refused too, so ++ cannot overflow.
        if (line.quantity + 1.0 > available || line.quantity == std::numeric_limits<int>::max())
            return Refusal{
                QStringLiteral("Cannot add more. Only %1 available.").arg(quantityText(available)),
                QStringLiteral("warning")};
        ++line.quantity;
        return commit(std::move(lines));
    }
    // A new line needs at least one unit in stock; a stock of 0.5 counts as out of stock.
    if (available < 1)
        return Refusal{QStringLiteral("This product is out of stock"), QStringLiteral("error")};
    // The back end's price, or cost, as it came: one that cannot be held is refused, not taken
    // as 0.
    const double price = product.price() != 0 ? product.price() : product.cost();
    const auto unitPrice = core::Money::checkedFromRupees(price);
    if (!unitPrice)
        return tooLarge();
    CartLine line;
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.product = product;
    line.quantity = 1;
    line.unitPrice = *unitPrice;
    line.gstRate = product.gst();
    lines.append(std::move(line));
    return commit(std::move(lines));
}

std::optional<PosCart::Refusal> PosCart::setQuantity(const QString &lineId, const QString &text) {
    const qsizetype i = indexOf(lineId);
    if (i < 0)
        return std::nullopt;
    const double quantity = core::typedWhole(text);
    // Zero or less removes the line directly instead of going through commit.
    if (quantity <= 0) {
        m_lines.removeAt(i);
        return std::nullopt;
    }
    const double available = m_lines.at(i).product.stock();
    // The requested quantity is compared with the stock before it is turned into an int.
    if (quantity > available)
        return Refusal{
            QStringLiteral("Cannot exceed available stock (%1)").arg(quantityText(available)),
            QStringLiteral("warning")};
    // A stock the back end gives as beyond any count still does not make an int of anything.
    const auto whole = core::flooredInt(quantity);
    if (!whole)
        return Refusal{QStringLiteral("Quantity too large"), QStringLiteral("error")};
    QList<CartLine> lines = m_lines;
    lines[i].quantity = *whole;
    return commit(std::move(lines));
}

std::optional<PosCart::Refusal> PosCart::setUnitPrice(const QString &lineId, const QString &text) {
    const qsizetype i = indexOf(lineId);
    if (i < 0)
        return std::nullopt;
    // When checkedRead gives no value, the change is refused as too large.
    const auto price = core::Money::checkedRead(text);
    if (!price)
        return tooLarge();
    // A negative price is dropped without a refusal, and the cart keeps the old price.
    if (*price < core::Money())
        return std::nullopt;
    QList<CartLine> lines = m_lines;
    lines[i].unitPrice = *price;
    return commit(std::move(lines));
}

void PosCart::remove(const QString &lineId) {
    if (const qsizetype i = indexOf(lineId); i >= 0)
        m_lines.removeAt(i);
}

CartTotals PosCart::totals(core::Money discountEntry) const {
    CartTotals t;
    for (const CartLine &line : m_lines) {
        t.subtotal += line.taxable();
        t.gst += line.gst();
    }
    // A negative discount entry counts as 0, and the total never goes below 0. For example,
    // subtotal 100, GST 18 and discount 150 give a total of 0.
    t.discount = core::max(discountEntry, core::Money());
    t.total = core::max(t.subtotal + t.gst - t.discount, core::Money());
    return t;
}

} // namespace tavel::selling
