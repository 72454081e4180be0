#pragma once

#include "catalogue/ProductRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavel::selling {

/// One product in the counter's cart.
struct CartLine {
    /// Addresses the line (a UUID).
    QString id;
    catalogue::ProductRecord product;
    int quantity = 1;
    /// Per unit, excluding GST; the product's selling price, or its cost when that is zero.
    double unitPrice = 0;
    /// GST percent.
    double gstRate = 0;

    /// quantity × unit price × (1 + rate / 100), unrounded.
    double total() const;
};

/// Sums of a cart, unrounded: only the display rounds.
struct CartTotals {
    double subtotal = 0;
    double gst = 0;
    /// The discount that applies: the entry, or 0 when it is negative.
    double discount = 0;
    /// subtotal + GST − discount, never below 0.
    double total = 0;
};

/// The counter's cart: at most one line per product, never more of a product than its stock.
/// Each change answers the warning to show when it is refused (an empty optional when it went
/// through).
class PosCart {
public:
    struct Refusal {
        QString message;
        QString kind; ///< "warning" or "error"
    };

    const QList<CartLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    /// Adds one of `product`: a new line, or one more on its line.
    std::optional<Refusal> add(const catalogue::ProductRecord &product);
    /// The quantity field's text: read as a whole number (unreadable is 0); 0 or less removes
    /// the line, more than the stock is refused.
    std::optional<Refusal> setQuantity(const QString &lineId, const QString &text);
    /// The price field's text: read as a decimal (unreadable is 0); a negative price is ignored.
    void setUnitPrice(const QString &lineId, const QString &text);
    void remove(const QString &lineId);
    void clear() { m_lines.clear(); }

    CartTotals totals(double discountEntry) const;

    /// The price a product enters the cart at.
    static double startingPrice(const catalogue::ProductRecord &product);

private:
    qsizetype indexOf(const QString &lineId) const;

    QList<CartLine> m_lines;
};

} // namespace tavel::selling
