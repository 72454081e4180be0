#pragma once

#include "core/RowModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QTimer;

namespace tavel::ui {

/// The toasts on screen, oldest first: the one channel by which screens report success and
/// failure. A `ToastHost` view shows them; screens (or their controllers) call `show`.
///
/// Each toast goes away `lifetime` (4000 ms) after it was shown, on its own timer, or at once
/// when dismissed. The rows' roles: `toastId` (a fresh random UUID text), `message`, `kind`
/// ("success", "error", "warning" or "info").
class ToastCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int lifetime READ lifetimeMs WRITE setLifetimeMs NOTIFY lifetimeChanged)

public:
    static constexpr std::chrono::milliseconds defaultLifetime{4000};

    explicit ToastCenter(QObject *parent = nullptr);
    ~ToastCenter() override;

    /// Adds a toast at the end and returns its id. A kind other than the four shows as "info".
    Q_INVOKABLE QString show(const QString &message, const QString &type = QStringLiteral("info"));
    /// Removes the toast at once; an unknown id (already gone) is ignored.
    Q_INVOKABLE void dismiss(const QString &id);

    int count() const { return m_toasts.count(); }
    core::RowModelBase &rows() { return m_toasts; }
    QObject *rowsObject() { return &m_toasts; }

    /// How long each toast stays. Applies to toasts shown after the change.
    std::chrono::milliseconds lifetime() const { return m_lifetime; }
    void setLifetime(std::chrono::milliseconds lifetime);
    int lifetimeMs() const { return int(m_lifetime.count()); }
    void setLifetimeMs(int ms) { setLifetime(std::chrono::milliseconds(ms)); }

signals:
    void countChanged();
    void lifetimeChanged();

private:
    struct Toast {
        QString id;
        QString message;
        QString kind;
        QTimer *timer;
    };

    core::RowModel<Toast> m_toasts;
    std::chrono::milliseconds m_lifetime = defaultLifetime;
};

} // namespace tavel::ui
