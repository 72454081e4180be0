/*
 * Supplies the paths, captions and PDF for a party's ledger. An empty party type is treated as
 * customer throughout, and any other type than customer counts as supplier, which flips
 * who-owes-whom captions. Path segments are percent-encoded. Amounts are shown as magnitudes, with
 * a "(Cr)" suffix for negative balances. statementPdf assembles header, summary cards, entry table
 * and an optional cut-off note from the same helpers the screen uses.
 */
#include "PartyLedger.h"

#include "ui/Format.h"

#include <QUrl>

namespace tavel::selling::ledger {

namespace {

QString encoded(const QString &segment) {
    // Encodes every byte outside the unreserved set, so a slash in an id becomes %2F and cannot
    // add a path segment.
    return QString::fromUtf8(QUrl::toPercentEncoding(segment));
}

QString kindOf(const QString &partyType) {
    return partyType.isEmpty() ? QStringLiteral("customer") : partyType;
}

} // namespace

QString screenPath(const QString &partyType, const QString &partyId) {
    // For type "" and id "a b" this gives "/party-ledger/customer/a%20b".
    return QStringLiteral("/party-ledger/") + encoded(kindOf(partyType)) + u'/' + encoded(partyId);
}

QString statementPath(const QString &partyType, const QString &partyId) {
    return QStringLiteral("/api/v1/party-ledger/") + encoded(kindOf(partyType)) + u'/' +
           encoded(partyId);
}

bool isSupplier(const QString &partyType) {
    // Any non-empty type other than "customer" counts here, not only "supplier".
    return !partyType.isEmpty() && partyType != u"customer";
}

QString title(const QString &partyType, const QString &name) {
    // A non-empty name wins; otherwise the word comes from the type, as in "Supplier Ledger".
    const QString who = !name.isEmpty()           ? name
                        : isSupplier(partyType) ? QStringLiteral("Supplier")
                                                : QStringLiteral("Customer");
    return who + QStringLiteral(" Ledger");
}

QString subtitle(const QString &partyType) {
    return capitalisedWords(kindOf(partyType) + QStringLiteral(" running account"));
}

QString openingBalanceHint(const QString &partyType) {
    const QString kind = kindOf(partyType);
    return QStringLiteral("Enter a positive amount if the %1 owes you money. Enter a negative "
                          "amount if you owe the %1 money.")
        .arg(kind);
}

QString capitalisedWords(const QString &text) {
    QString out = text;
    bool start = true;
    // Uppercases the first character of the text and the first after each run of whitespace; other
    // characters keep their case. Underscores are not spaces, so "write_off" becomes "Write_off".
    for (QChar &c : out) {
        if (c.isSpace()) {
            start = true;
            continue;
        }
        if (start)
            c = c.toUpper();
        start = false;
    }
    return out;
}

QString entryTypeLabel(const QString &referenceType) {
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("sale"), QStringLiteral("Sale")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("receipt"), QStringLiteral("Receipt")},
        {QStringLiteral("payment"), QStringLiteral("Payment")},
        {QStringLiteral("return"), QStringLiteral("Return")},
        {QStringLiteral("credit_note"), QStringLiteral("Credit Note")},
        {QStringLiteral("debit_note"), QStringLiteral("Debit Note")},
        {QStringLiteral("opening_balance"), QStringLiteral("Opening Balance")},
        {QStringLiteral("adjustment"), QStringLiteral("Adjustment")},
    };
    for (const auto &[value, label] : labels)
        if (value == referenceType)
            return label;
    // Only types missing from the table reach this fallback.
    return capitalisedWords(referenceType);
}

QString closingCaption(const QString &partyType, core::Money closing) {
    // For a customer, a positive closing balance is owed to you. For a supplier, a negative one is
    // what you owe. Zero reads as settled for both.
    if (closing.isZero())
        return QStringLiteral("Settled");
    if (isSupplier(partyType))
        return closing.isPositive() ? QStringLiteral("You overpaid") : QStringLiteral("Payable");
    return closing.isPositive() ? QStringLiteral("Receivable") : QStringLiteral("You owe");
}

QString balanceTone(core::Money balance) {
    if (balance.isPositive())
        return QStringLiteral("success");
    // Zero gets an empty tone rather than success or error.
    if (balance.isZero())
        return QString();
    return QStringLiteral("error");
}

QString absoluteText(core::Money amount) {
    // Negates the paise count directly so the text shows magnitude only; the sign is carried by
    // the caption or by creditSuffix.
    return core::Money::fromPaise(amount.paise() < 0 ? -amount.paise() : amount.paise()).text();
}

QString creditSuffix(core::Money balance) {
    return balance < core::Money() ? QStringLiteral("(Cr)") : QString();
}

QString amountOrDash(core::Money amount) {
    // Zero and negative amounts both show a dash, so these columns hold only positive figures.
    return amount.isPositive() ? amount.text() : QStringLiteral("—");
}

QString entryDateText(const QString &entryDate) {
    // When the formatter yields empty text, the raw entry date is shown.
    const QString shown = ui::format::date(ui::format::toInstant(entryDate));
    return shown.isEmpty() ? entryDate : shown;
}

