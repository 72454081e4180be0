#include "Gstr1Files.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace tavel::insight::gstr1 {

namespace {

QString dayText(QDate day) {
    return day.toString(u"yyyy-MM-dd");
}

PeriodChip chip(QString label, QDate from, QDate to) {
    return {std::move(label), dayText(from), dayText(to)};
}

QString amount(const QJsonValue &value) {
    return ui::format::fixedNumber(core::toNumber(value, 0), 2);
}

/// Key order of the report's objects, by the key that holds them ("" for the report itself,
/// "b2b" and "b2c" for their invoices). Keys not listed follow in alphabetical order.
const QHash<QString, QStringList> &keyOrders() {
    static const QHash<QString, QStringList> orders{
        {QString(),
         {QStringLiteral("gstin"), QStringLiteral("from"), QStringLiteral("to"),
          QStringLiteral("summary"), QStringLiteral("b2b"), QStringLiteral("b2c"),
          QStringLiteral("hsn")}},
        {QStringLiteral("summary"),
         {QStringLiteral("b2b_count"), QStringLiteral("b2c_count"),
          QStringLiteral("total_taxable"), QStringLiteral("total_tax"),
          QStringLiteral("total_cgst"), QStringLiteral("total_sgst"),
          QStringLiteral("total_igst")}},
        {QStringLiteral("invoice"),
         {QStringLiteral("invoice_number"), QStringLiteral("invoice_date"),
          QStringLiteral("customer_name"), QStringLiteral("customer_gstin"),
          QStringLiteral("place_of_supply"), QStringLiteral("gst_type"),
          QStringLiteral("taxable_value"), QStringLiteral("cgst"), QStringLiteral("sgst"),
          QStringLiteral("igst"), QStringLiteral("total_tax"), QStringLiteral("invoice_value"),
          QStringLiteral("items")}},
        {QStringLiteral("items"),
         {QStringLiteral("rate"), QStringLiteral("taxable_value"), QStringLiteral("cgst"),
          QStringLiteral("sgst"), QStringLiteral("igst")}},
        {QStringLiteral("hsn"),
         {QStringLiteral("hsn_code"), QStringLiteral("description"), QStringLiteral("quantity"),
          QStringLiteral("taxable_value"), QStringLiteral("cgst"),
          QStringLiteral("sgst"), QStringLiteral("igst")}},
        // The portal's own layout.
        {QStringLiteral("portal"),
         {QStringLiteral("gstin"), QStringLiteral("fp"), QStringLiteral("b2b"),
          QStringLiteral("b2cs"), QStringLiteral("hsn")}},
        {QStringLiteral("portal.b2b"), {QStringLiteral("ctin"), QStringLiteral("inv")}},
        {QStringLiteral("portal.inv"),
         {QStringLiteral("inum"), QStringLiteral("idt"), QStringLiteral("val"),
          QStringLiteral("pos"), QStringLiteral("rchrg"), QStringLiteral("inv_typ"),
          QStringLiteral("itms")}},
        {QStringLiteral("portal.itms"), {QStringLiteral("num"), QStringLiteral("itm_det")}},
        {QStringLiteral("portal.itm_det"),
         {QStringLiteral("txval"), QStringLiteral("rt"), QStringLiteral("iamt"),
          QStringLiteral("camt"), QStringLiteral("samt"), QStringLiteral("csamt")}},
        {QStringLiteral("portal.b2cs"),
         {QStringLiteral("sply_ty"), QStringLiteral("rt"), QStringLiteral("typ"),
          QStringLiteral("pos"), QStringLiteral("txval"), QStringLiteral("iamt"),
          QStringLiteral("camt"), QStringLiteral("samt"), QStringLiteral("csamt")}},
        {QStringLiteral("portal.hsn"), {QStringLiteral("data")}},
        {QStringLiteral("portal.data"),
         {QStringLiteral("num"), QStringLiteral("hsn_sc"), QStringLiteral("desc"),
          QStringLiteral("uqc"), QStringLiteral("qty"), QStringLiteral("val"),
          QStringLiteral("txval"), QStringLiteral("iamt"), QStringLiteral("camt"),
          QStringLiteral("samt"), QStringLiteral("csamt")}},
    };
    return orders;
}

/// Which order the objects under `key` take, inside an object ordered as `context`.
QString contextOf(const QString &context, const QString &key) {
    const bool portal = context.startsWith(u"portal");
    if (portal)
        return QStringLiteral("portal.") + key;
    if (key == u"b2b" || key == u"b2c")
        return QStringLiteral("invoice");
    return key;
}

QStringList orderedKeys(const QJsonObject &object, const QString &context) {
    const QStringList order = keyOrders().value(context);
    QStringList keys = object.keys(); // alphabetical
    std::stable_sort(keys.begin(), keys.end(), [&order](const QString &a, const QString &b) {
        const auto rank = [&order](const QString &k) {
            const qsizetype at = order.indexOf(k);
            return at < 0 ? order.size() : at;
        };
        return rank(a) < rank(b);
    });
    return keys;
}

void escape(QByteArray &out, const QString &text) {
    out += '"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUtf8();
            else
                out += QString(c).toUtf8();
        }
    }
    out += '"';
}

