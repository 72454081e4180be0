#include "devserver/routes/Employees.h"
#include "devserver/BusinessDay.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"
#include "devserver/books/Postings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Routes.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace devserver {

namespace employees {

namespace {

/// Whole paise of a fraction num / den, halves away from zero (den > 0).
std::int64_t dividedRounded(std::int64_t num, std::int64_t den) {
    const std::int64_t half = den / 2;
    return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

} // namespace

std::int64_t monthlyPaise(std::int64_t salaryPaise, const std::string &salaryType,
                          std::optional<std::int64_t> hoursPerDay,
                          std::optional<std::int64_t> daysPerWeek) {
    const std::int64_t hours = hoursPerDay.value_or(8);
    const std::int64_t days = daysPerWeek.value_or(5);
    if (salaryType == "annual")
        return dividedRounded(salaryPaise, 12);
    if (salaryType == "weekly")
        return dividedRounded(salaryPaise * 52, 12);
    if (salaryType == "daily")
        return dividedRounded(salaryPaise * days * 52, 12);
    if (salaryType == "hourly")
        return dividedRounded(salaryPaise * hours * days * 52, 12);
    return salaryPaise;
}

bool isStatus(std::string_view status) {
    return status == "active" || status == "on_leave" || hasLeft(status);
}

bool hasLeft(std::string_view status) {
    return status == "terminated" || status == "resigned";
}

std::int64_t create(Db &db, std::int64_t tenantId, const NewEmployee &e) {
    const auto optional = [](const std::optional<std::string> &text) -> Value {
        return text ? Value(*text) : Value(nullptr);
    };
    const auto whole = [](const std::optional<std::int64_t> &n) -> Value {
        return n ? Value(*n) : Value(nullptr);
    };
    return db.transaction([&] {
        // Codes run per tenant and are never reused, terminated employees keep theirs.
        const auto last = db.queryOne(
            "SELECT MAX(CAST(SUBSTR(employee_code, 5) AS INTEGER)) AS n FROM employees "
            "WHERE tenant_id = ? AND employee_code LIKE 'EMP-%'",
            {tenantId});
        const std::int64_t next = (last ? last->integer("n") : 0) + 1;
        char code[32];
        std::snprintf(code, sizeof code, "EMP-%04lld", static_cast<long long>(next));
        const std::string now = isoNow();
        return db.insert(
            "INSERT INTO employees (tenant_id, employee_code, full_name, email, phone, department, "
            "designation, employment_type, hire_date, salary_paise, salary_type, pay_frequency, "
            "hours_per_day, days_per_week, bank_name, bank_account_number, bank_ifsc_code, "
            "status, termination_date, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenantId, std::string(code), e.fullName, optional(e.email), optional(e.phone),
             optional(e.department), optional(e.designation), e.employmentType,
             optional(e.hireDate), e.salaryPaise, e.salaryType, e.payFrequency,
             whole(e.hoursPerDay), whole(e.daysPerWeek), optional(e.bankName),
             optional(e.bankAccountNumber), optional(e.bankIfscCode), e.status,
             optional(e.terminationDate), now, now});
    });
}

std::int64_t recordPayment(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                           const NewPayment &p) {
    const std::int64_t net = p.basePaise + p.overtimePaise + p.bonusPaise - p.deductionsPaise;
    return db.transaction([&] {
        const std::int64_t id = db.insert(
            "INSERT INTO salary_payments (tenant_id, employee_id, payment_date, period_start, "
            "period_end, base_paise, overtime_hours, overtime_paise, bonus_paise, "
            "deductions_paise, net_paise, payment_method, reference_number, notes, status, "
            "created_by, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'paid', ?, ?)",
            {tenantId, p.employeeId, p.paymentDate, p.periodStart, p.periodEnd, p.basePaise,
             p.overtimeHours ? Value(*p.overtimeHours) : Value(nullptr), p.overtimePaise,
             p.bonusPaise, p.deductionsPaise, net, p.paymentMethod,
             p.referenceNumber ? Value(*p.referenceNumber) : Value(nullptr),
             p.notes ? Value(*p.notes) : Value(nullptr), userId ? Value(*userId) : Value(nullptr),
             isoNow()});
        books::postSalaryPayment(db, tenantId, id);
        return id;
    });
}

} // namespace employees

