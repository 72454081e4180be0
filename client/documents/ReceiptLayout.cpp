// The thermal receipt: one narrow column, the sale's rows, its lines and its totals.

#include "SaleDocument.h"
#include "SaleDocumentParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavel::documents {

namespace {

using namespace parts;

constexpr int shopNameSize = 15;
constexpr int bodySize = 11;
constexpr int smallSize = 10;
constexpr int totalSize = 16;
constexpr qreal lineHeight = 1.4;

const QColor black = rgb(0x000000);
const QColor grey = rgb(0x555555);
const QColor lightGrey = rgb(0x888888);

// A cursor-based builder: each helper draws at `y` and then moves `y` past what it drew, so
// sections stack in the order they are called; `x` and `w` leave the side padding out on both
// sides.
struct Receipt {
    LayoutBuilder b;
    qreal x;     // left edge of the content
    qreal w;     // content width
    qreal y = 0; // the cursor

    // The content width is the paper width less the padding on both sides; `layoutReceipt` passes
    // 8, so the content is 16 narrower than the paper.
    Receipt(qreal width, qreal padX)
        : b(width)
        , x(padX)
        , w(width - 2 * padX) {}

    /// Centred text lines (header and footer).
    void centred(const QString &text, const QFont &font, const QColor &color, int size,
                 qreal above = 0) {
        // Empty text adds no row and no space, not even the `above` gap, so a missing address or
        // city line leaves no blank line.
        if (text.isEmpty())
            return;
        b.nextRow();
        y += above;
        // `y` moves by the height `b.text` reports for the text, so text that takes more than one
        // line pushes everything after it down.
        y += b.text(text, font, color, x, y, w, size * lineHeight, Qt::AlignHCenter);
    }

    // Takes 13 in all by default: 6 above, the 1-high grey dashed rule, and 6 below; `extraAbove`
    // only widens the gap above.
    void dashed(qreal extraAbove = 0) {
        y += 6 + extraAbove;
        b.rule(x, y, w, 1, rgb(0x999999), true);
        y += 1 + 6;
    }

    // A black rule with 4 on each side, 9 in all.
    void solid() {
        y += 4;
        b.rule(x, y, w, 1, black);
        y += 1 + 4;
    }

