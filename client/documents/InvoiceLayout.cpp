// The A4 GST tax invoice: seller and title, the parties, the line table, the GST summary, the
// totals, the amount in words, terms with the payment code, and the signatory.

#include "AmountInWords.h"
#include "SaleDocument.h"
#include "SaleDocumentParts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavel::documents {

namespace {

using namespace parts;

// The line height as a multiple of a font's pixel size (see lh), and the inner padding of every
// table cell, in layout pixels.
constexpr qreal lineHeight = 1.5;
constexpr qreal cellPadX = 8;
constexpr qreal cellPadY = 6;

const QColor ink = rgb(0x111111);
const QColor grey = rgb(0x555555);
const QColor slate = rgb(0x374151);
const QColor muted = rgb(0x6b7280);
const QColor border = rgb(0xd1d5db);
const QColor hairline = rgb(0xe5e7eb);
const QColor headFill = rgb(0xf3f4f6);

// lh(11) is 16.5 px for an 11 px font at the default factor; the terms pass 1.6 for looser lines.
qreal lh(int size, qreal factor = lineHeight) {
    return size * factor;
}

// The builder and the running cursor that every section shares. x and w are the content column
// inside the side margins, and y is where the next section starts; each section reads y and leaves
// it below what it laid out.
struct Invoice {
    LayoutBuilder b;
    qreal x;
    qreal w;
    qreal y;

