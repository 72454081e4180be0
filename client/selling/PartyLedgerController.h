#pragma once

#include "PartyLedgerService.h"
#include "core/RowModel.h"
#include "core/Session.h"
#include "selling/records/LedgerRecords.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::selling {

/// The party ledger: one customer's or supplier's statement of account for a period, the
/// all-time summary, and the panel that sets the party's opening balance.
///
/// The view binds `partyType` and `partyId` to the route (as they stand in the address: they
/// are decoded here) and calls load() once; a later change of party loads the new one. "Refresh" calls refresh(), the period's fields set `from`
/// and `to`, "Set Opening Balance" calls togglePanel(), the panel's Save and Cancel call
/// saveOpeningBalance() and closePanel(), and "Save PDF" calls saveStatementPdf(). Toasts arrive
/// through notify().
///
/// The statement and the summary are asked for together and shown only when both arrive; a
/// failure keeps what was shown. A load overtaken by a newer one is dropped. The back end
/// computes every figure; nothing here adds up a balance.
class PartyLedgerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// The route's named parameters: `partyType` and `partyId` are taken from them.
    Q_PROPERTY(QVariantMap routeParams READ routeParams WRITE setRouteParams NOTIFY partyChanged)
    Q_PROPERTY(QString partyType READ partyType WRITE setPartyType NOTIFY partyChanged)
    Q_PROPERTY(QString partyId READ partyId WRITE setPartyId NOTIFY partyChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY titleChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

    /// The entries (a RowModel). Columns: id, date, type, description, debit, credit, balance,
    /// balanceTone ("success", "error" or ""), balanceSuffix ("(Cr)" or "").
    Q_PROPERTY(QObject *entries READ entriesObject CONSTANT)
    /// [{title, value, caption, tone}]: the four summary cards.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY statementChanged)
    /// "{n} entries", "first 500 of {total} entries", or empty.
    Q_PROPERTY(QString entriesHeading READ entriesHeading NOTIFY statementChanged)
    /// Under a statement cut off at 500 entries: what was left out and the closing balance.
    Q_PROPERTY(QString cutOffNote READ cutOffNote NOTIFY statementChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)

    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY periodChanged)
    Q_PROPERTY(QString to READ to WRITE setTo NOTIFY periodChanged)

    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY panelChanged)
    Q_PROPERTY(QString panelHint READ panelHint NOTIFY partyChanged)
    Q_PROPERTY(QString balanceText READ balanceText WRITE setBalanceText NOTIFY panelChanged)
    Q_PROPERTY(QString asOfDate READ asOfDate WRITE setAsOfDate NOTIFY panelChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// "Save", or "Saving…" while saving.
    Q_PROPERTY(QString saveText READ saveText NOTIFY savingChanged)

public:
    explicit PartyLedgerController(QObject *parent = nullptr);
    ~PartyLedgerController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    QVariantMap routeParams() const {
        return {{QStringLiteral("partyType"), m_partyType}, {QStringLiteral("partyId"), m_partyId}};
    }
    void setRouteParams(const QVariantMap &params) {
        setPartyType(params.value(QStringLiteral("partyType")).toString());
        setPartyId(params.value(QStringLiteral("partyId")).toString());
    }
    QString partyType() const { return m_partyType; }
    void setPartyType(const QString &type);
    QString partyId() const { return m_partyId; }
    void setPartyId(const QString &id);
    QString partyName() const { return m_partyName; }
    QString title() const;
    QString subtitle() const;
    bool loading() const { return m_entries.loading(); }

    core::RowModel<LedgerEntry> *entries() { return &m_entries; }
    QObject *entriesObject() { return &m_entries; }
    const std::optional<LedgerSummary> &summary() const { return m_summary; }
    QVariantList cards() const;
    QString entriesHeading() const;
    QString cutOffNote() const;
    QString emptyMessage() const { return m_entries.emptyMessage(); }

    QString from() const { return m_from; }
    void setFrom(const QString &day);
    QString to() const { return m_to; }
    void setTo(const QString &day);

    bool panelOpen() const { return m_panelOpen; }
    QString panelHint() const;
    QString balanceText() const { return m_balanceText; }
    void setBalanceText(const QString &text);
    QString asOfDate() const { return m_asOfDate; }
    void setAsOfDate(const QString &day);
    bool saving() const { return m_saving; }
    QString saveText() const;

    /// Where saveStatementPdf() writes; the Downloads folder unless a test sets another.
    void setDownloadDirectory(const QString &directory) { m_downloadDirectory = directory; }

    /// Loads the statement and the summary, and looks up a customer's name.
    Q_INVOKABLE void load();
    /// Loads the statement and the summary again ("Refresh").
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void saveOpeningBalance();
    /// Writes the statement as shown to a PDF in Downloads.
    Q_INVOKABLE void saveStatementPdf();

signals:
    void sessionChanged();
    void partyChanged();
    void titleChanged();
    void loadingChanged();
    void statementChanged();
    void periodChanged();
    void panelChanged();
    void savingChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    void loadFigures();
    void lookUpName();
    void setSaving(bool saving);

    QPointer<core::Session> m_session;
    QPointer<PartyLedgerService> m_service;
    QString m_partyType = QStringLiteral("customer");
    QString m_partyId;
    QString m_partyName;
    core::RowModel<LedgerEntry> m_entries;
    std::optional<qint64> m_total;
    std::optional<LedgerSummary> m_summary;
    core::LoadSequence m_names;
    QString m_from;
    QString m_to;
    bool m_panelOpen = false;
    QString m_balanceText;
    QString m_asOfDate;
    bool m_saving = false;
    QString m_downloadDirectory;
    /// Set by the first load: from then on a change of party loads that party.
    bool m_opened = false;
};

} // namespace tavel::selling
