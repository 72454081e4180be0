#pragma once

#include "core/Money.h"
#include "documents/ReportPdf.h"
#include "selling/records/LedgerRecords.h"

#include <QList>
#include <QString>

#include <optional>

/// The rules of a party's statement of account: what each figure is called and how it reads, by
/// the party's kind and the sign of its balance. Positive balances are owed to the shop.
namespace tavel::selling::ledger {

/// The most entries one statement lists.
constexpr int entryLimit = 500;

/// The screen's address for a party: "/party-ledger/{type}/{id}", each part percent-encoded so
/// that an id with "/" or "?" in it still names one party.
QString screenPath(const QString &partyType, const QString &partyId);
/// The back end's statement address for a party, encoded the same way.
QString statementPath(const QString &partyType, const QString &partyId);

/// Whether the route's type reads as a supplier's ledger: any type but "customer" does, and an
/// empty type is "customer".
bool isSupplier(const QString &partyType);

/// "Anjali Deshpande Ledger"; "Customer Ledger" / "Supplier Ledger" while no name is known.
QString title(const QString &partyType, const QString &name);
/// "Customer Running Account".
QString subtitle(const QString &partyType);
/// The opening-balance panel's explanation.
QString openingBalanceHint(const QString &partyType);

/// Each word's first letter capitalised; the rest as it stands ("credit note" → "Credit Note").
QString capitalisedWords(const QString &text);
/// "Sale", "Credit Note", …; an unknown kind as received, each word capitalised.
QString entryTypeLabel(const QString &referenceType);

/// The closing balance's caption: "Receivable" / "You owe" / "Settled" for a customer, "You
/// overpaid" / "Payable" / "Settled" for a supplier.
QString closingCaption(const QString &partyType, core::Money closing);
/// "success" when positive, "error" when negative, "" for zero.
QString balanceTone(core::Money balance);
/// The absolute amount with two decimals.
QString absoluteText(core::Money amount);
/// "(Cr)" for a negative balance, else empty.
QString creditSuffix(core::Money balance);
/// A debit or credit amount: two decimals when above 0, else "—".
QString amountOrDash(core::Money amount);
/// An entry's date as "05 Mar 2026"; the text as received when it is not a date.
QString entryDateText(const QString &entryDate);

/// One summary card.
struct Card {
    QString title;
    QString value;
    QString caption;
    /// "success", "error" or "" (see balanceTone()).
    QString tone;
};

/// The four cards: "Total Debit", "Total Credit", "Closing Balance", "Transactions". Without a
/// summary the figures read 0.
QList<Card> cards(const QString &partyType, const std::optional<LedgerSummary> &summary);

/// "{n} entries" over the table; when the back end holds more entries for the period than were
/// listed, "first {n} of {total} entries". Empty without entries.
QString entriesHeading(qsizetype listed, std::optional<qint64> total);
/// Under a cut-off statement: the last balance listed is not the closing balance, so the closing
/// balance of the summary is given. Empty when nothing was left out.
QString cutOffNote(qsizetype listed, std::optional<qint64> total,
                   const std::optional<LedgerSummary> &summary);

/// The balance typed into the opening-balance panel: nullopt when it is not a decimal number
/// (the caller checks for an empty text first).
std::optional<core::Money> readBalance(const QString &text);

/// The statement as a PDF drawn with the report kit: header band, the four cards, the entries and,
/// when entries were left out, the note saying so.
documents::ReportPdf statementPdf(const QString &title, const QString &partyType,
                                  const QString &from, const QString &to,
                                  const QList<LedgerEntry> &entries,
                                  std::optional<qint64> total,
                                  const std::optional<LedgerSummary> &summary);
/// "statement-{name}-{from}-to-{to}.pdf" (the saver makes it a safe file name).
QString statementFileName(const QString &name, const QString &from, const QString &to);

} // namespace tavel::selling::ledger
