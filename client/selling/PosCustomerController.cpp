/*
 * Keeps who buys at the counter: a row model of customers loaded from the service, an optional
 * chosen customer, and the walk-in's typed name, phone and age. The setters emit customerChanged
 * only on a real change. At checkout a chosen customer always passes; otherwise pos::walkInProblem
 * judges the walk-in fields, and the missing field is requested.
 */
#include "PosCustomerController.h"

#include "PosService.h"

namespace tavel::selling {

// Each role reads one field of the record; a customer without a phone shows an empty string.
PosCustomerController::PosCustomerController(QObject *parent)
    : QObject(parent)
    , m_customers({{"customerId",
                    [](const CustomerRecord &c) {
                        return c.id;
                    }},
                   {"name",
                    [](const CustomerRecord &c) {
                        return c.name;
                    }},
                   {"phone", [](const CustomerRecord &c) {
                        return c.phone.value_or(QString());
                    }}}) {
    // canChoose depends on the count, so a count change is announced as customersChanged.
    connect(&m_customers, &core::RowModelBase::countChanged, this,
            &PosCustomerController::customersChanged);
}

PosCustomerController::~PosCustomerController() = default;

void PosCustomerController::setService(PosService *service) {
    m_service = service;
}

void PosCustomerController::load() {
    // Without a service nothing is loaded and the list keeps its rows.
    if (!m_service)
        return;
    // The list never fails: without customers the picker is simply not offered.
    m_customers.load(m_service->listCustomers(), this, [](const core::Failure &) {});
}

void PosCustomerController::setWalkInName(const QString &text) {
    if (m_walkIn.name == text)
        return;
    m_walkIn.name = text;
    emit customerChanged();
}

void PosCustomerController::setWalkInPhone(const QString &text) {
    if (m_walkIn.phone == text)
        return;
    m_walkIn.phone = text;
    emit customerChanged();
}

void PosCustomerController::setWalkInAge(const QString &text) {
    if (m_walkIn.age == text)
        return;
    m_walkIn.age = text;
    emit customerChanged();
}

void PosCustomerController::setPickerOpen(bool open) {
    if (m_pickerOpen == open)
        return;
    m_pickerOpen = open;
    emit pickerOpenChanged();
}

std::optional<QString> PosCustomerController::checkForCheckout() {
    // A chosen customer needs no walk-in fields.
    if (m_chosen)
        return std::nullopt;
    const std::optional<pos::WalkInProblem> problem = pos::walkInProblem(m_walkIn);
    if (!problem)
        return std::nullopt;
    emit fieldRequested(problem->field);
    return problem->message;
}

void PosCustomerController::choose(int row) {
    // Any row out of range, -1 included, drops the choice and goes back to the walk-in.
    if (row >= 0 && row < m_customers.count())
        m_chosen = m_customers.at(row);
    else
        m_chosen.reset();
    // Emitted even when the choice did not change.
    emit customerChanged();
    setPickerOpen(false);
}

// Leaves the picker as it is.
void PosCustomerController::reset() {
    m_chosen.reset();
    m_walkIn = {};
    emit customerChanged();
}

} // namespace tavel::selling
