#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class Db;

/// The staff register: what the routes and the demo seed share.
namespace employees {

struct NewEmployee {
    std::string fullName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> department;
    std::optional<std::string> designation;
    std::string employmentType = "full_time";
    std::optional<std::string> hireDate;
    std::int64_t salaryPaise = 0;
    std::string salaryType = "monthly";
    std::string payFrequency = "monthly";
    std::optional<std::int64_t> hoursPerDay;
    std::optional<std::int64_t> daysPerWeek;
    std::optional<std::string> bankName;
    std::optional<std::string> bankAccountNumber;
    std::optional<std::string> bankIfscCode;
    std::string status = "active";
    /// The last working day of one who left (terminated or resigned).
    std::optional<std::string> terminationDate;
};

/// The states of an employee. Those who left (terminated, resigned) keep a last working day.
bool isStatus(std::string_view status);
bool hasLeft(std::string_view status);

/// Adds an employee with the tenant's next code (EMP-0001, EMP-0002, ...); returns its id.
std::int64_t create(Db &db, std::int64_t tenantId, const NewEmployee &employee);

/// What one employee's pay comes to in a month, in paise: the salary as its type states it
/// (a year's over twelve, a week's times 52 over 12, a day's and an hour's by the employee's
/// days a week and hours a day, 5 and 8 when not set), halves away from zero.
std::int64_t monthlyPaise(std::int64_t salaryPaise, const std::string &salaryType,
                          std::optional<std::int64_t> hoursPerDay,
                          std::optional<std::int64_t> daysPerWeek);

struct NewPayment {
    std::int64_t employeeId = 0;
    std::string paymentDate;
    std::string periodStart;
    std::string periodEnd;
    std::int64_t basePaise = 0;
    std::optional<std::int64_t> overtimeHours;
    std::int64_t overtimePaise = 0;
    std::int64_t bonusPaise = 0;
    std::int64_t deductionsPaise = 0;
    std::string paymentMethod = "bank_transfer";
    std::optional<std::string> referenceNumber;
    std::optional<std::string> notes;
};

/// Records a payment as given (checks are the route's) with its entry in the books, in one
/// transaction (joining the caller's); returns its id.
std::int64_t recordPayment(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                           const NewPayment &payment);

} // namespace employees
} // namespace devserver