    // The side margin of 14 mm is rounded to whole pixels, keeping column edges on pixel
    // boundaries; the first section starts at the invoice's page margin.
    explicit Invoice(qreal width)
        : b(width)
        , x(std::round(14 * pxPerMm))
        , w(width - 2 * std::round(14 * pxPerMm))
        , y(SaleDocument::invoiceMarginMm * pxPerMm) {}
};

// The seller's name and the non-empty address, GSTIN, phone and e-mail lines under it.
struct SellerLines {
    QString name;
    QStringList lines;
};

// Lays out two stacks from the same top: the title block on the right and the logo with the seller
// on the left. Each keeps its own running y (right, left). The section ends 12 px below the
// tallest of the two stacks and the logo, then a 2 px rule follows.
void header(Invoice &inv, const SaleDocumentInput &in, const SellerLines &seller) {
    const InvoiceSettings &s = in.settings;
    const SaleRecord &sale = in.sale;
    const qreal top = inv.y;

    // Right: the title, the number and the date; as wide as the widest of them.
    const QFont titleFont = sans(18, QFont::Bold, 1);
    const QFont numberFont = mono(16, QFont::Bold);
    const QFont dateFont = sans(11);
    const QString title = s.invoiceTitle.isEmpty() ? QStringLiteral("TAX INVOICE") : s.invoiceTitle;
    const QString number = sale.documentNumber();
    const QString when = saleDate(sale.createdAt) + QStringLiteral("  ") + saleTime(sale.createdAt);
    // The right column is as wide as its widest line plus 1 px, but at most 45% of the content
    // width; with w = 700 it is held to 315 px.
    const qreal rightWidth =
        std::min(inv.w * 0.45, std::max({LayoutBuilder::advance(title, titleFont),
                                         LayoutBuilder::advance(number, numberFont),
                                         LayoutBuilder::advance(when, dateFont)}) +
                                   1);
    const qreal rightX = inv.x + inv.w - rightWidth;
    inv.b.setSection(QStringLiteral("header.title"));
    qreal right = top;
    inv.b.nextRow();
    right += inv.b.text(title, titleFont, slate, rightX, right, rightWidth, lh(18), Qt::AlignRight);
    // The number row and its 6 px gap appear only when the sale has a document number.
    if (!number.isEmpty()) {
        inv.b.nextRow();
        right += 6 + inv.b.text(number, numberFont, ink, rightX, right + 6, rightWidth, lh(16),
                                Qt::AlignRight);
    }
    inv.b.nextRow();
    right +=
        4 + inv.b.text(when, dateFont, grey, rightX, right + 4, rightWidth, lh(11), Qt::AlignRight);

    // Left: the logo, then the seller.
    inv.b.setSection(QStringLiteral("header.seller"));
    qreal sellerX = inv.x;
    qreal logoHeight = 0;
    if (!in.logo.isNull()) {
        // The logo is scaled to fit 120×60 while keeping its shape. A 400×100 logo becomes 120×30,
        // which moves the seller text 132 px to the right.
        const QSizeF size = QSizeF(in.logo.size()).scaled(120, 60, Qt::KeepAspectRatio);
        inv.b.nextRow();
        inv.b.image(QRectF(inv.x, top, size.width(), size.height()), in.logo);
        sellerX += size.width() + 12;
        logoHeight = size.height();
    }
    // The seller text fills the space between the logo and the title column, less a 16 px gap.
    const qreal sellerWidth = rightX - 16 - sellerX;
    qreal left = top;
    inv.b.nextRow();
    left += inv.b.text(seller.name, sans(22, QFont::Bold), ink, sellerX, left, sellerWidth, lh(22));
    left += 3;
    for (const QString &line : seller.lines) {
        inv.b.nextRow();
        left += inv.b.text(line, sans(11), grey, sellerX, left, sellerWidth, lh(11));
    }

    // The logo counts on its own, because its height is not part of the left text stack.
    inv.y = std::max({left, right, top + logoHeight}) + 12;
    inv.b.setSection(QStringLiteral("header"));
    inv.b.rule(inv.x, inv.y, inv.w, 2, ink);
    inv.y += 2 + 14;
}

/// A box heading ("BILL TO") with its line under it; returns the height used.
qreal boxHeading(Invoice &inv, const QString &text, qreal x, qreal top, qreal width) {
    inv.b.nextRow();
    const qreal height =
        inv.b.text(text.toUpper(), sans(11, QFont::Bold, 0.5), slate, x, top, width, lh(11));
    inv.b.rule(x, top + height + 6, width, 1, hairline);
    // The returned height covers the text, the 6 px gap, the 1 px rule and 8 px below it, so the
    // caller places the box content right after.
    return height + 6 + 1 + 8;
}

// Two boxes side by side, each half the content width less a 16 px gutter, with 12 px padding
// inside. The contents are laid out first; the framed boxes are added under them by mark once the
// taller box's height is known.
void parties(Invoice &inv, const SaleDocumentInput &in, const SellerParty &seller) {
    const SaleRecord &sale = in.sale;
    const qreal column = (inv.w - 16) / 2;
    const qreal pad = 12;
    const qreal top = inv.y;

    // Bill To.
    inv.b.setSection(QStringLiteral("billTo"));
    // boxUnder later uses the mark taken before any of this box's content to put the frame beneath
    // that content.
    const qsizetype billMark = inv.b.mark();
    const qreal bx = inv.x + pad;
    const qreal bw = column - 2 * pad;
    qreal by = top + pad + boxHeading(inv, QStringLiteral("Bill To"), bx, top + pad, bw);
    // An empty shown customer name means a counter sale, so phone and GSTIN are printed only
    // together with a name.
    const SaleCustomer customer = sale.shownCustomer();
    if (!customer.name.isEmpty()) {
        inv.b.nextRow();
        by += inv.b.text(customer.name, sans(13, QFont::DemiBold), ink, bx, by, bw, lh(13));
        if (!customer.phone.isEmpty()) {
            inv.b.nextRow();
            by += inv.b.text(QStringLiteral("Phone: ") + customer.phone, sans(11), grey, bx, by, bw,
                             lh(11));
        }
        if (!customer.gstin.isEmpty()) {
            inv.b.nextRow();
            by += inv.b.text(QStringLiteral("GSTIN: ") + customer.gstin, mono(11), grey, bx, by, bw,
                             lh(11));
        }
    } else {
        QFont italic = sans(11);
        italic.setItalic(true);
        inv.b.nextRow();
        by += inv.b.text(QStringLiteral("Walk-in / Counter Sale"), italic, rgb(0x888888), bx, by,
                         bw, lh(11));
    }

    // Invoice Details: a label column as wide as its widest label, then the values.
    inv.b.setSection(QStringLiteral("details"));
    const qsizetype detailsMark = inv.b.mark();
    const qreal dx = inv.x + column + 16 + pad;
    const qreal dw = column - 2 * pad;
    qreal dy = top + pad + boxHeading(inv, QStringLiteral("Invoice Details"), dx, top + pad, dw);
    struct Detail {
        QString label;
        QString value;
        QFont font;
        QColor color;
    };
    const QString number = sale.documentNumber();
    QList<Detail> details;
    details.append({QStringLiteral("Invoice No"), number, mono(11, QFont::Bold), ink});
    // The sale number is listed only when it differs from the invoice number, so a sale numbered
    // like its document shows a single row.
    if (!sale.saleNumber.isEmpty() && sale.saleNumber != number)
        details.append({QStringLiteral("Sale No"), sale.saleNumber, mono(11, QFont::Medium), ink});
    details.append(
        {QStringLiteral("Date"), saleDate(sale.createdAt), sans(11, QFont::Medium), ink});
    details.append(
        {QStringLiteral("Time"), saleTime(sale.createdAt), sans(11, QFont::Medium), ink});
    if (!sale.paymentMethod.isEmpty())
        details.append({QStringLiteral("Payment"), paymentMethodLabel(sale.paymentMethod),
                        sans(11, QFont::Medium), ink});
    // Only the first letter is capitalised. 'paid' and 'pending' each get their own colour; any
    // other status is muted.
    QString status = sale.paymentStatus;
    if (!status.isEmpty())
        status[0] = status[0].toUpper();
    const QColor statusColor = sale.paymentStatus == u"paid"      ? rgb(0x059669)
                               : sale.paymentStatus == u"pending" ? rgb(0xd97706)
                                                                  : muted;
    details.append({QStringLiteral("Status"), status, sans(11, QFont::DemiBold), statusColor});
    if (!seller.placeOfSupply.isEmpty())
        details.append({QStringLiteral("Place of Supply"), seller.placeOfSupply,
                        sans(11, QFont::Medium), ink});
    details.append({QStringLiteral("Supply Type"),
                    sale.isInterState() ? QStringLiteral("Inter-State (IGST)")
                                        : QStringLiteral("Intra-State (CGST+SGST)"),
                    sans(11, QFont::Medium), ink});
    const QFont labelFont = sans(11);
    qreal labelWidth = 0;
    for (const Detail &d : details)
        labelWidth = std::max(labelWidth, LayoutBuilder::advance(d.label + u':', labelFont));
    // The label column is the widest 'Label:' rounded up plus 8 px, but never more than half the
    // box, so values keep at least half. Labels are drawn 8 px narrower, which leaves that as the
    // gap.
    labelWidth = std::min(std::ceil(labelWidth) + 8, dw / 2);
    for (const Detail &d : details) {
        inv.b.nextRow();
        inv.b.textAt(d.label + u':', labelFont, muted, dx,
                     dy + LayoutBuilder::baselineIn(labelFont, lh(11)), labelWidth - 8,
                     Qt::AlignLeft, false, 0);
        // An empty value still takes one line, so each label keeps its own row.
        const qreal used = d.value.isEmpty() ? lh(11)
                                             : inv.b.text(d.value, d.font, d.color, dx + labelWidth,
                                                          dy, dw - labelWidth, lh(11),
                                                          Qt::AlignLeft, TextFit::Wrap, 1);
        dy += used + 3;
    }

    // Both boxes are as tall as the taller one.
    const qreal height = std::max(by, dy) - top + pad;
    // by and dy are the bottoms of the two stacks; the taller one plus the bottom padding gives
    // one height for both frames, and the pair is kept together as one block.
    inv.b.keep(top, top + height);
    inv.b.setSection(QStringLiteral("details"));
    inv.b.boxUnder(detailsMark, QRectF(inv.x + column + 16, top, column, height), Qt::white, border,
                   1, 4);
    inv.b.setSection(QStringLiteral("billTo"));
    inv.b.boxUnder(billMark, QRectF(inv.x, top, column, height), Qt::white, border, 1, 4);
    inv.y = top + height + 16;
}

/// One cell's text: its lines, font, colour and alignment.
struct Cell {
    Cell(QString text, QFont font, QColor color, Qt::Alignment align)
        : text(std::move(text))
        , font(std::move(font))
        , color(color)
        , align(align) {}