namespace {

constexpr std::size_t kMaxText = 200;
constexpr double kMaxAmount = 1e10;
constexpr std::int64_t kHistoryLimit = 500;

constexpr std::array<std::string_view, 4> kEmploymentTypes{"full_time", "part_time", "contract",
                                                           "intern"};
constexpr std::array<std::string_view, 5> kSalaryTypes{"hourly", "daily", "weekly", "monthly",
                                                       "annual"};
constexpr std::array<std::string_view, 3> kPayFrequencies{"weekly", "bi_weekly", "monthly"};
constexpr std::array<std::string_view, 4> kPaymentMethods{"bank_transfer", "cash", "cheque",
                                                          "upi"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N> &values, std::string_view value) {
    for (const auto v : values)
        if (v == value)
            return true;
    return false;
}

std::string trimmed(const std::string &text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

/// An optional text: none when absent, null or blank. HttpError 400 for anything but a text.
std::optional<std::string> optionalText(const nlohmann::json &body, const char *key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError::badRequest(std::string(key) + " must be a text");
    const std::string text = it->get<std::string>();
    if (text.size() > kMaxText)
        throw HttpError::badRequest(std::string(key) + " must be at most 200 characters");
    if (trimmed(text).empty())
        return std::nullopt;
    return text;
}

std::string choice(const nlohmann::json &body, const char *key, std::string fallback,
                   bool (*allowed)(std::string_view)) {
    const auto text = optionalText(body, key);
    if (!text)
        return fallback;
    if (!allowed(*text))
        throw HttpError::badRequest(std::string(key) + " is not a known value");
    return *text;
}

/// An amount in rupees as whole paise; none when absent or null. Refuses other values and
/// negative ones.
std::optional<std::int64_t> paiseField(const nlohmann::json &body, const char *key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    const auto value = numberFrom(*it);
    if (!value || !std::isfinite(*value) || std::abs(*value) > kMaxAmount)
        throw HttpError::badRequest(std::string(key) + " must be a number");
    if (*value < 0)
        throw HttpError::badRequest(std::string(key) + " must not be negative");
    return paiseOf(*value);
}

std::optional<std::int64_t> wholeField(const nlohmann::json &body, const char *key,
                                       std::int64_t min, std::int64_t max) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    const auto value = numberFrom(*it);
    if (!value || *value != std::floor(*value) || *value < double(min) || *value > double(max))
        throw HttpError::badRequest(std::string(key) + " must be a whole number from " +
                                    std::to_string(min) + " to " + std::to_string(max));
    return static_cast<std::int64_t>(*value);
}

std::optional<std::string> dateField(const nlohmann::json &body, const char *key) {
    const auto text = optionalText(body, key);
    if (!text)
        return std::nullopt;
    if (!businessday::parse(*text))
        throw HttpError::badRequest(std::string(key) + " must be a date (YYYY-MM-DD)");
    return *text;
}

employees::NewEmployee readEmployee(const nlohmann::json &body) {
    employees::NewEmployee e;
    const auto name = optionalText(body, "full_name");
    if (!name)
        throw HttpError::badRequest("Employee name is required");
    e.fullName = trimmed(*name);
    e.email = optionalText(body, "email");
    e.phone = optionalText(body, "phone");
    e.department = optionalText(body, "department");
    if (e.department)
        e.department = trimmed(*e.department);
    e.designation = optionalText(body, "designation");
    e.employmentType = choice(body, "employment_type", "full_time", [](std::string_view v) {
        return oneOf(kEmploymentTypes, v);
    });
    e.hireDate = dateField(body, "hire_date");
    const auto salary = paiseField(body, "salary_amount");
    if (!salary || *salary <= 0)
        throw HttpError::badRequest("Enter a valid salary amount");
    e.salaryPaise = *salary;
    e.salaryType = choice(body, "salary_type", "monthly",
                          [](std::string_view v) { return oneOf(kSalaryTypes, v); });
    e.payFrequency = choice(body, "pay_frequency", "monthly",
                            [](std::string_view v) { return oneOf(kPayFrequencies, v); });
    e.hoursPerDay = wholeField(body, "hours_per_day", 1, 24);
    e.daysPerWeek = wholeField(body, "days_per_week", 1, 7);
    e.bankName = optionalText(body, "bank_name");
    e.bankAccountNumber = optionalText(body, "bank_account_number");
    e.bankIfscCode = optionalText(body, "bank_ifsc_code");
    return e;
}

constexpr std::string_view kEmployeeColumns =
    "id, employee_code, full_name, email, phone, department, designation, employment_type, "
    "hire_date, salary_paise, salary_type, pay_frequency, hours_per_day, days_per_week, "
    "bank_name, bank_account_number, bank_ifsc_code, status, termination_date, created_at, "
    "updated_at";

nlohmann::json employeeOf(const Row &row) {
    nlohmann::json e{{"id", idText(row.integer("id"))},
                     {"employee_code", row.text("employee_code")},
                     {"full_name", row.text("full_name")},
                     {"employment_type", row.text("employment_type")},
                     {"salary_amount", rupeesOf(row.integer("salary_paise"))},
                     {"salary_type", row.text("salary_type")},
                     {"pay_frequency", row.text("pay_frequency")},
                     {"status", row.text("status")},
                     {"created_at", row.text("created_at")},
                     {"updated_at", row.text("updated_at")}};
    for (const char *text : {"email", "phone", "department", "designation", "hire_date",
                             "bank_name", "bank_account_number", "bank_ifsc_code",
                             "termination_date"})
        if (const auto value = row.optText(text))
            e[text] = *value;
    for (const char *whole : {"hours_per_day", "days_per_week"})
        if (!row.isNull(whole))
            e[whole] = row.integer(whole);
    return e;
}

std::optional<Row> employeeRow(Db &db, std::int64_t tenantId, const std::string &idText) {
    const auto id = idFrom(nlohmann::json(idText));
    if (!id)
        return std::nullopt;
    static const std::string sql = "SELECT " + std::string(kEmployeeColumns) +
                                   " FROM employees WHERE tenant_id = ? AND id = ?";
    return db.queryOne(sql, {tenantId, *id});
}

Row existingEmployee(Call &call, const std::string &id) {
    auto row = employeeRow(call.db, call.tenantId(), id);
    if (!row)
        throw HttpError::notFound("Employee not found", "EMPLOYEE_NOT_FOUND");
    return *row;
}

nlohmann::json paymentOf(const Row &row) {
    nlohmann::json p{{"id", idText(row.integer("id"))},
                     {"employee_id", idText(row.integer("employee_id"))},
                     {"payment_date", row.text("payment_date")},
                     {"period_start", row.text("period_start")},
                     {"period_end", row.text("period_end")},
                     {"base_amount", rupeesOf(row.integer("base_paise"))},
                     {"overtime_amount", rupeesOf(row.integer("overtime_paise"))},
                     {"bonus_amount", rupeesOf(row.integer("bonus_paise"))},
                     {"deductions", rupeesOf(row.integer("deductions_paise"))},
                     {"net_amount", rupeesOf(row.integer("net_paise"))},
                     {"payment_method", row.text("payment_method")},
                     {"status", row.text("status")},
                     {"created_at", row.text("created_at")}};
    if (!row.isNull("overtime_hours"))
        p["overtime_hours"] = row.integer("overtime_hours");
    for (const char *text : {"reference_number", "notes"})
        if (const auto value = row.optText(text))
            p[text] = *value;
    return p;
}

constexpr std::string_view kPaymentColumns =
    "id, employee_id, payment_date, period_start, period_end, base_paise, overtime_hours, "
    "overtime_paise, bonus_paise, deductions_paise, net_paise, payment_method, reference_number, "
    "notes, status, created_at";

void recordPaymentCall(Call &call) {
    const nlohmann::json body = call.body();
    const auto employeeIt = body.find("employee_id");
    const auto employeeId = employeeIt == body.end() ? std::nullopt : idFrom(*employeeIt);
    if (!employeeId)
        throw HttpError::badRequest("employee_id is required");
    const Row employee = existingEmployee(call, idText(*employeeId));
    const std::string status = employee.text("status");
    const bool leaver = employees::hasLeft(status);
    if (status != "active" && !leaver)
        throw HttpError::badRequest("An employee on leave cannot be paid; set them active first");

    employees::NewPayment p;
    p.employeeId = *employeeId;
    const auto paymentDate = dateField(body, "payment_date");
    const auto start = dateField(body, "period_start");
    const auto end = dateField(body, "period_end");
    if (!paymentDate)
        throw HttpError::badRequest("payment_date is required");
    if (!start || !end)
        throw HttpError::badRequest("Both period dates are required");
    // YYYY-MM-DD texts of real days compare as the days do.
    if (*start > *end)
        throw HttpError::badRequest("The period must start on or before its end");
    // One who left is paid only for days worked: a final payment ends by the last working day.
    if (leaver) {
        const std::string lastDay = employee.optText("termination_date")
                                        .value_or(employee.text("updated_at").substr(0, 10));
        if (*end > lastDay)
            throw HttpError::badRequest("The final payment's period must end on or before the "
                                        "last working day, " + lastDay);
    }
    p.paymentDate = *paymentDate;
    p.periodStart = *start;
    p.periodEnd = *end;
    const auto base = paiseField(body, "base_amount");
    if (!base || *base <= 0)
        throw HttpError::badRequest("Enter a valid base amount");
    p.basePaise = *base;
    p.overtimeHours = wholeField(body, "overtime_hours", 0, 10000);
    p.overtimePaise = paiseField(body, "overtime_amount").value_or(0);
    p.bonusPaise = paiseField(body, "bonus_amount").value_or(0);
    p.deductionsPaise = paiseField(body, "deductions").value_or(0);
    p.paymentMethod = choice(body, "payment_method", "bank_transfer",
                             [](std::string_view v) { return oneOf(kPaymentMethods, v); });
    p.referenceNumber = optionalText(body, "reference_number");
    p.notes = optionalText(body, "notes");

    const std::int64_t net = p.basePaise + p.overtimePaise + p.bonusPaise - p.deductionsPaise;
    const auto sent = body.find("net_amount");
    const auto sentNet = sent == body.end() ? std::nullopt : numberFrom(*sent);
    if (!sentNet || !std::isfinite(*sentNet) || paiseOf(*sentNet) != net)
        throw HttpError::badRequest(
            "net_amount does not match base + overtime + bonus - deductions");
    if (net <= 0)
        throw HttpError::badRequest("The net amount must be greater than 0");

    const auto confirmed = body.find("confirm_overlap");
    const bool overlapConfirmed =
        confirmed != body.end() && confirmed->is_boolean() && confirmed->get<bool>();
    const std::int64_t tenantId = call.tenantId();
    const std::int64_t id = call.db.transaction([&] {
        if (!overlapConfirmed) {
            const auto overlap = call.db.queryOne(
                "SELECT period_start, period_end FROM salary_payments WHERE tenant_id = ? AND "
                "employee_id = ? AND period_start <= ? AND period_end >= ? "
                "ORDER BY period_start LIMIT 1",
                {tenantId, p.employeeId, p.periodEnd, p.periodStart});
            if (overlap)
                throw HttpError::conflict("A payment to this employee already covers " +
                                              overlap->text("period_start") + " to " +
                                              overlap->text("period_end"),
                                          "PERIOD_OVERLAP");
        }
        return employees::recordPayment(call.db, tenantId, call.session().userId, p);
    });
    static const std::string sql = "SELECT " + std::string(kPaymentColumns) +
                                   " FROM salary_payments WHERE tenant_id = ? AND id = ?";
    call.ok(paymentOf(*call.db.queryOne(sql, {tenantId, id})), 201);
}

} // namespace