    /// A label at the left and a value at the right on one baseline; a value too long for the
    /// space beside the label continues on further lines, still at the right.
    void row(const QString &label, const QString &value, bool bold = false, int size = bodySize,
             qreal padding = 1) {
        b.nextRow();
        const QFont::Weight weight = bold ? QFont::Bold : QFont::Normal;
        const QFont labelFont = sans(size, weight);
        const QFont valueFont = mono(size, weight);
        const qreal lh = size * lineHeight;
        const qreal labelWidth = LayoutBuilder::advance(label, labelFont);
        // The value gets whatever the label leaves after an 8 gap, but never less than 40 % of the
        // width. With w = 200 and a 60-wide label, room = max(80, 132) = 132; with a 150-wide
        // label, room = max(80, 42) = 80.
        const qreal room = std::max<qreal>(w * 0.4, w - labelWidth - 8);
        const QStringList lines = LayoutBuilder::wrap(value, valueFont, room);
        const qreal top = y + padding;
        // The label has only the width the value leaves (`w - room`), so a label wider than that
        // is cut to fit.
        b.textAt(label, labelFont, black, x, top + LayoutBuilder::baselineIn(labelFont, lh),
                 w - room, Qt::AlignLeft, true, 0);
        const qreal baseline = top + LayoutBuilder::baselineIn(valueFont, lh);
        for (qsizetype i = 0; i < lines.size(); ++i)
            b.textAt(lines.at(i), valueFont, black, x, baseline + i * lh, w, Qt::AlignRight, false,
                     1);
        // The row's height is the padding above and below plus one line per wrapped value line,
        // and at least one line when the value wraps to nothing.
        y = top + lh * std::max<qsizetype>(1, lines.size()) + padding;
    }
};

void header(Receipt &r, const SaleDocumentInput &in, const SellerParty &seller) {
    const InvoiceSettings &s = in.settings;
    r.b.setSection(QStringLiteral("header"));
    if (!in.logo.isNull()) {
        // The logo is scaled, up or down, to fit 120 × 44 with its proportions kept: a 300 × 100
        // logo becomes 120 × 40 and is centred across the content.
        const QSizeF size = QSizeF(in.logo.size()).scaled(120, 44, Qt::KeepAspectRatio);
        r.b.nextRow();
        r.b.image(QRectF(r.x + (r.w - size.width()) / 2, r.y, size.width(), size.height()),
                  in.logo);
        r.y += size.height() + 6;
    }
    const QString name = seller.name.isEmpty() ? QStringLiteral("YOUR STORE") : seller.name;
    r.centred(name.toUpper(), sans(shopNameSize, QFont::Bold, 0.5), black, shopNameSize);
    r.centred(s.addressStreet, sans(smallSize), grey, smallSize, 2);
    r.centred(seller.cityLine, sans(smallSize), grey, smallSize);
    if (!s.phone.isEmpty())
        r.centred(QStringLiteral("Tel: ") + s.phone, sans(smallSize), grey, smallSize);
    // The GSTIN line and the boxed badge appear together, only when the settings hold a GSTIN.
    if (!s.gstin.isEmpty()) {
        r.centred(QStringLiteral("GSTIN: ") + s.gstin, sans(smallSize), grey, smallSize);
        // The boxed badge: a bill from a registered seller is a tax invoice.
        r.b.setSection(QStringLiteral("badge"));
        r.b.nextRow();
        const QFont font = sans(smallSize, QFont::Bold, 1.5);
        const QString badge = QStringLiteral("TAX INVOICE");
        const qreal lh = smallSize * lineHeight;
        // The box is 18 wider than the badge text and 4 taller than one line; the text's line
        // starts 2 below the box's top.
        const qreal width = LayoutBuilder::advance(badge, font) + 16 + 2;
        r.y += 5;
        const QRectF box(r.x + (r.w - width) / 2, r.y, width, lh + 2 + 2);
        r.b.box(box, {}, black, 1);
        r.b.textAt(badge, font, black, box.left(),
                   box.top() + 2 + LayoutBuilder::baselineIn(font, lh), box.width(),
                   Qt::AlignHCenter);
        // The cursor resumes at the box's bottom edge; the 8 added below closes every header, with
        // or without a badge.
        r.y = box.bottom();
    }
    r.y += 8;
}

/// Widths of ITEM, QTY, RATE and AMT: 46, 10, 20 and 24 % of the line, except that a figure
/// never overflows its column; the room it needs comes out of the item's name, which is cut.
std::array<qreal, 4> itemColumns(const Receipt &r, const SaleRecord &sale,
                                 const QStringList &heads) {
    // On w = 200 the starting widths are 92, 20, 40 and 48.
    std::array<qreal, 4> widths{r.w * 0.46, r.w * 0.10, r.w * 0.20, r.w * 0.24};
    // Room at each side of a figure, and a gap from the column before it.
    const std::array<qreal, 4> padding{0, 8, 8, 4};
    std::array<qreal, 4> needed{0, 0, 0, 0};
    const QFont headFont = sans(smallSize);
    // Each figure column needs at least the width of its heading plus its padding, even when the
    // sale has no lines.
    for (int c = 1; c < 4; ++c)
        needed[c] = LayoutBuilder::advance(heads.at(c), headFont) + padding[c];
    for (const SaleLine &line : sale.items) {
        const QString figures[] = {line.quantityShown(), amount(line.unitPrice),
                                   amount(line.total)};
        for (int c = 1; c < 4; ++c) {
            // AMT is measured in DemiBold because `items` draws the line totals in that weight;
            // measuring in another weight would give the wrong room.
            const QFont font = mono(bodySize, c == 3 ? QFont::DemiBold : QFont::Normal);
            needed[c] =
                std::max(needed[c], LayoutBuilder::advance(figures[c - 1], font) + padding[c]);
        }
    }
    // Each figure column short of room takes the shortfall, rounded up, from ITEM, but ITEM never
    // drops below 20 % of the width. With w = 200, RATE needing 55.3 takes 56 − 40 = 16 from ITEM
    // (92 → 76). Columns are served in the order QTY, RATE, AMT, so once ITEM reaches its floor
    // the later columns get nothing more.
    for (int c = 1; c < 4; ++c) {
        const qreal extra = std::max<qreal>(0, std::ceil(needed[c]) - widths[c]);
        const qreal taken = std::min(extra, std::max<qreal>(0, widths[0] - r.w * 0.2));
        widths[c] += taken;
        widths[0] -= taken;
    }
    return widths;
}

void items(Receipt &r, const SaleRecord &sale) {
    const QStringList heads{QStringLiteral("ITEM"), QStringLiteral("QTY"), QStringLiteral("RATE"),
                            QStringLiteral("AMT")};
    const std::array<qreal, 4> widths = itemColumns(r, sale, heads);
    const std::array<qreal, 4> padX{0, 2, 2, 0};
    // Each column's left edge is the previous edge plus the previous width, so the four columns
    // exactly fill the content width.
    std::array<qreal, 4> left{};
    left[0] = r.x;
    for (int c = 1; c < 4; ++c)
        left[c] = left[c - 1] + widths[c - 1];

    r.b.setSection(QStringLiteral("items.head"));
    r.b.nextRow();
    const QFont headFont = sans(smallSize);
    const qreal headLh = smallSize * lineHeight;
    // The headings sit 2 below the cursor; the heading row takes 2 + line + 2, then a 1-high black
    // rule.
    const qreal headBaseline = r.y + 2 + LayoutBuilder::baselineIn(headFont, headLh);
    for (int c = 0; c < 4; ++c)
        r.b.textAt(heads.at(c), headFont, black, left[c] + padX[c], headBaseline,
                   widths[c] - 2 * padX[c], c == 0 ? Qt::AlignLeft : Qt::AlignRight, false, c);
    r.y += 2 + headLh + 2;
    r.b.rule(r.x, r.y, r.w, 1, black);
    r.y += 1;

    r.b.setSection(QStringLiteral("items"));
    const qreal lh = bodySize * lineHeight;
    const QFont nameFont = sans(bodySize, QFont::Medium);
    const QFont hsnFont = sans(smallSize);
    const QFont figureFont = mono(bodySize);
    const QFont totalFont = mono(bodySize, QFont::DemiBold);
    for (const SaleLine &line : sale.items) {
        r.b.nextRow();
        // Each sale line has 3 of space above and below.
        const qreal top = r.y + 3;
        // The name stays on one line: a long one is cut with an ellipsis, never past the paper.
        r.b.textAt(line.productName, nameFont, black, left[0],
                   top + LayoutBuilder::baselineIn(nameFont, lh), widths[0], Qt::AlignLeft, true,
                   0);
        qreal height = lh;
        // An HSN code adds a small grey second line under the name; the figures stay on the first
        // line's baseline.
        if (!line.hsnCode.isEmpty()) {
            r.b.textAt(QStringLiteral("HSN: ") + line.hsnCode, hsnFont, lightGrey, left[0],
                       top + lh + LayoutBuilder::baselineIn(hsnFont, smallSize * lineHeight),
                       widths[0], Qt::AlignLeft, true, 0);
            height += smallSize * lineHeight;
        }
        const qreal baseline = top + LayoutBuilder::baselineIn(figureFont, lh);
        // QTY and RATE are inset by 2 on each side, as their headings are (`padX`); AMT uses its
        // full column width.
        r.b.textAt(line.quantityShown(), figureFont, black, left[1] + 2, baseline, widths[1] - 4,
                   Qt::AlignRight, false, 1);
        r.b.textAt(amount(line.unitPrice), figureFont, black, left[2] + 2, baseline, widths[2] - 4,
                   Qt::AlignRight, false, 2);
        r.b.textAt(amount(line.total), totalFont, black, left[3], baseline, widths[3],
                   Qt::AlignRight, false, 3);
        r.y = top + height + 3;
    }
}

/// CGST or SGST as a share of the subtotal, with one decimal: 18 of 200 is "9.0".
QString shareOf(double part, double subtotal) {
    // A zero subtotal shows "0.0" instead of dividing by zero.
    return ui::format::fixedNumber(subtotal == 0 ? 0 : part / subtotal * 100, 1);
}

} // namespace