    QString text;
    QFont font;
    QColor color;
    Qt::Alignment align;
    /// A second, smaller line under the first (the SKU under a product's name).
    QString note;
    QFont noteFont;
    QColor noteColor;
};

struct Column {
    QString head;
    qreal width; // 0: takes the rest
    Qt::Alignment align;
};

/// Lays out a table row of cells at `top` and returns its height; the cells are vertically
/// centred, the row filled with `fill` and every cell outlined (collapsed borders).
qreal tableRow(Invoice &inv, const QList<Cell> &cells, const QList<qreal> &widths, qreal left,
               qreal top, const QColor &fill, bool wrapAll) {
    inv.b.nextRow();
    QList<QStringList> lines;
    QList<qreal> heights;
    qreal height = 0;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const Cell &cell = cells.at(c);
        const qreal inner = widths.at(c) - 2 * cellPadX;
        // Left-aligned cells wrap to the inner width, and so does every cell when wrapAll is set
        // (header rows). Other cells stay on one line, which is why itemTable widens number
        // columns to fit their text.
        QStringList cellLines = wrapAll || cell.align == Qt::AlignLeft
                                    ? LayoutBuilder::wrap(cell.text, cell.font, inner)
                                    : QStringList{cell.text};
        const qreal textHeight = cellLines.size() * lh(cell.font.pixelSize());
        const qreal noteHeight = cell.note.isEmpty() ? 0 : lh(cell.noteFont.pixelSize());
        lines.append(cellLines);
        heights.append(textHeight + noteHeight);
        height = std::max(height, textHeight + noteHeight);
    }
    height += 2 * cellPadY;
    const qsizetype mark = inv.b.mark();
    qreal x = left;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const Cell &cell = cells.at(c);
        const qreal inner = widths.at(c) - 2 * cellPadX;
        const qreal lineH = lh(cell.font.pixelSize());
        // Each cell is centred on its own content height, so a one-line figure sits midway beside
        // a wrapped description.
        qreal y = top + (height - heights.at(c)) / 2;
        const qreal baseline = LayoutBuilder::baselineIn(cell.font, lineH);
        for (const QString &line : lines.at(c)) {
            // An empty wrapped line still moves y down but draws nothing.
            if (!line.isEmpty())
                inv.b.textAt(line, cell.font, cell.color, x + cellPadX, y + baseline, inner,
                             cell.align, false, int(c));
            y += lineH;
        }
        if (!cell.note.isEmpty())
            inv.b.text(cell.note, cell.noteFont, cell.noteColor, x + cellPadX, y, inner,
                       lh(cell.noteFont.pixelSize()), cell.align, TextFit::Elide, int(c));
        // Each outline reaches 1 px into its neighbours, so shared borders fall on one line.
        inv.b.box(QRectF(x, top, widths.at(c) + 1, height + 1), {}, border, 1);
        x += widths.at(c);
    }
    // The fill is added under the row's text and outlines, through the mark taken before them.
    inv.b.boxUnder(mark, QRectF(left, top, x - left, height), fill);
    // Each row is kept whole, so a page break falls between rows.
    inv.b.keep(top, top + height);
    return height;
}

