#pragma once

#include "core/Money.h"
#include "products/ProductRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavel::selling {

/// One product in the counter's cart.
struct CartLine {
    /// Addresses the line (a UUID).
    QString id;
    products::ProductRecord product;
    int quantity = 1;
    /// Per unit, excluding GST; the product's selling price, or its cost when that is zero.
    core::Money unitPrice;
    /// GST percent.
    double gstRate = 0;

    /// quantity × unit price.
    core::Money taxable() const { return unitPrice.times(quantity); }
    /// The line's GST, cut to the paisa as the back end cuts it when it prices the line.
    core::Money gst() const { return taxable().percent(gstRate); }
    /// Taxable value + GST.
    core::Money total() const { return taxable() + gst(); }
};

/// Sums of a cart, in paise. Each line's GST is cut to the paisa before it is added up, as the
/// back end does, so the total shown is the total the bill will carry.
struct CartTotals {
    core::Money subtotal;
    core::Money gst;
    /// The discount that applies: the entry, or 0 when it is negative.
    core::Money discount;
    /// subtotal + GST − discount, never below 0.
    core::Money total;
};

/// The counter's cart: at most one line per product, never more of a product than its stock.
/// Each change answers the warning to show when it is refused (an empty optional when it went
/// through). Every line's amounts and the cart's sums stay within Money::maxPaise: a change that
/// would take any of them past it (a price typed or supplied too large, or a quantity that
/// multiplies one past it) is refused with "Amount too large" and the cart stays as it was, so
/// the sums worked out from it never overflow.
class PosCart {
public:
    struct Refusal {
        QString message;
        QString kind; ///< "warning" or "error"
    };

    const QList<CartLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    /// Adds one of `product`: a new line, or one more on its line.
    std::optional<Refusal> add(const products::ProductRecord &product);
    /// The quantity field's text: read as a whole number (unreadable is 0); 0 or less removes
    /// the line, more than the stock is refused.
    std::optional<Refusal> setQuantity(const QString &lineId, const QString &text);
    /// The price field's text: read as a decimal (unreadable is 0); a negative price is ignored.
    std::optional<Refusal> setUnitPrice(const QString &lineId, const QString &text);
    void remove(const QString &lineId);
    void clear() { m_lines.clear(); }

    CartTotals totals(core::Money discountEntry) const;

    /// The price a product enters the cart at.
    static core::Money startingPrice(const products::ProductRecord &product);

    /// Whether every line's amounts and the sums of `lines` stay within Money::maxPaise.
    static bool withinRange(const QList<CartLine> &lines);

private:
    qsizetype indexOf(const QString &lineId) const;
    /// Makes `lines` the cart when they stay within range, else refuses.
    std::optional<Refusal> commit(QList<CartLine> lines);

    QList<CartLine> m_lines;
};

} // namespace tavel::selling
