#include "ToastCenter.h"

#include <QTimer>
#include <QUuid>

namespace tavel::ui {
namespace {

QString normalisedKind(const QString &type) {
    static const QStringList kinds = {QStringLiteral("success"), QStringLiteral("error"),
                                      QStringLiteral("warning"), QStringLiteral("info")};
    return kinds.contains(type) ? type : QStringLiteral("info");
}

} // namespace

ToastCenter::ToastCenter(QObject *parent)
    : QAbstractListModel(parent) {}

ToastCenter::~ToastCenter() = default; // the timers are children and go with the center

QString ToastCenter::show(const QString &message, const QString &type) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    timer->setInterval(m_lifetime);
    connect(timer, &QTimer::timeout, this, [this, id] { dismiss(id); });

    const int row = int(m_toasts.size());
    beginInsertRows({}, row, row);
    m_toasts.append({id, message, normalisedKind(type), timer});
    endInsertRows();
    emit countChanged();
    timer->start();
    return id;
}

void ToastCenter::dismiss(const QString &id) {
    for (int row = 0; row < m_toasts.size(); ++row) {
        if (m_toasts[row].id != id)
            continue;
        beginRemoveRows({}, row, row);
        QTimer *timer = m_toasts.takeAt(row).timer;
        endRemoveRows();
        timer->stop();
        timer->deleteLater(); // may be the timer whose timeout is running this
        emit countChanged();
        return;
    }
}

void ToastCenter::setLifetime(std::chrono::milliseconds lifetime) {
    if (lifetime == m_lifetime)
        return;
    m_lifetime = lifetime;
    emit lifetimeChanged();
}

int ToastCenter::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_toasts.size());
}

QVariant ToastCenter::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast &toast = m_toasts[index.row()];
    switch (role) {
    case IdRole:
        return toast.id;
    case MessageRole:
    case Qt::DisplayRole:
        return toast.message;
    case KindRole:
        return toast.kind;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastCenter::roleNames() const {
    return {{IdRole, "toastId"}, {MessageRole, "message"}, {KindRole, "kind"}};
}

} // namespace tavel::ui