// The columns follow the supply type: an inter-state sale gets one IGST column, any other sale
// gets CGST and SGST columns. The HSN/SAC column appears only when the settings enable it.
void itemTable(Invoice &inv, const SaleDocumentInput &in) {
    const SaleRecord &sale = in.sale;
    const bool inter = sale.isInterState();
    const bool hsn = in.settings.showHsnColumn;
    QList<Column> columns{{QStringLiteral("#"), 30, Qt::AlignHCenter},
                          {QStringLiteral("Description"), 0, Qt::AlignLeft}};
    if (hsn)
        columns.append({QStringLiteral("HSN/SAC"), 80, Qt::AlignLeft});
    columns.append({QStringLiteral("Qty"), 40, Qt::AlignRight});
    columns.append({QStringLiteral("Rate (₹)"), 80, Qt::AlignRight});
    columns.append({QStringLiteral("Taxable (₹)"), 80, Qt::AlignRight});
    columns.append({QStringLiteral("GST%"), 50, Qt::AlignHCenter});
    if (inter) {
        columns.append({QStringLiteral("IGST (₹)"), 80, Qt::AlignRight});
    } else {
        columns.append({QStringLiteral("CGST (₹)"), 70, Qt::AlignRight});
        columns.append({QStringLiteral("SGST (₹)"), 70, Qt::AlignRight});
    }
    columns.append({QStringLiteral("Total (₹)"), 80, Qt::AlignRight});

    const QFont figure = mono(11);
    QList<QList<Cell>> body;
    int number = 0;
    for (const SaleLine &line : sale.items) {
        QList<Cell> cells;
        cells.append({QString::number(++number), sans(11), rgb(0x666666), Qt::AlignHCenter});
        Cell description{line.productName, sans(11, QFont::Medium), ink, Qt::AlignLeft};
        if (!line.productSku.isEmpty()) {
            description.note = QStringLiteral("SKU: ") + line.productSku;
            description.noteFont = sans(10);
            description.noteColor = rgb(0x888888);
        }
        cells.append(description);
        // A line without an HSN code shows a dash, so the cell is never blank.
        if (hsn)
            cells.append({line.hsnCode.isEmpty() ? QStringLiteral("—") : line.hsnCode, mono(10),
                          rgb(0x666666), Qt::AlignLeft});
        cells.append({line.quantityShown(), figure, ink, Qt::AlignRight});
        cells.append({amount(line.unitPrice), figure, ink, Qt::AlignRight});
        cells.append({amount(line.subtotal), figure, ink, Qt::AlignRight});
        cells.append({rateText(line.gstRate) + u'%', sans(11), ink, Qt::AlignHCenter});
        if (inter) {
            cells.append({amount(line.igstShare()), figure, ink, Qt::AlignRight});
        } else {
            cells.append({amount(line.cgstShare()), figure, ink, Qt::AlignRight});
            cells.append({amount(line.sgstShare()), figure, ink, Qt::AlignRight});
        }
        cells.append({amount(line.total), mono(11, QFont::DemiBold), ink, Qt::AlignRight});
        body.append(cells);
    }

    // Fixed columns widen for a figure that would not fit; the description gives the room.
    QList<qreal> widths;
    // A fixed column that is not left-aligned grows to its widest body text plus padding. A Total
    // whose text measures 90 px becomes 106 px wide instead of 80. Left-aligned fixed columns wrap
    // instead, and header text is not measured because header rows always wrap.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        qreal width = columns.at(c).width;
        if (width > 0 && columns.at(c).align != Qt::AlignLeft)
            for (const QList<Cell> &cells : body)
                width = std::max(
                    width, std::ceil(LayoutBuilder::advance(cells.at(c).text, cells.at(c).font)) +
                               2 * cellPadX);
        widths.append(width);
    }
    // The description (index 1) takes what the other columns leave, floored to whole pixels and
    // never below 90 px.
    qreal fixed = 0;
    for (qsizetype c = 0; c < widths.size(); ++c)
        if (c != 1)
            fixed += widths.at(c);
    // Whole pixels, so that shared cell borders fall on one line.
    widths[1] = std::max<qreal>(90, std::floor(inv.w - fixed));

    inv.b.setSection(QStringLiteral("items.head"));
    const qreal headTop = inv.y;
    QList<Cell> heads;
    for (const Column &column : columns)
        heads.append({column.head, sans(11, QFont::DemiBold), ink, column.align});
    // Header cells always wrap, so a long heading such as 'Taxable (₹)' can break inside a narrow
    // column.
    inv.y += tableRow(inv, heads, widths, inv.x, inv.y, headFill, true);
    inv.b.setSection(QStringLiteral("items"));
    for (qsizetype r = 0; r < body.size(); ++r) {
        // Odd rows get the light stripe and even rows are white, counting from 0.
        inv.y += tableRow(inv, body.at(r), widths, inv.x, inv.y,
                          r % 2 ? rgb(0xfafafa) : QColor(Qt::white), false);
        if (r == 0) // the head never ends a page alone
            inv.b.keep(headTop, inv.y);
    }
    inv.y += 12;
}

