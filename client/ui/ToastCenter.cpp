/*
 * Keeps the on-screen toasts as model rows with the roles toastId, message and kind. `show` gives
 * each toast a random id and a single-shot timer that is a child of the center; the timer's
 * timeout calls `dismiss` with that id. `dismiss` removes the row found by id and disposes of its
 * timer.
 */
#include "ToastCenter.h"

#include <QTimer>
#include <QUuid>

namespace tavel::ui {
namespace {

// Matching is case-sensitive, so "Success" or an empty type becomes "info".
QString normalisedKind(const QString &type) {
    static const QStringList kinds = {QStringLiteral("success"), QStringLiteral("error"),
                                      QStringLiteral("warning"), QStringLiteral("info")};
    return kinds.contains(type) ? type : QStringLiteral("info");
}

} // namespace

ToastCenter::ToastCenter(QObject *parent)
    : QObject(parent)
    , m_toasts({
          {"toastId",
           [](const Toast &t) {
               return QVariant(t.id);
           }},
          {"message",
           [](const Toast &t) {
               return QVariant(t.message);
           }},
          {"kind",
           [](const Toast &t) {
               return QVariant(t.kind);
           }},
      }) {
    // Forwarded so the QML count property follows each append and remove.
    connect(&m_toasts, &core::RowModelBase::countChanged, this, &ToastCenter::countChanged);
}

ToastCenter::~ToastCenter() = default; // the timers are children and go with the center

QString ToastCenter::show(const QString &message, const QString &type) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    timer->setInterval(m_lifetime);
    // The timer looks the toast up by id, not by row, because rows shift when earlier toasts
    // leave.
    connect(timer, &QTimer::timeout, this, [this, id] { dismiss(id); });

    m_toasts.append({id, message, normalisedKind(type), timer});
    timer->start();
    return id;
}

void ToastCenter::dismiss(const QString &id) {
    const qsizetype row = m_toasts.indexWhere([&](const Toast &t) { return t.id == id; });
    if (row < 0)
        return;
    QTimer *timer = m_toasts.at(row).timer;
    m_toasts.remove(row);
    timer->stop();
    timer->deleteLater(); // may be the timer whose timeout is running this
}

void ToastCenter::setLifetime(std::chrono::milliseconds lifetime) {
    // Only toasts shown later read m_lifetime; timers already running keep their interval.
    if (lifetime == m_lifetime)
        return;
    m_lifetime = lifetime;
    emit lifetimeChanged();
}

} // namespace tavel::ui
