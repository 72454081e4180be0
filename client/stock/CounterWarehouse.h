#pragma once

#include "documents/CounterPrinting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavel::core {
class Session;
}

namespace tavel::stock {

/// The warehouse this counter sells from, one for each shop signed in on this device. The goods
/// a sale takes leave that warehouse; with none chosen the back end uses the main warehouse.
///
/// A preference of the device, like its printers: two counters of one shop may sell from two
/// branches. The session keeps one (CounterWarehouse::of); a test puts its own, with memory
/// preferences, into the session first.
class CounterWarehouse : public QObject {
    Q_OBJECT
public:
    explicit CounterWarehouse(std::unique_ptr<documents::DevicePreferences> preferences,
                              QObject *parent = nullptr);
    ~CounterWarehouse() override;

    /// The session's, made on first use with the device's own preferences.
    static CounterWarehouse *of(core::Session *session);

    /// The chosen warehouse's id for the shop; empty for the main warehouse.
    QString idFor(const QString &tenantId) const;
    /// Its name as it was when chosen; empty for the main warehouse.
    QString nameFor(const QString &tenantId) const;
    /// Chooses a warehouse for the shop; an empty id goes back to the main warehouse.
    void choose(const QString &tenantId, const QString &id, const QString &name);

signals:
    void changed();

private:
    std::unique_ptr<documents::DevicePreferences> m_preferences;
};

/// The warehouses screen's choice of the counter's warehouse: the shop's warehouses as picker
/// options, and the one this counter sells from.
class CounterWarehouseChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the warehouses screen")
    /// [{value, label}]: the warehouses, the main one first and marked.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    /// Shown only when the shop has more than one warehouse.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    struct Option {
        QString id;
        QString name;
        bool isMain = false;
    };

    explicit CounterWarehouseChoice(QObject *parent = nullptr);

    void setSession(core::Session *session);
    void setWarehouses(QList<Option> warehouses);

    QVariantList options() const;
    /// The chosen warehouse's id; the main warehouse's when none was chosen.
    QString current() const;
    bool shown() const { return m_warehouses.size() > 1; }

    /// Remembers the warehouse on this device for the signed-in shop.
    Q_INVOKABLE void choose(const QString &id);

signals:
    void changed();

private:
    CounterWarehouse *store() const;
    QString tenantId() const;

    QPointer<core::Session> m_session;
    QList<Option> m_warehouses;
};

} // namespace tavel::stock