// Sums for one rate in the GST summary. All four shares are summed for every line; only the
// columns that fit the supply type are shown.
struct RateGroup {
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

void gstSummary(Invoice &inv, const SaleRecord &sale) {
    if (sale.items.isEmpty())
        return;
    const bool inter = sale.isInterState();
    // Lines are grouped by their exact gstRate value, so a sale with 5% and 18% lines gives two
    // rows, 5% first.
    std::map<double, RateGroup> groups; // ascending by rate
    for (const SaleLine &line : sale.items) {
        RateGroup &g = groups[line.gstRate];
        g.taxable += line.subtotal;
        g.cgst += line.cgstShare();
        g.sgst += line.sgstShare();
        g.igst += line.igstShare();
    }
    QList<QString> heads{QStringLiteral("Rate"), QStringLiteral("Taxable Amount")};
    if (inter)
        heads.append(QStringLiteral("IGST"));
    else
        heads << QStringLiteral("CGST") << QStringLiteral("SGST");
    const QFont headFont = sans(11, QFont::DemiBold);
    const QFont figure = mono(11);
    QList<QList<Cell>> rows;
    for (const auto &[rate, g] : groups) {
        QList<Cell> cells{{rateText(rate) + u'%', sans(11), ink, Qt::AlignRight},
                          {amount(g.taxable), figure, ink, Qt::AlignRight}};
        if (inter) {
            cells.append({amount(g.igst), figure, ink, Qt::AlignRight});
        } else {
            cells.append({amount(g.cgst), figure, ink, Qt::AlignRight});
            cells.append({amount(g.sgst), figure, ink, Qt::AlignRight});
        }
        rows.append(cells);
    }
    // Each column is as wide as its heading or its widest figure, rounded up, plus padding.
    QList<qreal> widths;
    for (qsizetype c = 0; c < heads.size(); ++c) {
        qreal width = LayoutBuilder::advance(heads.at(c), headFont);
        for (const QList<Cell> &cells : rows)
            width = std::max(width, LayoutBuilder::advance(cells.at(c).text, cells.at(c).font));
        widths.append(std::ceil(width) + 2 * cellPadX);
    }
    qreal total = 0;
    for (qreal width : widths)
        total += width;
    // A narrow table is widened to 360 px and the shortfall shared equally: three columns
    // totalling 300 px each gain 20 px.
    if (total < 360) {
        for (qreal &width : widths)
            width += (360 - total) / widths.size();
        total = 360;
    }
    // The summary is aligned to the right edge of the content column.
    const qreal left = inv.x + inv.w - total;

    inv.b.setSection(QStringLiteral("gstSummary.head"));
    const qreal headTop = inv.y;
    // A one-cell title row across the whole table, then the column heads, both on the head fill.
    inv.y += tableRow(
        inv,
        {{QStringLiteral("GST SUMMARY"), sans(10, QFont::DemiBold, 0.5), ink, Qt::AlignHCenter}},
        {total}, left, inv.y, headFill, true);
    QList<Cell> headCells;
    for (const QString &head : heads)
        headCells.append({head, headFont, ink, Qt::AlignRight});
    inv.y += tableRow(inv, headCells, widths, left, inv.y, headFill, true);
    inv.b.setSection(QStringLiteral("gstSummary"));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        inv.y += tableRow(inv, rows.at(r), widths, left, inv.y, Qt::white, false);
        if (r == 0) // the heads never end a page alone
            inv.b.keep(headTop, inv.y);
    }
    inv.y += 12;
}

