#pragma once

#include "selling/records/OutstandingRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace tavel::selling {

/// One line of the receivables or payables table, ready to show.
struct OutstandingLine {
    /// `sale_id` or `purchase_id`.
    QString id;
    /// `sale_number` or `purchase_number`.
    QString number;
    /// `customer_name` or `supplier_name`; empty when absent.
    QString party;
    /// As received.
    QString date;
    QString total;
    QString paid;
    QString due;
    /// "12d"; empty when the back end sent no age.
    QString age;
    /// As received.
    QString status;
    /// The badge colour: "success" for "paid", "warning" for "partial", "error" for the rest.
    QString statusTone;
    /// The balance due, summed into "Total Outstanding".
    double balance = 0;

    static OutstandingLine of(const ReceivableRow &row);
    static OutstandingLine of(const PayableRow &row);
};

/// The rows of one tab of the payments screen. Roles (the table's column keys): `id`, `number`,
/// `party`, `date`, `total`, `paid`, `due`, `age`, `status`, `statusTone`, `canRecord` (whether
/// the row offers "Record Payment": the user may record payments and the row is not "paid") and
/// `rowIndex`.
class OutstandingModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        PartyRole,
        DateRole,
        TotalRole,
        PaidRole,
        DueRole,
        AgeRole,
        StatusRole,
        StatusToneRole,
        CanRecordRole,
        RowIndexRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(QList<OutstandingLine> lines);
    const QList<OutstandingLine> &lines() const { return m_lines; }

    /// Whether the user may record payments ("sales:create"), for every row.
    void setRecordingAllowed(bool allowed);
    bool recordingAllowed() const { return m_recordingAllowed; }
    /// Whether row `row` offers "Record Payment".
    bool canRecord(int row) const;

    /// The sum of the rows' balances.
    double totalBalance() const;

signals:
    void countChanged();

private:
    QList<OutstandingLine> m_lines;
    bool m_recordingAllowed = false;
};

} // namespace tavel::selling
