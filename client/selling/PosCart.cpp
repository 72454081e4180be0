#include "PosCart.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QUuid>

namespace tavel::selling {

namespace {

QString quantityText(double quantity) {
    return ui::format::quantity(quantity);
}

} // namespace

core::Money PosCart::startingPrice(const products::ProductRecord &product) {
    const double price = product.price();
    return core::Money::fromRupees(price != 0 ? price : product.cost());
}

qsizetype PosCart::indexOf(const QString &lineId) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).id == lineId)
            return i;
    return -1;
}

std::optional<PosCart::Refusal> PosCart::add(const products::ProductRecord &product) {
    const double available = product.stock();
    for (CartLine &line : m_lines) {
        if (line.product.id != product.id)
            continue;
        if (line.quantity + 1 > available)
            return Refusal{
                QStringLiteral("Cannot add more. Only %1 available.").arg(quantityText(available)),
                QStringLiteral("warning")};
        ++line.quantity;
        return std::nullopt;
    }
    if (available < 1)
        return Refusal{QStringLiteral("This product is out of stock"), QStringLiteral("error")};
    CartLine line;
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.product = product;
    line.quantity = 1;
    line.unitPrice = startingPrice(product);
    line.gstRate = product.gst();
    m_lines.append(std::move(line));
    return std::nullopt;
}

std::optional<PosCart::Refusal> PosCart::setQuantity(const QString &lineId, const QString &text) {
    const qsizetype i = indexOf(lineId);
    if (i < 0)
        return std::nullopt;
    const double quantity = core::typedWhole(text);
    if (quantity <= 0) {
        m_lines.removeAt(i);
        return std::nullopt;
    }
    const double available = m_lines.at(i).product.stock();
    if (quantity > available)
        return Refusal{
            QStringLiteral("Cannot exceed available stock (%1)").arg(quantityText(available)),
            QStringLiteral("warning")};
    m_lines[i].quantity = int(quantity);
    return std::nullopt;
}

void PosCart::setUnitPrice(const QString &lineId, const QString &text) {
    const qsizetype i = indexOf(lineId);
    if (i < 0)
        return;
    const core::Money price = core::Money::read(text);
    if (price < core::Money())
        return;
    m_lines[i].unitPrice = price;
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
    t.discount = core::max(discountEntry, core::Money());
    t.total = core::max(t.subtotal + t.gst - t.discount, core::Money());
    return t;
}

} // namespace tavel::selling