// The rows are label and amount on one line each, separated by hairlines, followed by a dark
// grand-total band; the whole stack is outlined and kept on one page.
void totalsBox(Invoice &inv, const SaleRecord &sale) {
    QList<std::pair<QString, QString>> rows{{QStringLiteral("Subtotal"), amount(sale.subtotal)}};
    if (sale.isInterState()) {
        rows.append({QStringLiteral("IGST"), amount(sale.igstOrGstTotal())});
    } else {
        // Without separate CGST and SGST values, the GST total is split evenly between them.
        rows.append({QStringLiteral("CGST"), amount(sale.cgst.value_or(sale.gstTotal / 2))});
        rows.append({QStringLiteral("SGST"), amount(sale.sgst.value_or(sale.gstTotal / 2))});
    }
    // A discount row appears only when the discount is above zero, and it is shown with a minus
    // sign.
    if (sale.discount > 0)
        rows.append({QStringLiteral("Discount"), QStringLiteral("-") + amount(sale.discount)});
    const QString grand = QStringLiteral("GRAND TOTAL");
    const QFont labelFont = sans(12);
    const QFont valueFont = mono(12);
    const QFont grandLabel = sans(14, QFont::Bold);
    const QFont grandValue = mono(14, QFont::Bold);
    qreal width = LayoutBuilder::advance(grand, grandLabel) +
                  LayoutBuilder::advance(amount(sale.total), grandValue);
    for (const auto &[label, value] : rows)
        width = std::max(width, LayoutBuilder::advance(label, labelFont) +
                                    LayoutBuilder::advance(value, valueFont));
    // The width is the widest label plus its amount, rounded up, plus 14 px padding on each side
    // and a 24 px gap, at least 280 px.
    width = std::max<qreal>(280, std::ceil(width) + 28 + 24);
    const qreal left = inv.x + inv.w - width;
    const qreal top = inv.y;

    inv.b.setSection(QStringLiteral("totalsBox"));
    qreal y = top + 1;
    for (const auto &[label, value] : rows) {
        inv.b.nextRow();
        // Each row is 7 + 18 + 7 = 32 px, plus 1 px for the hairline below it.
        const qreal rowH = 7 + lh(12) + 7;
        inv.b.textAt(label, labelFont, grey, left + 14,
                     y + 7 + LayoutBuilder::baselineIn(labelFont, lh(12)), width - 28,
                     Qt::AlignLeft, false, 0);
        inv.b.textAt(value, valueFont, ink, left + 14,
                     y + 7 + LayoutBuilder::baselineIn(valueFont, lh(12)), width - 28,
                     Qt::AlignRight, false, 1);
        inv.b.rule(left + 1, y + rowH, width - 2, 1, hairline);
        y += rowH + 1;
    }
    // The dark grand-total row: square at the top, rounded with the box at the bottom.
    const qreal grandH = 10 + lh(14) + 10;
    inv.b.nextRow();
    // Two overlapping fills give the band square top corners and rounded bottom ones: the
    // half-height box covers the top rounding of the full rounded box.
    inv.b.box(QRectF(left + 1, y, width - 2, grandH / 2), rgb(0x111111));
    inv.b.box(QRectF(left + 1, y, width - 2, grandH), rgb(0x111111), {}, 0, 3);
    inv.b.textAt(grand, grandLabel, Qt::white, left + 14,
                 y + 10 + LayoutBuilder::baselineIn(grandLabel, lh(14)), width - 28, Qt::AlignLeft,
                 false, 0);
    inv.b.textAt(amount(sale.total), grandValue, Qt::white, left + 14,
                 y + 10 + LayoutBuilder::baselineIn(grandValue, lh(14)), width - 28, Qt::AlignRight,
                 false, 1);
    y += grandH + 1;
    // The outline is drawn last, around the whole stack from top to 1 px below the band.
    inv.b.box(QRectF(left, top, width, y - top), {}, border, 1, 4);
    inv.b.keep(top, y);
    inv.y = y + 14;
}

