#pragma once

#include "core/Money.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavel::admin {

/// An employee of the staff register as the back end lists it. Optional texts are empty when
/// absent.
struct EmployeeRecord {
    QString id;
    QString code;
    QString fullName;
    QString email;
    QString phone;
    QString department;
    QString designation;
    QString employmentType;
    QString hireDate;
    /// The salary amount as it came (a number or a numeric text), read when needed.
    QJsonValue salaryAmount;
    QString salaryType;
    QString payFrequency;
    std::optional<int> hoursPerDay;
    std::optional<int> daysPerWeek;
    QString bankName;
    QString bankAccountNumber;
    QString bankIfscCode;
    QString status;

    static EmployeeRecord fromJson(const QJsonObject &json);

    core::Money salary() const;
    /// The line under the name: the designation, else the department, else the employment type
    /// with its first underscore as a space.
    QString subtitle() const;
    /// Whether the filters and the search keep the employee: `status` and `department` are
    /// "all" or equal the employee's; the lower-cased search occurs in the name, code or e-mail.
    bool shown(const QString &status, const QString &department, const QString &search) const;
    bool payable() const { return status == u"active"; }
    bool removable() const { return status != u"terminated"; }
};

/// The labels and badge tones of the register's fixed value lists.
namespace employeelists {
/// [{value, label}] in their order; statuses start with "All Status" (`all`).
QVariantList statusFilterOptions();
QVariantList employmentTypes();
QVariantList salaryTypes();
QVariantList payFrequencies();
QVariantList paymentMethods();
/// "Active", "On Leave", ...; empty for an unknown state.
QString statusLabel(const QString &status);
/// success, warning, error, neutral; empty for an unknown state.
QString statusTone(const QString &status);
/// The label of a value in one of the lists, or the value itself.
QString labelOf(const QVariantList &options, const QString &value);
} // namespace employeelists

/// The employee dialog's fields as typed, by their wire names (full_name, email, phone,
/// department, designation, employment_type, hire_date, salary_amount, salary_type,
/// pay_frequency, hours_per_day, days_per_week, bank_name, bank_account_number, bank_ifsc_code).
struct EmployeeForm {
    QVariantMap fields;

    /// A new employee's form: hired today (`utcToday`), full time, paid monthly, 8 hours a day,
    /// 5 days a week.
    static EmployeeForm blank(const QString &utcToday);
    static EmployeeForm of(const EmployeeRecord &employee);

    QString value(const QString &key) const { return fields.value(key).toString(); }
    /// The warning that stops a save; empty when the form can be sent.
    QString problem() const;
    /// The body of a create or an update: the name trimmed, empty optional fields left out.
    QJsonObject request() const;
};

/// The payment dialog's fields as typed, by their wire names (payment_date, period_start,
/// period_end, base_amount, overtime_hours, overtime_amount, bonus_amount, deductions,
/// payment_method, reference_number, notes).
struct PaymentForm {
    QVariantMap fields;

    /// Paid today (`utcToday`) for the local month of `localToday`, the base amount the
    /// employee's salary as it came, by bank transfer.
    static PaymentForm forEmployee(const EmployeeRecord &employee, const QString &utcToday,
                                   QDate localToday);

    QString value(const QString &key) const { return fields.value(key).toString(); }
    /// Base + overtime amount + bonus − deductions, an empty entry counting as 0 (an amount
    /// that cannot be read counts as 0 too; problem() names it).
    core::Money net() const;
    /// The warning that stops recording; empty when the payment can be sent.
    QString problem() const;
    /// The body of the payment for `employeeId`: zero and empty amounts left out.
    QJsonObject request(const QString &employeeId) const;
};

/// The first and last day of the month of `day`, as YYYY-MM-DD.
std::pair<QString, QString> monthPeriod(QDate day);

/// The payroll figures of the summary cards.
struct PayrollSummary {
    int totalEmployees = 0;
    int activeEmployees = 0;
    core::Money monthlyPayroll;
    core::Money averageSalary;

    static PayrollSummary fromJson(const QJsonObject &json);
};

/// A recorded salary payment of one employee.
struct SalaryPayment {
    QString id;
    QString paymentDate;
    QString periodStart;
    QString periodEnd;
    core::Money base;
    std::optional<int> overtimeHours;
    core::Money overtime;
    core::Money bonus;
    core::Money deductions;
    core::Money net;
    QString paymentMethod;
    QString referenceNumber;
    QString notes;
    QString status;

    static SalaryPayment fromJson(const QJsonObject &json);

    /// The status with its first letter upper-cased.
    QString statusText() const;
    /// success for "paid", warning for "pending", error otherwise.
    QString statusTone() const;
};

} // namespace tavel::admin
