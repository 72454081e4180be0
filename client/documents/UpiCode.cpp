#include "UpiCode.h"

#include "Logging.h"
#include "ui/Format.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace tavel::documents {

namespace {

/// A value of the payment link with only what must be escaped escaped: bytes outside printable
/// ASCII (a Hindi name's UTF-8), the space, and the characters that would end or change a query
/// value. Payment apps compare the payee address as written, so its "@" stays as it is.
QString queryValue(const QString &text) {
    static const QByteArray mustEscape = QByteArrayLiteral(" \"#%&+<=>?[\\]^`{|}");
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7F && !mustEscape.contains(c)) {
            out += c;
        } else {
            out += '%';
            out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        }
    }
    return QString::fromLatin1(out);
}

struct QrFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

std::optional<QrCode> QrCode::encode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    const std::unique_ptr<QRcode, QrFree> encoded(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!encoded || encoded->width <= 0) {
        qCWarning(lcDocuments) << "The payment code could not be encoded";
        return std::nullopt;
    }
    QrCode code;
    code.size = encoded->width;
    code.modules.resize(qsizetype(code.size) * code.size);
    for (qsizetype i = 0; i < code.modules.size(); ++i)
        code.modules[i] = (encoded->data[i] & 1) != 0;
    return code;
}

QImage QrCode::image(int width, int quietModules) const {
    QImage out(width, width, QImage::Format_Grayscale8);
    out.fill(Qt::white);
    if (size <= 0 || width <= 0)
        return out;
    const int total = size + 2 * quietModules;
    // Module i spans the pixels [i·w/n, (i+1)·w/n): whole pixels, so every edge stays hard.
    const auto edge = [&](int i) {
        return int(qint64(i) * width / total);
    };
    for (int y = 0; y < size; ++y) {
        const int top = edge(y + quietModules);
        const int bottom = edge(y + quietModules + 1);
        for (int x = 0; x < size; ++x) {
            if (!dark(x, y))
                continue;
            const int left = edge(x + quietModules);
            const int right = edge(x + quietModules + 1);
            for (int py = top; py < bottom; ++py)
                std::fill_n(out.scanLine(py) + left, right - left, uchar(0));
        }
    }
    return out;
}

void QrCode::paint(QPainter &painter, const QRectF &target, int quietModules) const {
    painter.fillRect(target, Qt::white);
    if (size <= 0)
        return;
    const qreal module = target.width() / (size + 2 * quietModules);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < size; ++y) {
        int x = 0;
        while (x < size) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < size && dark(x, y))
                ++x;
            path.addRect(target.left() + (start + quietModules) * module,
                         target.top() + (y + quietModules) * module, (x - start) * module, module);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
    painter.restore();
}

QString UpiPayment::paymentText(const QString &upiId, const QString &businessName, double total) {
    QString text = QStringLiteral("upi://pay?pa=%1&pn=%2").arg(queryValue(upiId), queryValue(businessName));
    // With no amount the payer's app asks for one; an amount of 0.00 is refused by some apps.
    if (std::round(total * 100) > 0)
        text += QStringLiteral("&am=") + ui::format::fixedNumber(total, 2);
    return text + QStringLiteral("&cu=INR");
}

std::optional<UpiPayment> UpiPayment::make(bool show, const QString &upiId,
                                           const QString &businessName, double total) {
    if (!show || upiId.isEmpty())
        return std::nullopt;
    UpiPayment payment;
    payment.text = paymentText(upiId, businessName, total);
    auto code = QrCode::encode(payment.text);
    if (!code)
        return std::nullopt;
    payment.code = std::move(*code);
    return payment;
}

} // namespace tavel::documents
