/*
 * Spells amounts in the Indian system for printed documents. Numbers below a thousand come from
 * two word tables; larger ones split into a count of thousands, lakhs or crores plus a remainder,
 * each spelt by recursion. amountInWords first rounds through the same formatter as the printed
 * figure, then splits the whole paise into rupees and paise.
 */
#include "AmountInWords.h"

#include "ui/Format.h"

#include <cmath>

namespace tavel::documents {

namespace {

const char *const units[] = {"",        "One",     "Two",       "Three",    "Four",
                             "Five",    "Six",     "Seven",     "Eight",    "Nine",
                             "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                             "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char *const tens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                            "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

/// 1 to 999.
QString belowThousand(qint64 n) {
    // n must be at least 1: entry 0 of units is empty and only serves the tens-only case below.
    if (n < 20)
        return QString::fromLatin1(units[n]);
    if (n < 100) {
        QString words = QString::fromLatin1(tens[n / 10]);
        if (n % 10 != 0)
            words += u' ' + QString::fromLatin1(units[n % 10]);
        return words;
    }
    // For 345: "Three Hundred", then belowThousand(45) adds "Forty Five".
    QString words = QString::fromLatin1(units[n / 100]) + QStringLiteral(" Hundred");
    if (n % 100 != 0)
        words += u' ' + belowThousand(n % 100);
    return words;
}

/// 1 and up; the count of crores is itself written in full, so no size is ever misspelt.
QString wholeWords(qint64 n) {
    if (n < 1000)
        return belowThousand(n);
    // The remainder's words are added only when it is non-zero; 105000 gives scaled(1, "Lakh",
    // 5000, …) = "One Lakh Five Thousand".
    const auto scaled = [](qint64 count, const char *name, qint64 rest, QString restWords) {
        QString words = wholeWords(count) + u' ' + QLatin1StringView(name);
        if (rest != 0)
            words += u' ' + restWords;
        return words;
    };
    if (n < 100'000)
        return scaled(n / 1000, "Thousand", n % 1000, belowThousand(n % 1000));
    if (n < 10'000'000)
        return scaled(n / 100'000, "Lakh", n % 100'000,
                      n % 100'000 ? wholeWords(n % 100'000) : QString());
    // The crore count is spelt by wholeWords too, so 10,000,000,000 gives "One Thousand Crore".
    const qint64 rest = n % 10'000'000;
    return scaled(n / 10'000'000, "Crore", rest, rest ? wholeWords(rest) : QString());
}

} // namespace

QString numberInWords(qint64 number) {
    if (number < 0)
        number = -number;
    return number == 0 ? QStringLiteral("Zero") : wholeWords(number);
}

QString amountInWords(double amount) {
    if (!std::isfinite(amount))
        return QStringLiteral("Zero");
    // Whole paise first (splitting an unrounded amount could give 100 paise), rounded exactly as
    // the printed total is, so the words always say the figure beside them.
    const QString figure = ui::format::fixedNumber(std::fabs(amount), 2);
    // Dropping the point turns "288.50" into 28850 paise: 288 rupees and 50 paise.
    const qint64 paiseTotal = QString(figure).remove(u'.').toLongLong();
    if (paiseTotal == 0)
        return QStringLiteral("Zero");
    const qint64 rupees = paiseTotal / 100;
    const qint64 paise = paiseTotal % 100;
    QString words = QStringLiteral("Rupees ") + numberInWords(rupees);
    // Paise are named only when non-zero, so 1180.00 ends "… Eighty Only".
    if (paise > 0)
        words += QStringLiteral(" and ") + numberInWords(paise) + QStringLiteral(" Paise");
    return words + QStringLiteral(" Only");
}

} // namespace tavel::documents
