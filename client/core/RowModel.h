#pragma once

#include "Guarded.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace tavel::core {

/// The loads of one list or record: a newer load overtakes an older one, whose answer is then
/// dropped, and the loading flag follows the newest. Kept as a member of the controller that
/// starts the loads, so the callbacks (which run only while that controller lives) may use it.
class LoadSequence {
public:
    explicit LoadSequence(std::function<void(bool)> loadingChanged = {})
        : m_loadingChanged(std::move(loadingChanged)) {}

    bool isLoading() const { return m_loading; }

    /// Runs `task` for `owner` through runGuarded; `done(Outcome<T>)` runs only when no newer
    /// load has started meanwhile and `owner` still exists.
    template <typename T, typename Owner, typename Done>
    void start(QCoro::Task<T> task, Owner *owner, Done done) {
        const quint64 ticket = ++m_latest;
        setLoading(true);
        runGuarded(std::move(task), owner,
                   [this, ticket, done = std::move(done)](Outcome<T> outcome) mutable {
                       if (ticket != m_latest)
                           return;
                       setLoading(false);
                       done(std::move(outcome));
                   });
    }

    /// Forgets the load in flight: its answer will be dropped.
    void drop() {
        ++m_latest;
        setLoading(false);
    }

private:
    void setLoading(bool loading) {
        if (m_loading == loading)
            return;
        m_loading = loading;
        if (m_loadingChanged)
            m_loadingChanged(loading);
    }

    std::function<void(bool)> m_loadingChanged;
    quint64 m_latest = 0;
    bool m_loading = false;
};

/// The failure's own message, or `fallback` when it carries none.
inline QString messageOr(const Failure &failure, const QString &fallback) {
    return failure.message.trimmed().isEmpty() ? fallback : failure.message;
}

/// The Qt side of a RowModel: rows, roles by column key, `count`, `loading` and the message a
/// table shows when there are no rows. Views bind to it; controllers use RowModel<Record>. Besides
/// the columns every row has the role `rowIndex`, its position, for row actions.
class RowModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyMessageChanged)
public:
    static constexpr int rowIndexRole = Qt::UserRole - 1;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    QString emptyMessage() const { return m_emptyMessage; }
    void setEmptyMessage(const QString &message);

    /// The value of column `key` in row `row`; invalid outside the table.
    Q_INVOKABLE QVariant value(int row, const QString &key) const;
    /// Row `row` as {key: value} over every column; empty outside the table.
    Q_INVOKABLE QVariantMap get(int row) const;
    /// The role of column `key`, or -1.
    int roleOf(QByteArrayView key) const;

    /// Tells views that every row may read differently (a permission or a setting the columns
    /// read changed), without resetting them.
    void refreshAll();

signals:
    void countChanged();
    void loadingChanged();
    void emptyMessageChanged();

protected:
    RowModelBase(QList<QByteArray> keys, QObject *parent);

    virtual int size() const = 0;
    virtual QVariant read(int row, int column) const = 0;

    /// Replaces every row: `change` runs between the model's reset signals.
    template <typename Change> void resetWith(Change change) {
        const int before = size();
        beginResetModel();
        change();
        endResetModel();
        if (size() != before)
            emit countChanged();
    }
    /// Tells views that one row changed, so only that row's delegates read again (a field being
    /// edited elsewhere in the table keeps its focus).
    void rowChanged(int row);
    void rowsInserting(int first, int last) { beginInsertRows({}, first, last); }
    void rowsInserted() {
        endInsertRows();
        emit countChanged();
    }
    void rowsRemoving(int first, int last) { beginRemoveRows({}, first, last); }
    void rowsRemoved() {
        endRemoveRows();
        emit countChanged();
    }

private:
    QList<QByteArray> m_keys;
    bool m_loading = false;
    QString m_emptyMessage;
};

/// A list of records shown as a table: each column is a role named by its key and read from a
/// record by a function. A screen's model is its column table:
///
///     RowModel<SaleRow> sales{{
///         {"number", [](const SaleRow &s) { return s.number; }},
///         {"total",  [](const SaleRow &s) { return format::money(s.total); }},
///     }};
///
/// `reset` replaces every row, `replace`, `insert` and `remove` touch one; `load` runs a list
/// load through a LoadSequence so a slower, older answer never overwrites a newer one.
template <typename Record> class RowModel final : public RowModelBase {
public:
    struct Column {
        QByteArray key;
        std::function<QVariant(const Record &)> read;
    };

    explicit RowModel(QList<Column> columns, QObject *parent = nullptr)
        : RowModelBase(keysOf(columns), parent)
        , m_columns(std::move(columns))
        , m_loads([this](bool loading) { setLoading(loading); }) {}

    const QList<Record> &records() const { return m_records; }
    const Record &at(qsizetype row) const { return m_records.at(row); }
    bool isEmpty() const { return m_records.isEmpty(); }

    void reset(QList<Record> records) {
        resetWith([&] { m_records = std::move(records); });
    }
    void clear() { reset({}); }
    void replace(qsizetype row, Record record) {
        if (row < 0 || row >= m_records.size())
            return;
        m_records[row] = std::move(record);
        rowChanged(int(row));
    }
    void insert(qsizetype row, Record record) {
        row = std::clamp<qsizetype>(row, 0, m_records.size());
        rowsInserting(int(row), int(row));
        m_records.insert(row, std::move(record));
        rowsInserted();
    }
    void append(Record record) { insert(m_records.size(), std::move(record)); }
    void remove(qsizetype row) {
        if (row < 0 || row >= m_records.size())
            return;
        rowsRemoving(int(row), int(row));
        m_records.removeAt(row);
        rowsRemoved();
    }
    /// The first row whose record satisfies `match`, or -1.
    template <typename Match> qsizetype indexWhere(Match match) const {
        for (qsizetype i = 0; i < m_records.size(); ++i)
            if (match(m_records.at(i)))
                return i;
        return -1;
    }

    /// Loads the rows: `task`'s records replace the rows when it is still the newest load and
    /// `owner` still exists; a failure keeps the rows and goes to `failed(Failure)`.
    template <typename Owner, typename Failed>
    void load(QCoro::Task<QList<Record>> task, Owner *owner, Failed failed) {
        m_loads.start(std::move(task), owner,
                      [this, failed = std::move(failed)](Outcome<QList<Record>> outcome) mutable {
                          if (outcome.ok())
                              reset(std::move(*outcome.value));
                          else
                              failed(*outcome.failure);
                      });
    }
    LoadSequence &loads() { return m_loads; }

protected:
    int size() const override { return int(m_records.size()); }
    QVariant read(int row, int column) const override {
        return m_columns.at(column).read(m_records.at(row));
    }

private:
    static QList<QByteArray> keysOf(const QList<Column> &columns) {
        QList<QByteArray> keys;
        keys.reserve(columns.size());
        for (const Column &c : columns)
            keys.append(c.key);
        return keys;
    }

    QList<Column> m_columns;
    QList<Record> m_records;
    LoadSequence m_loads;
};

} // namespace tavel::core
