#pragma once

// Shared by the receipt and the invoice layouts; not part of the module's interface.

#include "DocumentFonts.h"
#include "ui/Format.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace tavel::documents::parts {

/// The sans font; `spacing` is extra room between letters in layout pixels (CSS letter-spacing).
/// It is given as a share of the letters' own widths (a letter being about 0.6 em wide), because
/// an absolute spacing is not scaled with the painter and would grow on a PDF or a printer.
inline QFont sans(int px, QFont::Weight weight = QFont::Normal, qreal spacing = 0) {
    QFont font = DocumentFonts::sans(px, weight);
    if (spacing != 0)
        font.setLetterSpacing(QFont::PercentageSpacing, 100 + spacing / (0.6 * px) * 100);
    return font;
}

inline QFont mono(int px, QFont::Weight weight = QFont::Normal) {
    return DocumentFonts::mono(px, weight);
}

/// An amount with two decimals, without a currency sign.
inline QString amount(double value) {
    return ui::format::fixedNumber(value, 2);
}

/// A rate as the record holds it: 18 → "18", 2.5 → "2.5".
QString rateText(double rate);

/// The sale's date in the Indian English form ("05 Mar 2026") and its time ("02:30 pm").
QString saleDate(const QString &createdAt);
QString saleTime(const QString &createdAt);

inline QColor rgb(unsigned value) {
    return QColor::fromRgb(QRgb(value));
}

} // namespace tavel::documents::parts