void write(QByteArray &out, const QJsonValue &value, const QString &context, int indent,
           int depth) {
    const QByteArray pad(indent * (depth + 1), ' ');
    const QByteArray closePad(indent * depth, ' ');
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            out += "null";
        else if (d == std::floor(d) && std::abs(d) < 1e15)
            out += QByteArray::number(static_cast<qint64>(d));
        else
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::String:
        escape(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += pad;
            write(out, array.at(i), context, indent, depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closePad + "]";
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        const QStringList keys = orderedKeys(object, context);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += pad;
            escape(out, keys.at(i));
            out += ": ";
            write(out, object.value(keys.at(i)), contextOf(context, keys.at(i)), indent,
                  depth + 1);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += closePad + "}";
        break;
    }
    }
}

double paiseRound(double rupees) {
    return std::round(rupees * 100.0) / 100.0 + 0.0;
}

/// "27-Maharashtra" or "27" → "27"; empty when the text does not start with a state code.
QString stateCode(const QString &place) {
    if (place.size() >= 2 && place.at(0).isDigit() && place.at(1).isDigit())
        return place.left(2);
    return {};
}

/// YYYY-MM-DD → DD-MM-YYYY, as the portal writes dates.
QString portalDate(const QString &day) {
    const QDate d = QDate::fromString(day, u"yyyy-MM-dd");
    return d.isValid() ? d.toString(u"dd-MM-yyyy") : day;
}

} // namespace

int financialYearStart(QDate day) {
    return day.month() >= 4 ? day.year() : day.year() - 1;
}

QString financialYearLabel(QDate day) {
    const int y = financialYearStart(day);
    return QStringLiteral("FY %1-%2").arg(y).arg((y + 1) % 100, 2, 10, QLatin1Char('0'));
}

PeriodChip thisMonth(QDate today) {
    const QDate first(today.year(), today.month(), 1);
    return chip(QStringLiteral("This Month"), first, first.addMonths(1).addDays(-1));
}

QList<PeriodChip> periodChips(QDate today) {
    const QDate first(today.year(), today.month(), 1);
    const QDate lastMonth = first.addMonths(-1);
    const int y = financialYearStart(today);
    return {
        thisMonth(today),
        chip(QStringLiteral("Last Month"), lastMonth, first.addDays(-1)),
        chip(financialYearLabel(today) + QStringLiteral(" (Full Year)"), QDate(y, 4, 1),
             QDate(y + 1, 3, 31)),
        chip(QStringLiteral("Q1 (Apr–Jun)"), QDate(y, 4, 1), QDate(y, 6, 30)),
        chip(QStringLiteral("Q2 (Jul–Sep)"), QDate(y, 7, 1), QDate(y, 9, 30)),
        chip(QStringLiteral("Q3 (Oct–Dec)"), QDate(y, 10, 1), QDate(y, 12, 31)),
        chip(QStringLiteral("Q4 (Jan–Mar)"), QDate(y + 1, 1, 1), QDate(y + 1, 3, 31)),
    };
}

QString csvText(const QString &text, bool alwaysQuoted) {
    QString cell = text;
    if (!cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()))
        cell.prepend(u'\'');
    const bool needsQuotes = alwaysQuoted || cell.contains(u',') || cell.contains(u'"') ||
                             cell.contains(u'\n') || cell.contains(u'\r');
    if (!needsQuotes)
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