void registerEmployeeRoutes(Router &router) {
    const Access access = Access::needs("employees:manage");

    // The fixed paths go before the ones with an id.
    router.get("/api/v1/employees/summary", access, [](Call &call) {
        std::int64_t total = 0;
        std::int64_t active = 0;
        std::int64_t payroll = 0;
        for (const Row &row :
             call.db.query("SELECT status, salary_paise, salary_type, hours_per_day, "
                           "days_per_week FROM employees WHERE tenant_id = ?",
                           {call.tenantId()})) {
            ++total;
            if (row.text("status") != "active")
                continue;
            ++active;
            const auto whole = [&](const char *column) {
                return row.isNull(column) ? std::nullopt
                                          : std::optional<std::int64_t>(row.integer(column));
            };
            payroll += employees::monthlyPaise(row.integer("salary_paise"),
                                               row.text("salary_type"), whole("hours_per_day"),
                                               whole("days_per_week"));
        }
        const std::int64_t average = active > 0 ? (payroll + active / 2) / active : 0;
        call.ok({{"total_employees", total},
                 {"active_employees", active},
                 {"monthly_payroll", rupeesOf(payroll)},
                 {"average_salary", rupeesOf(average)}});
    });

    router.get("/api/v1/employees/departments", access, [](Call &call) {
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row : call.db.query(
                 "SELECT DISTINCT department FROM employees WHERE tenant_id = ? AND "
                 "department IS NOT NULL ORDER BY department COLLATE NOCASE",
                 {call.tenantId()}))
            list.push_back(row.text("department"));
        call.ok(list);
    });

    router.post("/api/v1/employees/payments", access, recordPaymentCall);

    router.get("/api/v1/employees", access, [](Call &call) {
        static const std::string sql = "SELECT " + std::string(kEmployeeColumns) +
                                       " FROM employees WHERE tenant_id = ? ORDER BY id";
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row : call.db.query(sql, {call.tenantId()}))
            list.push_back(employeeOf(row));
        call.ok(list);
    });

    router.post("/api/v1/employees", access, [](Call &call) {
        const employees::NewEmployee e = readEmployee(call.body());
        const std::int64_t id = employees::create(call.db, call.tenantId(), e);
        call.ok(employeeOf(*employeeRow(call.db, call.tenantId(), idText(id))), 201);
    });

    // The whole record is sent each time: an optional field left out is cleared. `status` is
    // the exception: left out, it stays as it is.
    router.put(R"(/api/v1/employees/([^/]+))", access, [](Call &call) {
        const Row current = existingEmployee(call, call.pathParam(1));
        const nlohmann::json body = call.body();
        const employees::NewEmployee e = readEmployee(body);
        const std::string status = choice(body, "status", current.text("status"),
                                          [](std::string_view v) { return employees::isStatus(v); });
        // One who left keeps a last working day: the one given, else the one held, else today.
        Value lastDay = nullptr;
        if (employees::hasLeft(status)) {
            const auto given = dateField(body, "termination_date");
            const auto held = current.optText("termination_date");
            const std::string day = given ? *given
                                    : held ? *held
                                           : businessday::text(businessday::today());
            if (e.hireDate && day < *e.hireDate)
                throw HttpError::badRequest("The last working day must not be before the hire date");
            lastDay = day;
        }
        const auto optional = [](const std::optional<std::string> &text) -> Value {
            return text ? Value(*text) : Value(nullptr);
        };
        const auto whole = [](const std::optional<std::int64_t> &n) -> Value {
            return n ? Value(*n) : Value(nullptr);
        };
        call.db.execute(
            "UPDATE employees SET full_name = ?, email = ?, phone = ?, department = ?, "
            "designation = ?, employment_type = ?, hire_date = ?, salary_paise = ?, "
            "salary_type = ?, pay_frequency = ?, hours_per_day = ?, days_per_week = ?, "
            "bank_name = ?, bank_account_number = ?, bank_ifsc_code = ?, status = ?, "
            "termination_date = ?, updated_at = ? WHERE tenant_id = ? AND id = ?",
            {e.fullName, optional(e.email), optional(e.phone), optional(e.department),
             optional(e.designation), e.employmentType, optional(e.hireDate), e.salaryPaise,
             e.salaryType, e.payFrequency, whole(e.hoursPerDay), whole(e.daysPerWeek),
             optional(e.bankName), optional(e.bankAccountNumber), optional(e.bankIfscCode),
             status, lastDay, isoNow(), call.tenantId(), current.integer("id")});
        call.ok(employeeOf(*employeeRow(call.db, call.tenantId(), call.pathParam(1))));
    });

    // Removing keeps the record and its payments: the employee is marked terminated, today
    // being the last working day unless one was recorded already.
    router.del(R"(/api/v1/employees/([^/]+))", access, [](Call &call) {
        const Row current = existingEmployee(call, call.pathParam(1));
        call.db.execute("UPDATE employees SET status = 'terminated', termination_date = "
                        "COALESCE(termination_date, ?), updated_at = ? "
                        "WHERE tenant_id = ? AND id = ?",
                        {businessday::text(businessday::today()), isoNow(), call.tenantId(),
                         current.integer("id")});
        call.ok({{"id", idText(current.integer("id"))}, {"status", "terminated"}});
    });

    router.get(R"(/api/v1/employees/([^/]+)/payments)", access, [](Call &call) {
        const Row employee = existingEmployee(call, call.pathParam(1));
        static const std::string sql =
            "SELECT " + std::string(kPaymentColumns) +
            " FROM salary_payments WHERE tenant_id = ? AND employee_id = ? "
            "ORDER BY payment_date DESC, id DESC LIMIT ?";
        nlohmann::json list = nlohmann::json::array();
        for (const Row &row :
             call.db.query(sql, {call.tenantId(), employee.integer("id"), kHistoryLimit}))
            list.push_back(paymentOf(row));
        call.ok(list);
    });
}

} // namespace devserver
