#include "OutstandingModel.h"

#include "ui/Format.h"

namespace tavel::selling {

namespace {

QString toneOf(const QString &status) {
    if (status == u"paid")
        return QStringLiteral("success");
    if (status == u"partial")
        return QStringLiteral("warning");
    return QStringLiteral("error");
}

QString ageOf(const std::optional<int> &days) {
    return days ? QString::number(*days) + u'd' : QString();
}

QString money(double amount) {
    return ui::format::money(amount);
}

} // namespace

OutstandingLine OutstandingLine::of(const ReceivableRow &row) {
    return {row.saleId,
            row.saleNumber,
            row.customerName.value_or(QString()),
            row.saleDate,
            money(row.totalAmount),
            money(row.amountPaid),
            money(row.balanceDue),
            ageOf(row.ageDays),
            row.paymentStatus,
            toneOf(row.paymentStatus),
            row.balanceDue};
}

OutstandingLine OutstandingLine::of(const PayableRow &row) {
    return {row.purchaseId,
            row.purchaseNumber,
            row.supplierName.value_or(QString()),
            row.purchaseDate,
            money(row.totalAmount),
            money(row.paidAmount),
            money(row.balanceDue),
            ageOf(row.ageDays),
            row.paymentStatus,
            toneOf(row.paymentStatus),
            row.balanceDue};
}

int OutstandingModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant OutstandingModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_lines.size())
        return {};
    const OutstandingLine &line = m_lines.at(index.row());
    switch (role) {
    case IdRole:
        return line.id;
    case Qt::DisplayRole:
    case NumberRole:
        return line.number;
    case PartyRole:
        return line.party;
    case DateRole:
        return line.date;
    case TotalRole:
        return line.total;
    case PaidRole:
        return line.paid;
    case DueRole:
        return line.due;
    case AgeRole:
        return line.age;
    case StatusRole:
        return line.status;
    case StatusToneRole:
        return line.statusTone;
    case CanRecordRole:
        return canRecord(index.row());
    case RowIndexRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> OutstandingModel::roleNames() const {
    return {{IdRole, "id"},
            {NumberRole, "number"},
            {PartyRole, "party"},
            {DateRole, "date"},
            {TotalRole, "total"},
            {PaidRole, "paid"},
            {DueRole, "due"},
            {AgeRole, "age"},
            {StatusRole, "status"},
            {StatusToneRole, "statusTone"},
            {CanRecordRole, "canRecord"},
            {RowIndexRole, "rowIndex"}};
}

void OutstandingModel::setLines(QList<OutstandingLine> lines) {
    const bool countChanges = lines.size() != m_lines.size();
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void OutstandingModel::setRecordingAllowed(bool allowed) {
    if (m_recordingAllowed == allowed)
        return;
    m_recordingAllowed = allowed;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_lines.size()) - 1), {CanRecordRole});
}

bool OutstandingModel::canRecord(int row) const {
    return m_recordingAllowed && row >= 0 && row < m_lines.size() &&
           m_lines.at(row).status != u"paid";
}

double OutstandingModel::totalBalance() const {
    double total = 0;
    for (const OutstandingLine &line : m_lines)
        total += line.balance;
    return total;
}

} // namespace tavel::selling