QString invoiceCsv(const QJsonArray &rows) {
    QStringList lines{QStringLiteral(
        "Invoice Number,Invoice Date,Customer Name,Customer GSTIN,Place of Supply,GST Type,"
        "Taxable Value (₹),CGST (₹),SGST (₹),IGST (₹),Total Tax (₹),Invoice Value (₹)")};
    for (const QJsonValue &v : rows) {
        const QJsonObject r = v.toObject();
        const QStringList fields{
            csvText(core::jsonText(r.value(u"invoice_number")), true),
            csvText(core::jsonText(r.value(u"invoice_date"))),
            csvText(core::jsonText(r.value(u"customer_name")), true),
            csvText(core::jsonText(r.value(u"customer_gstin"))),
            csvText(core::jsonText(r.value(u"place_of_supply")), true),
            r.value(u"gst_type").toString() == u"inter" ? QStringLiteral("Inter-State (IGST)")
                                                        : QStringLiteral("Intra-State (CGST+SGST)"),
            amount(r.value(u"taxable_value")),
            amount(r.value(u"cgst")),
            amount(r.value(u"sgst")),
            amount(r.value(u"igst")),
            amount(r.value(u"total_tax")),
            amount(r.value(u"invoice_value")),
        };
        lines.append(fields.join(u','));
    }
    return lines.join(u'\n');
}

QString csvFileName(const QString &section, const QString &from, const QString &to) {
    return QStringLiteral("GSTR1_%1_%2_to_%3.csv").arg(section, from, to);
}

QString jsonFileName(const QString &from, const QString &to) {
    return QStringLiteral("GSTR1_%1_to_%2.json").arg(from, to);
}

QString portalFileName(const QString &from, const QString &to) {
    return QStringLiteral("GSTR1_portal_%1_to_%2.json").arg(from, to);
}

QByteArray orderedJson(const QJsonValue &value, int indent) {
    QByteArray out;
    write(out, value, QString(), indent, 0);
    return out;
}

QByteArray reportJson(const QJsonObject &report) {
    return orderedJson(report, 2);
}