DocumentLayout layoutReceipt(const SaleDocumentInput &in, qreal width) {
    const SaleRecord &sale = in.sale;
    const SellerParty seller = SellerParty::from(in.settings, in.tenantName);
    // Side padding is 8, and the header starts 10 below the top of the paper.
    Receipt r(width, 8);
    r.y = 10;
    header(r, in, seller);
    r.dashed();

    r.b.setSection(QStringLiteral("details"));
    const QString number = sale.documentNumber();
    // A sale with no document number shows a dash.
    r.row(QStringLiteral("Invoice"), number.isEmpty() ? QStringLiteral("—") : number, true);
    r.row(QStringLiteral("Date"), saleDate(sale.createdAt));
    r.row(QStringLiteral("Time"), saleTime(sale.createdAt));
    const SaleCustomer customer = sale.shownCustomer();
    if (!customer.name.isEmpty())
        r.row(QStringLiteral("Customer"), customer.name);
    if (!customer.phone.isEmpty())
        r.row(QStringLiteral("Phone"), customer.phone);
    if (!seller.placeOfSupply.isEmpty())
        r.row(QStringLiteral("Place of Supply"), seller.placeOfSupply);
    r.dashed();

    items(r, sale);
    r.dashed(4);

    r.b.setSection(QStringLiteral("totals"));
    r.row(QStringLiteral("Subtotal"), amount(sale.subtotal));
    // An inter-state sale shows one IGST row; any other sale shows CGST and SGST rows, each with
    // its share of the subtotal in the label.
    if (sale.isInterState()) {
        r.row(QStringLiteral("IGST"), amount(sale.igstOrGstTotal()));
    } else {
        // A record without the split takes half of the GST total for each.
        const double cgst = sale.cgst.value_or(sale.gstTotal / 2);
        const double sgst = sale.sgst.value_or(sale.gstTotal / 2);
        r.row(QStringLiteral("CGST (%1%)").arg(shareOf(cgst, sale.subtotal)), amount(cgst));
        r.row(QStringLiteral("SGST (%1%)").arg(shareOf(sgst, sale.subtotal)), amount(sgst));
    }
    // The discount row appears only for a positive discount, and its amount is shown with a
    // leading minus.
    if (sale.discount > 0)
        r.row(QStringLiteral("Discount"), QStringLiteral("-") + amount(sale.discount));
    r.solid();

    r.b.setSection(QStringLiteral("total"));
    r.y += 1; // the row's own padding is 1; the total line asks for 2 above and 4 below
    r.row(QStringLiteral("TOTAL"), amount(sale.total), true, totalSize, 1);
    // With the row's own padding of 1, this 3 leaves 4 below the total line, as the comment above
    // asks.
    r.y += 3;
    r.solid();

    r.b.setSection(QStringLiteral("payment"));
    const QString status = sale.paymentStatus.toUpper();
    // The payment line is bold only when the status is exactly the lowercase "paid"; it has 4 of
    // padding above and below, against 1 on other rows.
    r.row(QStringLiteral("Payment"),
          paymentMethodLabel(sale.paymentMethod) + QStringLiteral("  •  ") + status,
          sale.paymentStatus == u"paid", bodySize, 4);
    r.dashed();

    r.b.setSection(QStringLiteral("footer"));
    r.y += 4;
    r.centred(QStringLiteral("Thank you for your purchase!"), sans(bodySize, QFont::Bold), black,
              bodySize);
    r.y += 3;
    // A footer text made only of spaces counts as none, and the two default lines are shown in its
    // place.
    if (!in.settings.invoiceFooterText.trimmed().isEmpty()) {
        r.centred(in.settings.invoiceFooterText, sans(smallSize), grey, smallSize);
    } else {
        r.centred(QStringLiteral("Items once sold cannot be returned"), sans(smallSize), grey,
                  smallSize);
        r.centred(QStringLiteral("without original invoice."), sans(smallSize), grey, smallSize);
    }
    r.y += 8;
    r.b.rule(r.x, r.y, r.w, 1, rgb(0xbbbbbb), true);
    r.y += 1 + 6;
    r.centred(QStringLiteral("Powered by Orvin Tavel ⚡"), sans(9, QFont::Normal, 0.3), lightGrey,
              9);
    r.y += 14;
    // The document's height is wherever the cursor ends, 14 below the last line.
    return r.b.take(r.y);
}

} // namespace tavel::documents
