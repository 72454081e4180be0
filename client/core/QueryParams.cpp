#include "QueryParams.h"

#include <QLocale>
#include <QStringList>

namespace tavel::core {
namespace {

QString textOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String:
        return value.toString();
    default:
        return {};
    }
}

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, space becomes "+", every
// other byte of the UTF-8 text becomes %XX.
QString formEncode(const QString &text) {
    QString out;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '*' || c == '-' || c == '.' || c == '_')
            out += QChar(c);
        else if (c == ' ')
            out += u'+';
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

} // namespace

QString buildQuery(const QueryParams &params) {
    QStringList entries;
    for (const auto &[name, value] : params) {
        if (value.isUndefined())
            continue;
        entries << formEncode(name) + u'=' + formEncode(textOf(value));
    }
    return entries.isEmpty() ? QString() : u'?' + entries.join(u'&');
}

} // namespace tavel::core
