#pragma once

#include "PosCheckout.h"
#include "core/RowModel.h"
#include "selling/records/CustomerRecord.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::selling {

class PosService;

/// Who buys at the counter: a customer chosen in the picker, or a walk-in whose name and phone
/// are typed (checkout needs both for a walk-in).
class PosCustomerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the point of sale")
    /// The picker's customers: customerId, name and phone ("" without one).
    Q_PROPERTY(QObject *customers READ customersObject CONSTANT)
    /// Whether there are customers to choose from.
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY customersChanged)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY customerChanged)
    Q_PROPERTY(QString customerName READ customerName NOTIFY customerChanged)
    Q_PROPERTY(QString customerPhone READ customerPhone NOTIFY customerChanged)
    Q_PROPERTY(QString walkInName READ walkInName WRITE setWalkInName NOTIFY customerChanged)
    Q_PROPERTY(QString walkInPhone READ walkInPhone WRITE setWalkInPhone NOTIFY customerChanged)
    Q_PROPERTY(QString walkInAge READ walkInAge WRITE setWalkInAge NOTIFY customerChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen WRITE setPickerOpen NOTIFY pickerOpenChanged)
public:
    explicit PosCustomerController(QObject *parent = nullptr);
    ~PosCustomerController() override;

    void setService(PosService *service);

    const core::RowModel<CustomerRecord> &customers() const { return m_customers; }
    QObject *customersObject() { return &m_customers; }
    bool canChoose() const { return !m_customers.isEmpty(); }
    const std::optional<CustomerRecord> &chosen() const { return m_chosen; }
    bool hasCustomer() const { return m_chosen.has_value(); }
    QString customerName() const { return m_chosen ? m_chosen->name : QString(); }
    QString customerPhone() const {
        return m_chosen ? m_chosen->phone.value_or(QString()) : QString();
    }
    const pos::WalkIn &walkIn() const { return m_walkIn; }
    QString walkInName() const { return m_walkIn.name; }
    void setWalkInName(const QString &text);
    QString walkInPhone() const { return m_walkIn.phone; }
    void setWalkInPhone(const QString &text);
    QString walkInAge() const { return m_walkIn.age; }
    void setWalkInAge(const QString &text);
    bool pickerOpen() const { return m_pickerOpen; }
    void setPickerOpen(bool open);

    /// Why the sale cannot go to checkout with this customer, or nothing. A walk-in's field
    /// that is missing is asked for (fieldRequested), so the cashier types straight into it.
    std::optional<QString> checkForCheckout();
    /// The sale's `customer` object.
    QJsonObject saleCustomer() const { return pos::saleCustomer(m_chosen, m_walkIn); }

    /// Loads the customers from the service.
    void load();
    /// -1 for the walk-in customer, else a row of `customers`; closes the picker.
    Q_INVOKABLE void choose(int row);
    /// Back to a walk-in with empty fields.
    void reset();

signals:
    void customersChanged();
    void customerChanged();
    void pickerOpenChanged();
    /// The walk-in field to take the keyboard: "name" or "phone".
    void fieldRequested(const QString &field);

private:
    QPointer<PosService> m_service;
    core::RowModel<CustomerRecord> m_customers;
    std::optional<CustomerRecord> m_chosen;
    pos::WalkIn m_walkIn;
    bool m_pickerOpen = false;
};

} // namespace tavel::selling
