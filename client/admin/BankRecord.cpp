#include "BankRecord.h"

#include "core/JsonRead.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace tavel::admin {

namespace {

core::Money money(const QJsonValue &value) {
    if (value.isString())
        return core::Money::parse(value.toString()).value_or(core::Money());
    return core::Money::fromRupees(value.toDouble());
}

int whole(const QJsonValue &value) {
    return core::json::optionalWhole(value).value_or(0);
}

} // namespace

BankTransaction BankTransaction::fromJson(const QJsonObject &json) {
    namespace j = core::json;
    BankTransaction t;
    t.id = j::text(json.value(u"id"));
    t.date = j::text(json.value(u"transaction_date"));
    t.description = j::text(json.value(u"description"));
    t.reference = j::text(json.value(u"reference"));
    t.credit = money(json.value(u"credit"));
    t.debit = money(json.value(u"debit"));
    const QJsonValue balance = json.value(u"balance");
    if (!balance.isUndefined() && !balance.isNull())
        t.balance = money(balance);
    t.matchStatus = j::text(json.value(u"match_status"));
    return t;
}

BankSummary BankSummary::fromJson(const QJsonObject &json) {
    BankSummary s;
    s.total = whole(json.value(u"total"));
    s.matched = whole(json.value(u"matched"));
    s.unmatched = whole(json.value(u"unmatched"));
    s.excluded = whole(json.value(u"excluded"));
    s.unmatchedCredit = money(json.value(u"unmatched_credit"));
    return s;
}

QString BankAccountForm::problem() const {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter the account name");
    if (name.trimmed().size() > 100)
        return QStringLiteral("The account name can be at most 100 characters");
    if (bank.trimmed().size() > 100)
        return QStringLiteral("The bank name can be at most 100 characters");
    const QString four = lastFour.trimmed();
    if (!four.isEmpty() &&
        (four.size() != 4 || !std::all_of(four.begin(), four.end(), [](QChar c) { return c.isDigit(); })))
        return QStringLiteral("Last four digits must be four digits, like 4521");
    if (!openingBalance.trimmed().isEmpty() && !core::Money::parse(openingBalance.trimmed()))
        return QStringLiteral("Opening balance must be an amount, like 25000 or 25000.50");
    return {};
}

QJsonObject BankAccountForm::body() const {
    QJsonObject out{{QStringLiteral("name"), name.trimmed()}};
    if (!bank.trimmed().isEmpty())
        out.insert(QStringLiteral("bank"), bank.trimmed());
    if (!lastFour.trimmed().isEmpty())
        out.insert(QStringLiteral("last_four"), lastFour.trimmed());
    if (const auto opening = core::Money::parse(openingBalance.trimmed()))
        out.insert(QStringLiteral("opening_balance"), opening->rupees());
    return out;
}

namespace bank {

QString statusTone(const QString &status) {
    if (status == u"unmatched")
        return QStringLiteral("error");
    if (status == u"matched")
        return QStringLiteral("success");
    if (status == u"manual")
        return QStringLiteral("info");
    return QStringLiteral("neutral");
}

QString shownAmount(core::Money amount) {
    return amount.isPositive() ? amount.shown() : QStringLiteral("—");
}

std::pair<QString, QString> importMessage(const StatementImport &result) {
    QString message = QStringLiteral("Imported %1 transactions").arg(result.imported);
    if (result.duplicates > 0)
        message += QStringLiteral("; %1 already imported were skipped").arg(result.duplicates);
    if (result.unreadable.isEmpty())
        return {message, QStringLiteral("success")};
    constexpr int shown = 10;
    QStringList lines;
    for (int i = 0; i < std::min<int>(shown, int(result.unreadable.size())); ++i)
        lines << QString::number(result.unreadable[i]);
    if (result.unreadable.size() > shown)
        lines << QStringLiteral("…");
    message += QStringLiteral("; %1 %2 skipped: %3")
                   .arg(result.unreadable.size())
                   .arg(result.unreadable.size() == 1 ? QStringLiteral("line")
                                                      : QStringLiteral("lines"),
                        lines.join(QStringLiteral(", ")));
    return {message, QStringLiteral("warning")};
}

StatementText decodeStatement(const QByteArray &bytes) {
    if (bytes.size() > maxStatementBytes)
        return {{}, QStringLiteral("The file is too large to be a statement (at most 2 MB)")};
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || bytes.startsWith("PK\x03\x04"))
        return {{}, QStringLiteral("This is an Excel workbook: open it in Excel, save it as CSV "
                                   "and import the CSV file")};
    std::optional<QStringConverter::Encoding> encoding;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        encoding = QStringConverter::Utf8;
    else if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    if (!encoding) {
        // UTF-16 without a mark: the ASCII of a CSV leaves every other byte zero.
        qsizetype evenZeros = 0, oddZeros = 0;
        const qsizetype probe = std::min<qsizetype>(bytes.size(), 4096);
        for (qsizetype i = 0; i < probe; ++i)
            if (bytes.at(i) == '\0')
                ++(i % 2 ? oddZeros : evenZeros);
        if (oddZeros > probe / 4 && evenZeros == 0)
            encoding = QStringConverter::Utf16LE;
        else if (evenZeros > probe / 4 && oddZeros == 0)
            encoding = QStringConverter::Utf16BE;
    }
    QString text;
    if (encoding) {
        QStringDecoder decoder(*encoding);
        text = decoder.decode(bytes);
        if (decoder.hasError())
            return {{}, QStringLiteral("The file is not readable text")};
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            QStringDecoder western("windows-1252");
            text = western.isValid() ? western.decode(bytes) : QString::fromLatin1(bytes);
        }
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.contains(QChar(0)))
        return {{}, QStringLiteral("The file is not readable text")};
    if (text.trimmed().isEmpty())
        return {{}, QStringLiteral("The file is empty")};
    return {text, {}};
}

StatementText readStatement(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The file could not be opened")};
    if (file.size() > maxStatementBytes)
        return {{}, QStringLiteral("The file is too large to be a statement (at most 2 MB)")};
    return decodeStatement(file.read(maxStatementBytes + 1));
}

} // namespace bank
} // namespace tavel::admin
