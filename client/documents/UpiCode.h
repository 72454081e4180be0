#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace tavel::documents {

/// A QR code as its grid of modules, without a quiet zone.
struct QrCode {
    /// Modules per side.
    int size = 0;
    /// Row by row, true for a dark module.
    QList<bool> modules;

    bool dark(int x, int y) const { return modules.at(y * size + x); }

    /// Encodes `text` (UTF-8, error correction level M) with libqrencode. No value when the text
    /// cannot be encoded (empty, too long, or the library fails).
    static std::optional<QrCode> encode(const QString &text);

    /// The code as a square image `width` pixels wide with a quiet zone of `quietModules` on each
    /// side; modules are hard-edged (widths may differ by a pixel when `width` is not a multiple).
    QImage image(int width, int quietModules = 1) const;

    /// Paints the code filling `target` (a square), with a quiet zone of `quietModules`: the dark
    /// modules as one filled shape, so a PDF holds it as vectors without seams.
    void paint(QPainter &painter, const QRectF &target, int quietModules = 1) const;

    friend bool operator==(const QrCode &, const QrCode &) = default;
};

/// The UPI payment request printed on the A4 invoice.
struct UpiPayment {
    /// The size of the code image, in pixels, and its quiet zone: the four modules the QR
    /// standard asks for, which phone cameras need to find the code next to printed text.
    static constexpr int imageWidth = 96;
    static constexpr int quietModules = 4;

    QString text;
    QrCode code;

    /// `upi://pay?pa={upiId}&pn={businessName}&am={total}&cu=INR`, the total with two decimals;
    /// `am` is left out when there is nothing to pay. In the UPI id and the name only what must be
    /// is percent-encoded (spaces, "&", "%", "#", "+", "=", "?", and non-ASCII as UTF-8); the
    /// UPI id's "@" is written as it is.
    static QString paymentText(const QString &upiId, const QString &businessName, double total);

    /// The payment code, made only when `show` is set and `upiId` is not empty; no value when that
    /// is not so or when encoding fails.
    static std::optional<UpiPayment> make(bool show, const QString &upiId,
                                          const QString &businessName, double total);

    /// The code as the PNG-ready image, 96 px wide with its quiet zone.
    QImage image() const { return code.image(imageWidth, quietModules); }
};

} // namespace tavel::documents