// The label and the words form one flowing paragraph. The first line starts after the label, later
// lines start at the box's inner left edge, and words wrap one by one against the remaining width.
void amountInWordsBox(Invoice &inv, const SaleRecord &sale) {
    inv.b.setSection(QStringLiteral("words"));
    inv.b.nextRow();
    const qsizetype mark = inv.b.mark();
    const QFont labelFont = sans(11);
    const QFont wordsFont = sans(11, QFont::DemiBold);
    const QString label = QStringLiteral("Amount in Words: ");
    const qreal innerX = inv.x + 12;
    const qreal innerW = inv.w - 24;
    const qreal lineH = lh(11);
    const qreal top = inv.y + 8;
    const qreal labelWidth = LayoutBuilder::advance(label, labelFont);
    inv.b.textAt(label, labelFont, grey, innerX, top + LayoutBuilder::baselineIn(labelFont, lineH),
                 labelWidth, Qt::AlignLeft, false, 0);
    // The words run on after the label and wrap under it.
    const QStringList words = amountInWords(sale.total).split(u' ');
    qreal y = top;
    qreal x = innerX + labelWidth;
    QString line;
    // Draws the pending line at the current x and y; the last line is drawn after the loop.
    const auto flush = [&] {
        if (!line.isEmpty())
            inv.b.textAt(line, wordsFont, ink, x, y + LayoutBuilder::baselineIn(wordsFont, lineH),
                         innerX + innerW - x, Qt::AlignLeft, false, 1);
    };
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        // A word that would overflow starts a new line. A word on an empty line is placed even
        // when it is wider than the line, so every word is laid out.
        if (!line.isEmpty() && LayoutBuilder::advance(candidate, wordsFont) > innerX + innerW - x) {
            flush();
            line = word;
            y += lineH;
            x = innerX;
        } else {
            line = candidate;
        }
    }
    flush();
    // The box runs from the section top to 8 px below the last line; one line of words gives 8 +
    // 16.5 + 8 = 32.5 px.
    const qreal height = y + lineH + 8 - inv.y;
    inv.b.boxUnder(mark, QRectF(inv.x, inv.y, inv.w, height), rgb(0xf9fafb), hairline, 1, 4);
    inv.b.keep(inv.y, inv.y + height);
    inv.y += height + 16;
}

