#pragma once

#include "PosCart.h"
#include "core/RowModel.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::selling {

/// A cart line as the cart's table shows it.
struct CartRow {
    CartLine line;
    /// The price field's text while the cashier types it (see PosCartController::setLinePrice).
    std::optional<QString> typedPrice;
};

/// The counter's cart: its lines, the discount, the totals and the payment method.
///
/// Each change tells the table only about the row it touches, so a field being edited in one
/// line keeps its focus while the cart changes. While the cart is locked (a sale of it is in
/// flight, or it was sold) the cashier's edits are ignored.
class PosCartController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the point of sale")
    /// lineId, name, sku, gstRate ("18" as shown after "GST: "), quantity (a number), unitPrice
    /// ("120.00", or the text being typed into the line's price field), lineTotal ("₹141.60")
    /// and available (the product's stock, a number).
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY linesChanged)
    Q_PROPERTY(
        QString paymentMethod READ paymentMethod WRITE setPaymentMethod NOTIFY paymentMethodChanged)
    /// The card's choice list: [{value, label, icon}].
    Q_PROPERTY(QVariantList paymentMethods READ paymentMethods CONSTANT)
    Q_PROPERTY(QString discountText READ discountText WRITE setDiscountText NOTIFY totalsChanged)
    Q_PROPERTY(QString subtotal READ subtotal NOTIFY totalsChanged)
    Q_PROPERTY(QString gstTotal READ gstTotal NOTIFY totalsChanged)
    Q_PROPERTY(QString total READ total NOTIFY totalsChanged)
public:
    explicit PosCartController(QObject *parent = nullptr);
    ~PosCartController() override;

    const PosCart &cart() const { return m_cart; }
    const core::RowModel<CartRow> &rows() const { return m_rows; }
    QObject *rowsObject() { return &m_rows; }
    int count() const { return m_rows.count(); }
    bool isEmpty() const { return m_cart.isEmpty(); }

    QString paymentMethod() const { return m_paymentMethod; }
    void setPaymentMethod(const QString &method);
    static QVariantList paymentMethods();
    QString discountText() const { return m_discountText; }
    void setDiscountText(const QString &text);
    CartTotals totals() const;
    QString subtotal() const { return totals().subtotal.shown(); }
    QString gstTotal() const { return totals().gst.shown(); }
    QString total() const { return totals().total.shown(); }

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

    /// Adds one of `product` (a new line, or one more on its line); the warning to show when it
    /// is refused. The caller decides whether the cart may change.
    std::optional<PosCart::Refusal> add(const products::ProductRecord &product);
    /// The quantity field's text: 0 or less removes the line, more than the stock is refused
    /// with a warning.
    Q_INVOKABLE void setLineQuantity(const QString &lineId, const QString &text);
    /// The price field's text as typed: the line takes its value, and the field is shown the
    /// same text until finishLinePrice(), so a keystroke never has the field rewritten under the
    /// cashier's cursor.
    Q_INVOKABLE void setLinePrice(const QString &lineId, const QString &text);
    /// The line's price field was left: it shows the line's price with two decimals again.
    Q_INVOKABLE void finishLinePrice(const QString &lineId);
    Q_INVOKABLE void removeLine(const QString &lineId);
    /// No lines, no discount, paid in cash.
    void reset();

signals:
    /// Any change of the lines (quantities, prices, lines added or removed).
    void linesChanged();
    void totalsChanged();
    void paymentMethodChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    qsizetype rowOf(const QString &lineId) const;
    /// Row `row` shows the cart's line again, with `typedPrice` in its price field.
    void showLine(qsizetype row, std::optional<QString> typedPrice);

    /// The rules; the rows mirror its lines in the same order.
    PosCart m_cart;
    core::RowModel<CartRow> m_rows;
    QString m_paymentMethod = QStringLiteral("cash");
    QString m_discountText;
    bool m_locked = false;
};

} // namespace tavel::selling
