#include "OutstandingRows.h"

#include "core/JsonRead.h"
#include "core/Numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <limits>

namespace tavel::selling {

namespace json = core::json;

namespace {

double rupees(const QJsonObject &json, const char *key) {
    return core::toNumber(json.value(QLatin1String(key)));
}

std::optional<int> days(const QJsonValue &value) {
    const double number = core::toNumber(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(std::trunc(number));
}

/// A minimal scanner over a JSON text that is already known to be valid: enough to walk an
/// object's members in order and skip their values.
class Scanner {
public:
    explicit Scanner(const QByteArray &text)
        : m_text(text) {
        // The JSON reader skips a UTF-8 byte order mark before the value; so does the scan.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    void skipSpace() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool take(char c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    /// Whether the next token starts with `c` (nothing is consumed).
    bool startsWith(char c) {
        skipSpace();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    /// A string token, decoded; nullopt when the next token is not a string.
    std::optional<QString> string() {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return std::nullopt;
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() && m_text[m_pos] != '"')
            m_pos += m_text[m_pos] == '\\' ? 2 : 1;
        ++m_pos;
        // Let the JSON reader decode the escapes.
        const QByteArray token = '[' + m_text.mid(start, m_pos - start) + ']';
        return QJsonDocument::fromJson(token).array().at(0).toString();
    }

    /// Skips one value of any kind.
    void skipValue() {
        skipSpace();
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == '"') {
            string();
            return;
        }
        int depth = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                string();
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return;
                --depth;
                if (depth == 0) {
                    ++m_pos;
                    return;
                }
            } else if (c == ',' && depth == 0) {
                return;
            }
            ++m_pos;
        }
    }

    /// The keys of the object starting here, in order; the scanner ends past the object.
    /// `visit` is called with each key while the scanner stands before its value; it returns
    /// whether it consumed the value.
    template <typename Visit> void members(Visit visit) {
        if (!take('{'))
            return;
        if (take('}'))
            return;
        do {
            const std::optional<QString> key = string();
            if (!key || !take(':'))
                return;
            if (!visit(*key))
                skipValue();
        } while (take(','));
        take('}');
    }

private:
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

template <typename Row> std::optional<OutstandingAnswer<Row>> readAnswer(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();

    OutstandingAnswer<Row> read;
    for (const QJsonValue &row : answer.value(QLatin1String("data")).toArray()) {
        if (row.isObject())
            read.rows.append(Row::fromJson(row.toObject()));
    }

    const QJsonValue aging = answer.value(QLatin1String("aging"));
    if (aging.isObject()) {
        const QJsonObject ranges = aging.toObject();
        AgingSummary summary;
        for (const QString &key : memberKeyOrder(body, QStringLiteral("aging")))
            summary.append({key, core::toNumber(ranges.value(key))});
        read.aging = summary;
    }
    return read;
}

} // namespace

namespace {

/// A row's `reference_type`/`reference_id` when the back end names them; else the document of
/// the row itself, as back ends that predate opening-balance rows send it.
void readReference(const QJsonObject &json, QString &type, QString &id, const QString &document) {
    const QString named = json::text(json.value(QLatin1String("reference_type")));
    if (!named.isEmpty())
        type = named;
    id = json::text(json.value(QLatin1String("reference_id")));
    if (id.isEmpty())
        id = document;
}

} // namespace

ReceivableRow ReceivableRow::fromJson(const QJsonObject &json) {
    ReceivableRow row;
    row.saleId = json::text(json.value(QLatin1String("sale_id")));
    row.saleNumber = json::text(json.value(QLatin1String("sale_number")));
    row.customerName = json::optionalText(json.value(QLatin1String("customer_name")));
    row.customerId = json::optionalText(json.value(QLatin1String("customer_id")));
    row.saleDate = json::text(json.value(QLatin1String("sale_date")));
    row.totalAmount = rupees(json, "total_amount");
    row.amountPaid = rupees(json, "amount_paid");
    row.balanceDue = rupees(json, "balance_due");
    row.ageDays = days(json.value(QLatin1String("age_days")));
    row.paymentStatus = json::text(json.value(QLatin1String("payment_status")));
    readReference(json, row.referenceType, row.referenceId, row.saleId);
    return row;
}

PayableRow PayableRow::fromJson(const QJsonObject &json) {
    PayableRow row;
    row.purchaseId = json::text(json.value(QLatin1String("purchase_id")));
    row.purchaseNumber = json::text(json.value(QLatin1String("purchase_number")));
    row.supplierName = json::optionalText(json.value(QLatin1String("supplier_name")));
    row.supplierId = json::optionalText(json.value(QLatin1String("supplier_id")));
    row.purchaseDate = json::text(json.value(QLatin1String("purchase_date")));
    row.totalAmount = rupees(json, "total_amount");
    row.paidAmount = rupees(json, "paid_amount");
    row.balanceDue = rupees(json, "balance_due");
    row.ageDays = days(json.value(QLatin1String("age_days")));
    row.paymentStatus = json::text(json.value(QLatin1String("payment_status")));
    readReference(json, row.referenceType, row.referenceId, row.purchaseId);
    return row;
}

QStringList memberKeyOrder(const QByteArray &json, const QString &member) {
    QJsonParseError error{};
    if (!QJsonDocument::fromJson(json, &error).isObject())
        return {};
    QStringList keys;
    Scanner scanner(json);
    scanner.members([&](const QString &key) {
        if (key != member || !scanner.startsWith('{'))
            return false;
        // A repeated member: the last one wins, as in the parsed document.
        keys.clear();
        QSet<QString> seen;
        scanner.members([&](const QString &inner) {
            if (!seen.contains(inner)) {
                seen.insert(inner);
                keys.append(inner);
            }
            return false;
        });
        return true;
    });
    return keys;
}

std::optional<ReceivablesAnswer> readReceivables(const QByteArray &body) {
    return readAnswer<ReceivableRow>(body);
}

std::optional<PayablesAnswer> readPayables(const QByteArray &body) {
    return readAnswer<PayableRow>(body);
}

} // namespace tavel::selling