QList<Card> cards(const QString &partyType, const std::optional<LedgerSummary> &summary) {
    // With no summary, every card shows a default-constructed summary's values.
    const LedgerSummary s = summary.value_or(LedgerSummary{});
    const bool supplier = isSupplier(partyType);
    return {
        {QStringLiteral("Total Debit"), s.totalDebit.text(),
         supplier ? QStringLiteral("Payments made") : QStringLiteral("Sales billed"), QString()},
        {QStringLiteral("Total Credit"), s.totalCredit.text(),
         supplier ? QStringLiteral("Purchases received") : QStringLiteral("Receipts + returns"),
         QString()},
        {QStringLiteral("Closing Balance"), absoluteText(s.closingBalance),
         closingCaption(partyType, s.closingBalance), balanceTone(s.closingBalance)},
        {QStringLiteral("Transactions"), QString::number(s.entryCount), QStringLiteral("All time"),
         QString()},
    };
}

QString entriesHeading(qsizetype listed, std::optional<qint64> total) {
    // 50 listed of 120 gives "first 50 of 120 entries"; 50 with no total, or a total of 50, gives
    // "50 entries"; none listed gives empty text.
    if (listed <= 0)
        return QString();
    if (total && *total > listed)
        return QStringLiteral("first %1 of %2 entries").arg(listed).arg(*total);
    return QStringLiteral("%1 entries").arg(listed);
}

QString cutOffNote(qsizetype listed, std::optional<qint64> total,
                   const std::optional<LedgerSummary> &summary) {
    // Only when more entries exist than are listed is the last running balance short of the true
    // one. Then the all-time closing balance is appended when a summary exists, with "(Cr)" after
    // it if negative.
    if (!total || *total <= listed)
        return QString();
    QString note = QStringLiteral("Showing the first %1 of %2 entries in this period; the last "
                                  "balance listed is not the closing balance.")
                       .arg(listed)
                       .arg(*total);
    if (summary) {
        const QString suffix = creditSuffix(summary->closingBalance);
        note += QStringLiteral(" Closing balance (all time): ₹") +
                absoluteText(summary->closingBalance) +
                (suffix.isEmpty() ? QString() : u' ' + suffix) + u'.';
    }
    return note;
}

std::optional<core::Money> readBalance(const QString &text) {
    return core::Money::parse(text);
}

documents::ReportPdf statementPdf(const QString &title, const QString &partyType,
                                  const QString &from, const QString &to,
                                  const QList<LedgerEntry> &entries,
                                  std::optional<qint64> total,
                                  const std::optional<LedgerSummary> &summary) {
    documents::ReportPdf pdf;
    pdf.headerBand(title, from, to);
    QList<documents::SummaryCard> summaryCards;
    for (const Card &card : cards(partyType, summary))
        summaryCards.append({card.title + QStringLiteral(" · ") + card.caption,
                             card.title == u"Closing Balance" && summary &&
                                     !creditSuffix(summary->closingBalance).isEmpty()
                                 ? card.value + QStringLiteral(" (Cr)")
                                 : card.value});
    qreal y = pdf.summaryCards(summaryCards, documents::ReportPdf::firstCardsTop);
    QList<QStringList> rows;
    rows.reserve(entries.size());
    for (const LedgerEntry &entry : entries) {
        const QString suffix = creditSuffix(entry.runningBalance);
        rows.append({entryDateText(entry.entryDate), entryTypeLabel(entry.referenceType),
                     entry.description.left(50), amountOrDash(entry.debit),
                     amountOrDash(entry.credit),
                     absoluteText(entry.runningBalance) +
                         (suffix.isEmpty() ? QString() : u' ' + suffix)});
    }
    // The placeholder row has six cells to match the six columns below.
    if (rows.isEmpty())
        rows.append({QStringLiteral("No transactions in this period"), QStringLiteral(""),
                     QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                     QStringLiteral("")});
    // The table starts 2 below the y that summaryCards returned. The six widths add to 182.
    y = pdf.table({QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Description"),
                   QStringLiteral("Debit (₹)"), QStringLiteral("Credit (₹)"),
                   QStringLiteral("Balance (₹)")},
                  rows, y + 2, {22, 24, 70, 22, 22, 22});
    const QString note = cutOffNote(entries.size(), total, summary);
    if (!note.isEmpty()) {
        // One sentence a row: the kit neither wraps nor clips.
        QList<QStringList> lines;
        // Splitting on "; " and ". " puts each clause on its own row, cut at 110 characters. A
        // full note gives three rows: the "Showing the first …" clause, the warning about the last
        // balance, and the closing-balance sentence.
        for (const QString &sentence : note.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            for (const QString &part : sentence.split(QStringLiteral(". "), Qt::SkipEmptyParts))
                lines.append({part.left(110)});
        pdf.table({QStringLiteral("Note")}, lines, y);
    }
    return pdf;
}

QString statementFileName(const QString &name, const QString &from, const QString &to) {
    // The three-string arg fills %1 to %3 in one pass, so a "%" inside name is not substituted
    // again.
    return QStringLiteral("statement-%1-%2-to-%3.pdf").arg(name, from, to);
}

} // namespace tavel::selling::ledger
