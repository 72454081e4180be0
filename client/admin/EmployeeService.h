#pragma once

#include "EmployeeRecords.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace tavel::core {
class Session;
}

namespace tavel::admin {

/// What the employees screen asks of the back end. The session keeps one (see of()); a test
/// may keep another in its place. A not-found answer to a list is an empty list, to the summary
/// none; other failures are raised (ApiError).
class EmployeeService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<EmployeeRecord>> listEmployees() = 0;
    virtual QCoro::Task<std::optional<PayrollSummary>> summary() = 0;
    virtual QCoro::Task<QStringList> departments() = 0;
    virtual QCoro::Task<> createEmployee(QJsonObject body) = 0;
    virtual QCoro::Task<> updateEmployee(QString id, QJsonObject body) = 0;
    virtual QCoro::Task<> removeEmployee(QString id) = 0;
    /// Records a salary payment; the back end refuses one whose period overlaps a payment
    /// already made to the employee (409, code "PERIOD_OVERLAP") unless `confirm_overlap` is set.
    virtual QCoro::Task<SalaryPayment> recordPayment(QJsonObject body) = 0;
    virtual QCoro::Task<QList<SalaryPayment>> payments(QString employeeId) = 0;

    /// The service the session keeps: one added by a test, else the real one, made on first
    /// use. Null without a session.
    static EmployeeService *of(core::Session *session);
};

/// The register, the summary and the departments, loaded together.
struct EmployeesPage {
    QList<EmployeeRecord> employees;
    std::optional<PayrollSummary> summary;
    QStringList departments;
};

/// The three loads of the screen at once; the first failure fails the whole.
QCoro::Task<EmployeesPage> loadEmployeesPage(EmployeeService *service);

} // namespace tavel::admin