void footer(Invoice &inv, const SaleDocumentInput &in, const std::optional<UpiPayment> &upi,
            const QString &sellerName) {
    // The footer starts 20 px below the words box, on top of the 16 px gap already in inv.y.
    inv.y += 20;
    inv.b.setSection(QStringLiteral("footer"));
    inv.b.rule(inv.x, inv.y, inv.w, 1, border);
    inv.y += 1 + 12;
    const qreal top = inv.y;

    // Right: the signatory, as wide as its widest text.
    const QFont rightFont = sans(11);
    const QString forSeller = QStringLiteral("For ") + sellerName;
    const QString signatory = QStringLiteral("Authorized Signatory");
    // The signatory column fits 'For <seller>' or the signatory text and is at least 100 px and at
    // most 40% of the content width. The terms get the rest less a 24 px gap.
    const qreal rightWidth =
        std::min(inv.w * 0.4,
                 std::ceil(std::max({LayoutBuilder::advance(forSeller, rightFont),
                                     LayoutBuilder::advance(signatory, rightFont), qreal(100)})));
    const qreal rightX = inv.x + inv.w - rightWidth;
    inv.b.setSection(QStringLiteral("signatory"));
    inv.b.nextRow();
    qreal right = top + inv.b.text(forSeller, rightFont, grey, rightX, top, rightWidth, lh(11),
                                   Qt::AlignRight);
    // Leaves 40 px blank between the seller line and the signature rule.
    right += 40;
    // The rule ends at the right edge and is as long as the signatory text, at least 100 px.
    const qreal lineWidth = std::max<qreal>(100, LayoutBuilder::advance(signatory, rightFont));
    inv.b.rule(inv.x + inv.w - lineWidth, right, lineWidth, 1, rgb(0x999999));
    right += 1 + 6;
    inv.b.nextRow();
    right +=
        inv.b.text(signatory, rightFont, grey, rightX, right, rightWidth, lh(11), Qt::AlignRight);
    inv.b.keep(top, right);

    // Left: the terms, then the payment code.
    const qreal leftWidth = inv.w - rightWidth - 24;
    inv.b.setSection(QStringLiteral("terms"));
    inv.b.nextRow();
    qreal left = top + inv.b.text(QStringLiteral("Terms & Conditions"), sans(11, QFont::Bold),
                                  slate, inv.x, top, leftWidth, lh(11));
    left += 6;
    const QFont termsFont = sans(10);
    const QString &own = in.settings.invoiceFooterText;
    // Footer text from the settings, when not blank, replaces the three default terms and is laid
    // out as a single entry.
    const QStringList terms =
        own.trimmed().isEmpty()
            ? QStringList{QStringLiteral("• Goods once sold will not be taken back or exchanged."),
                          QStringLiteral("• All disputes are subject to local jurisdiction."),
                          QStringLiteral("• E. & O.E.")}
            : QStringList{own};
    for (const QString &term : terms) {
        inv.b.nextRow();
        left += inv.b.text(term, termsFont, grey, inv.x, left, leftWidth, lh(10, 1.6));
    }
    // The payment block appears only when a UPI payment is given. Its heading, an 80 px square
    // code and the settings' UPI id are kept together.
    if (upi) {
        inv.b.setSection(QStringLiteral("upi"));
        left += 12;
        const qreal upiTop = left;
        inv.b.nextRow();
        left += inv.b.text(QStringLiteral("Pay via UPI"), sans(10, QFont::Bold), slate, inv.x, left,
                           leftWidth, lh(10));
        left += 4;
        inv.b.code(QRectF(inv.x, left, 80, 80), upi->code);
        left += 80 + 3;
        inv.b.nextRow();
        left +=
            inv.b.text(in.settings.upiId, mono(10), rgb(0x888888), inv.x, left, leftWidth, lh(10));
        inv.b.keep(upiTop, left);
    }
    // The section ends at the lower of the two stacks; closingLine adds its own gap below.
    inv.y = std::max(left, right);
}

// A thin rule and one centred line of small grey text that close the invoice.
void closingLine(Invoice &inv) {
    inv.y += 16;
    inv.b.setSection(QStringLiteral("closing"));
    inv.b.rule(inv.x, inv.y, inv.w, 1, rgb(0xeeeeee));
    inv.y += 1 + 8;
    inv.b.nextRow();
    inv.y += inv.b.text(QStringLiteral("This is a computer generated invoice \u00a0•\u00a0 "
                                       "Powered by Orvin Tavel ⚡"),
                        sans(9), rgb(0xaaaaaa), inv.x, inv.y, inv.w, lh(9), Qt::AlignHCenter);
}

} // namespace

// Builds the invoice at `width` by running the sections in order. Each section starts where the
// previous one left inv.y, so the order of these calls is the order on the page.
DocumentLayout layoutInvoice(const SaleDocumentInput &in, qreal width,
                             const std::optional<UpiPayment> &upi) {
    const InvoiceSettings &s = in.settings;
    const SellerParty party = SellerParty::from(s, in.tenantName);
    SellerLines seller;
    // A placeholder name is used when the settings and tenant give none, so the header and the
    // signatory never show an empty name.
    seller.name = party.name.isEmpty() ? QStringLiteral("COMPANY NAME") : party.name;
    // Only non-empty lines are kept; the GSTIN and phone get their labels only when they are
    // present.
    for (const QString &line :
         {s.addressStreet, party.cityLine,
          s.gstin.isEmpty() ? QString() : QStringLiteral("GSTIN: ") + s.gstin,
          s.phone.isEmpty() ? QString() : QStringLiteral("Tel: ") + s.phone, s.email})
        if (!line.isEmpty())
            seller.lines.append(line);

    Invoice inv(width);
    header(inv, in, seller);
    parties(inv, in, party);
    itemTable(inv, in);
    gstSummary(inv, in.sale);
    totalsBox(inv, in.sale);
    amountInWordsBox(inv, in.sale);
    footer(inv, in, upi, seller.name);
    closingLine(inv);
    // The layout is at least one A4 sheet tall (297 mm), or else as tall as the content plus the
    // bottom margin, so a short invoice still fills a full page.
    const qreal height = std::max(297 * pxPerMm, inv.y + SaleDocument::invoiceMarginMm * pxPerMm);
    return inv.b.take(height);
}

} // namespace tavel::documents