QByteArray portalJson(const QJsonObject &report, const QString &to) {
    const QDate last = QDate::fromString(to, u"yyyy-MM-dd");
    const QString gstin = core::jsonText(report.value(u"gstin"));
    const QString shopState = gstin.left(2);

    // B2B: invoices grouped by recipient, in the order the recipients first appear.
    QStringList recipients;
    QHash<QString, QJsonArray> invoicesOf;
    for (const QJsonValue &v : report.value(u"b2b").toArray()) {
        const QJsonObject r = v.toObject();
        const QString ctin = core::jsonText(r.value(u"customer_gstin"));
        QJsonArray items;
        for (const QJsonValue &i : r.value(u"items").toArray()) {
            const QJsonObject item = i.toObject();
            const double rate = core::toNumber(item.value(u"rate"), 0);
            QJsonObject detail{
                {QStringLiteral("txval"), paiseRound(core::toNumber(item.value(u"taxable_value")))},
                {QStringLiteral("rt"), rate},
                {QStringLiteral("csamt"), 0},
            };
            const double igst = core::toNumber(item.value(u"igst"));
            if (igst != 0) {
                detail.insert(QStringLiteral("iamt"), paiseRound(igst));
            } else {
                detail.insert(QStringLiteral("camt"), paiseRound(core::toNumber(item.value(u"cgst"))));
                detail.insert(QStringLiteral("samt"), paiseRound(core::toNumber(item.value(u"sgst"))));
            }
            items.append(QJsonObject{{QStringLiteral("num"), int(items.size()) + 1},
                                     {QStringLiteral("itm_det"), detail}});
        }
        if (!recipients.contains(ctin))
            recipients.append(ctin);
        invoicesOf[ctin].append(QJsonObject{
            {QStringLiteral("inum"), core::jsonText(r.value(u"invoice_number"))},
            {QStringLiteral("idt"), portalDate(core::jsonText(r.value(u"invoice_date")))},
            {QStringLiteral("val"), paiseRound(core::toNumber(r.value(u"invoice_value")))},
            {QStringLiteral("pos"), stateCode(core::jsonText(r.value(u"place_of_supply")))},
            {QStringLiteral("rchrg"), QStringLiteral("N")},
            {QStringLiteral("inv_typ"), QStringLiteral("R")},
            {QStringLiteral("itms"), items},
        });
    }
    QJsonArray b2b;
    for (const QString &ctin : std::as_const(recipients))
        b2b.append(QJsonObject{{QStringLiteral("ctin"), ctin},
                               {QStringLiteral("inv"), invoicesOf.value(ctin)}});

    // B2C small: totals per place of supply and rate, in whole paise.
    struct Sum {
        qint64 taxable = 0, cgst = 0, sgst = 0, igst = 0;
    };
    QMap<std::pair<QString, qint64>, Sum> small;
    for (const QJsonValue &v : report.value(u"b2c").toArray()) {
        const QJsonObject r = v.toObject();
        const QString pos = stateCode(core::jsonText(r.value(u"place_of_supply")));
        for (const QJsonValue &i : r.value(u"items").toArray()) {
            const QJsonObject item = i.toObject();
            // Nil-rated goods belong to the return's nil-rated table, not to the taxed supplies.
            if (core::toNumber(item.value(u"rate")) == 0)
                continue;
            Sum &s = small[{pos, qRound64(core::toNumber(item.value(u"rate")) * 100)}];
            s.taxable += qRound64(core::toNumber(item.value(u"taxable_value")) * 100);
            s.cgst += qRound64(core::toNumber(item.value(u"cgst")) * 100);
            s.sgst += qRound64(core::toNumber(item.value(u"sgst")) * 100);
            s.igst += qRound64(core::toNumber(item.value(u"igst")) * 100);
        }
    }
    QJsonArray b2cs;
    for (auto it = small.cbegin(); it != small.cend(); ++it) {
        const bool inter = !shopState.isEmpty() && it.key().first != shopState;
        QJsonObject row{
            {QStringLiteral("sply_ty"), inter ? QStringLiteral("INTER") : QStringLiteral("INTRA")},
            {QStringLiteral("rt"), double(it.key().second) / 100.0},
            {QStringLiteral("typ"), QStringLiteral("OE")},
            {QStringLiteral("pos"), it.key().first},
            {QStringLiteral("txval"), double(it.value().taxable) / 100.0},
            {QStringLiteral("csamt"), 0},
        };
        if (inter) {
            row.insert(QStringLiteral("iamt"), double(it.value().igst) / 100.0);
        } else {
            row.insert(QStringLiteral("camt"), double(it.value().cgst) / 100.0);
            row.insert(QStringLiteral("samt"), double(it.value().sgst) / 100.0);
        }
        b2cs.append(row);
    }

    QJsonArray hsn;
    int number = 0;
    for (const QJsonValue &v : report.value(u"hsn").toArray()) {
        const QJsonObject h = v.toObject();
        const double taxes = core::toNumber(h.value(u"igst")) + core::toNumber(h.value(u"cgst")) +
                             core::toNumber(h.value(u"sgst"));
        hsn.append(QJsonObject{
            {QStringLiteral("num"), ++number},
            {QStringLiteral("hsn_sc"), core::jsonText(h.value(u"hsn_code"))},
            {QStringLiteral("desc"), core::jsonText(h.value(u"description")).left(30)},
            {QStringLiteral("uqc"), QStringLiteral("NOS")},
            {QStringLiteral("qty"), core::toNumber(h.value(u"quantity"))},
            {QStringLiteral("val"),
             paiseRound(core::toNumber(h.value(u"taxable_value")) + taxes)},
            {QStringLiteral("txval"), paiseRound(core::toNumber(h.value(u"taxable_value")))},
            {QStringLiteral("iamt"), paiseRound(core::toNumber(h.value(u"igst")))},
            {QStringLiteral("camt"), paiseRound(core::toNumber(h.value(u"cgst")))},
            {QStringLiteral("samt"), paiseRound(core::toNumber(h.value(u"sgst")))},
            {QStringLiteral("csamt"), 0},
        });
    }

    const QJsonObject portal{
        {QStringLiteral("gstin"), gstin},
        {QStringLiteral("fp"), last.isValid() ? last.toString(u"MMyyyy") : QString()},
        {QStringLiteral("b2b"), b2b},
        {QStringLiteral("b2cs"), b2cs},
        {QStringLiteral("hsn"), QJsonObject{{QStringLiteral("data"), hsn}}},
    };
    QByteArray out;
    write(out, portal, QStringLiteral("portal"), 2, 0);
    return out;
}

QString b2cLargeThreshold(const QString &from, const QString &to) {
    static const QDate lowered(2024, 8, 1);
    const QDate start = QDate::fromString(from, u"yyyy-MM-dd");
    const QDate end = QDate::fromString(to, u"yyyy-MM-dd");
    if (end.isValid() && end < lowered)
        return QStringLiteral("₹2.5L");
    if (start.isValid() && start < lowered)
        return QStringLiteral("₹1L from 1 Aug 2024, ₹2.5L before");
    return QStringLiteral("₹1L");
}

} // namespace tavel::insight::gstr1
