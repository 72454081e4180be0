/*
 * Drives the purchase history tab. It loads a period's purchases from BuyingService, filters them
 * in memory by the search text into a row model, and rebuilds the summary cards from the rows
 * shown. It also fetches a single purchase for the details dialog. Both load() and setSearchText
 * go through showRows, which resets the rows and the cards together. historyEmpty is true only
 * after a successful load, once loading has stopped and the period held no purchases. The details
 * fetch runs on its own load sequence, apart from the list's loads.
 */
#include "PurchaseHistoryController.h"

#include "BuyingService.h"
#include "core/FieldRules.h"
#include "ui/Format.h"

namespace tavel::buying {

namespace {

// Maps a payment status to a tone name for the status column. Any other status, including an empty
// one, gives an empty tone.
QString toneOf(const QString &paymentStatus) {
    if (paymentStatus == u"paid")
        return QStringLiteral("success");
    if (paymentStatus == u"pending")
        return QStringLiteral("warning");
    if (paymentStatus == u"partial")
        return QStringLiteral("accent");
    return {};
}

QString quantityOf(double q) {
    return QString::number(q, 'g', 12);
}

} // namespace

PurchaseHistoryController::PurchaseHistoryController(core::Session *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_purchases({
          {"id",
           [](const PurchaseRecord &p) {
               return p.id;
           }},
          {"number",
           [](const PurchaseRecord &p) {
               return p.purchaseNumber;
           }},
          {"date",
           [](const PurchaseRecord &p) {
               return ui::format::date(ui::format::toInstant(p.purchaseDate));
           }},
          {"supplier",
           [](const PurchaseRecord &p) {
               return p.supplierName;
           }},
          {"invoice",
           [](const PurchaseRecord &p) {
               // The prefix is added only when the supplier's invoice number is present, e.g.
               // "Inv: 42"; otherwise the column is blank.
               return p.supplierInvoiceNumber ? QStringLiteral("Inv: ") + *p.supplierInvoiceNumber
                                              : QString();
           }},
          {"items",
           [](const PurchaseRecord &p) {
               return int(p.items.size());
           }},
          {"subtotal",
           [](const PurchaseRecord &p) {
               return p.subtotal.shown();
           }},
          {"gst",
           [](const PurchaseRecord &p) {
               return p.taxAmount.shown();
           }},
          {"total",
           [](const PurchaseRecord &p) {
               return p.totalAmount.shown();
           }},
          {"status",
           [](const PurchaseRecord &p) {
               return capitalised(p.paymentStatus);
           }},
          {"statusTone",
           [](const PurchaseRecord &p) {
               return toneOf(p.paymentStatus);
           }},
      }) {
    // The tab starts on the default period, so load() can run as soon as the tab is shown.
    const ui::format::DateRange range = ui::format::defaultDateRange();
    m_from = range.from;
    m_to = range.to;
    // Loading is set before any request, so loading() is already true before the first answer
    // arrives.
    m_purchases.setLoading(true);
    m_purchases.setEmptyMessage(QStringLiteral("No purchases found for this period"));
    connect(&m_purchases, &core::RowModelBase::emptyMessageChanged, this,
            &PurchaseHistoryController::emptyMessageChanged);
    // historyEmpty depends on loading(), so every change of loading also announces
    // historyEmptyChanged.
    connect(&m_purchases, &core::RowModelBase::loadingChanged, this, [this] {
        emit loadingChanged();
        emit historyEmptyChanged();
    });
    // Cards for no purchases give the card texts values before the first load.
    m_cards = purchaseCards({}, 0, std::nullopt, false);
}

PurchaseHistoryController::~PurchaseHistoryController() = default;

bool PurchaseHistoryController::historyEmpty() const {
    return m_listLoaded && !loading() && m_listed.isEmpty();
}

void PurchaseHistoryController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // A search of only spaces counts as no search for the empty message.
    m_purchases.setEmptyMessage(text.trimmed().isEmpty()
                                    ? QStringLiteral("No purchases found for this period")
                                    : QStringLiteral("No purchases match your search"));
    // Re-filters the purchases already listed; a search never asks the back end.
    showRows();
}

void PurchaseHistoryController::setFrom(const QString &from) {
    if (m_from == from)
        return;
    m_from = from;
    emit rangeChanged();
    // A partly typed date changes the range but loads nothing; the period reloads once the date is
    // whole. setTo follows the same rule.
    if (core::fields::isWholeDate(m_from))
        load();
}

void PurchaseHistoryController::setTo(const QString &to) {
    if (m_to == to)
        return;
    m_to = to;
    emit rangeChanged();
    if (core::fields::isWholeDate(m_to))
        load();
}

void PurchaseHistoryController::load() {
    BuyingService *service = BuyingService::of(m_session);
    // Without a service, or while either date is not whole, nothing is requested and the rows
    // shown stay as they are.
    if (!service || !core::fields::isWholeDate(m_from) || !core::fields::isWholeDate(m_to))
        return;
    m_purchases.loads().start(service->listPurchases(m_from, m_to), this,
                              [this](core::Outcome<PurchasePage> outcome) {
                                  // On failure, m_listed, the period total and the rows are all
                                  // left as they were.
                                  if (!outcome.ok()) {
                                      emit notify(QStringLiteral("Failed to load purchase history"),
                                                  QStringLiteral("error"));
                                      return;
                                  }
                                  // Read before the update so that historyEmptyChanged is emitted
                                  // only when the value actually flips.
                                  const bool wasEmpty = historyEmpty();
                                  m_listed = std::move(outcome.value->rows);
                                  m_periodTotal = outcome.value->total;
                                  m_listLoaded = true;
                                  showRows();
                                  if (historyEmpty() != wasEmpty)
                                      emit historyEmptyChanged();
                              });
}

void PurchaseHistoryController::showRows() {
    QList<PurchaseRecord> shown;
    // Keeps the listed order; a search with no match empties the model but leaves m_listed whole.
    for (const PurchaseRecord &p : std::as_const(m_listed))
        if (p.matches(m_searchText))
            shown.append(p);
    m_purchases.reset(std::move(shown));
    // The cards describe only the rows that passed the search, and m_listed.size() gives the
    // listed count for the note.
    m_cards = purchaseCards(m_purchases.records(), m_listed.size(), m_periodTotal,
                            !m_searchText.trimmed().isEmpty());
    emit cardsChanged();
}

void PurchaseHistoryController::view(int row) {
    BuyingService *service = BuyingService::of(m_session);
    // A row outside the model, or a call without a service, is ignored.
    if (!service || row < 0 || row >= m_purchases.count())
        return;
    // The dialog opens at once with empty details, and the detailsChanged below announces it; the
    // answer emits detailsChanged again.
    m_detailsOpen = true;
    m_details.clear();
    m_detailLoads.start(service->purchase(m_purchases.at(row).id), this,
                        [this](core::Outcome<PurchaseRecord> outcome) {
                            if (!outcome.ok()) {
                                // A failed fetch closes the dialog rather than leaving it open and
                                // empty.
                                m_detailsOpen = false;
                                emit notify(QStringLiteral("Failed to load purchase details"),
                                            QStringLiteral("error"));
                            } else {
                                m_details = detailsOf(*outcome.value);
                            }
                            emit detailsChanged();
                        });
    emit detailsChanged();
}

void PurchaseHistoryController::closeDetails() {
    m_detailLoads.drop();
    m_detailsOpen = false;
    m_details.clear();
    emit detailsChanged();
}

QVariantMap detailsOf(const PurchaseRecord &p) {
    QVariantList items;
    for (const PurchaseItem &i : p.items) {
        QString stock = QStringLiteral("-");
        // Stock is shown only when both values are known, e.g. "5 → 8"; otherwise it shows "-".
        if (i.stockBefore && i.stockAfter)
            stock = quantityOf(*i.stockBefore) + QStringLiteral(" → ") + quantityOf(*i.stockAfter);
        items.append(QVariantMap{
            {QStringLiteral("name"), i.productName},
            {QStringLiteral("sku"), QStringLiteral("SKU: ") + i.productSku},
            {QStringLiteral("qty"), i.quantity},
            {QStringLiteral("unitCost"), i.unitPrice.shown()},
            {QStringLiteral("gst"), i.gstAmount.shown()},
            {QStringLiteral("rate"), QString::number(i.gstRate, 'g', 6) + u'%'},
            {QStringLiteral("total"), i.total.shown()},
            {QStringLiteral("stock"), stock},
            {QStringLiteral("ledger"), i.ledgerId ? i.ledgerId->left(8) : QString()},
        });
    }
    // Prefers the creation time, and falls back to the purchase date when created_at was empty.
    const QDateTime when =
        ui::format::toInstant(p.createdAt.isEmpty() ? p.purchaseDate : p.createdAt);
    return {
        {QStringLiteral("number"), p.purchaseNumber},
        {QStringLiteral("date"), ui::format::dateTime(when)},
        {QStringLiteral("supplier"), p.supplierName},
        {QStringLiteral("invoice"), p.supplierInvoiceNumber.value_or(QString())},
        {QStringLiteral("status"), capitalised(p.status)},
        {QStringLiteral("payment"), capitalised(p.paymentStatus)},
        {QStringLiteral("subtotal"), p.subtotal.shown()},
        {QStringLiteral("gst"), p.taxAmount.shown()},
        {QStringLiteral("discount"), p.discountAmount.isPositive()
                                         ? QStringLiteral("-") + p.discountAmount.shown()
                                         : QString()},
        {QStringLiteral("total"), p.totalAmount.shown()},
        {QStringLiteral("notes"), p.notes.value_or(QString())},
        {QStringLiteral("items"), items},
    };
}

} // namespace tavel::buying
