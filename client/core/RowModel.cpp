#include "RowModel.h"

namespace tavel::core {

RowModelBase::RowModelBase(QList<QByteArray> keys, QObject *parent)
    : QAbstractListModel(parent)
    , m_keys(std::move(keys)) {}

int RowModelBase::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : size();
}

QVariant RowModelBase::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= size())
        return {};
    if (role == rowIndexRole)
        return index.row();
    const int column = role - Qt::UserRole;
    if (column < 0 || column >= m_keys.size())
        return {};
    return read(index.row(), column);
}

QHash<int, QByteArray> RowModelBase::roleNames() const {
    QHash<int, QByteArray> roles;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        roles.insert(Qt::UserRole + int(i), m_keys.at(i));
    roles.insert(rowIndexRole, "rowIndex");
    return roles;
}

void RowModelBase::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void RowModelBase::setEmptyMessage(const QString &message) {
    if (m_emptyMessage == message)
        return;
    m_emptyMessage = message;
    emit emptyMessageChanged();
}

int RowModelBase::roleOf(QByteArrayView key) const {
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i) == key)
            return Qt::UserRole + int(i);
    return -1;
}

QVariant RowModelBase::value(int row, const QString &key) const {
    const int role = roleOf(key.toUtf8());
    if (role < 0 || row < 0 || row >= size())
        return {};
    return read(row, role - Qt::UserRole);
}

QVariantMap RowModelBase::get(int row) const {
    QVariantMap map;
    if (row < 0 || row >= size())
        return map;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        map.insert(QString::fromUtf8(m_keys.at(i)), read(row, int(i)));
    return map;
}

void RowModelBase::refreshAll() {
    if (size() > 0)
        emit dataChanged(index(0), index(size() - 1));
}

void RowModelBase::rowChanged(int row) {
    emit dataChanged(index(row), index(row));
}

} // namespace tavel::core
