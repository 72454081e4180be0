#include "EmployeeService.h"

#include "core/ApiClient.h"
#include "core/ApiError.h"
#include "core/Session.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <exception>

namespace tavel::admin {

namespace {

QString employeePath(const QString &id) {
    return QStringLiteral("/api/v1/employees/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

core::RequestOptions quietNotFound() {
    core::RequestOptions options;
    options.silent404 = true;
    return options;
}

QJsonArray dataList(const QJsonValue &answer) {
    return answer.toObject().value(u"data").toArray();
}

QCoro::Task<QList<EmployeeRecord>> fetchEmployees(core::ApiClient *api) {
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/employees"), {}, quietNotFound());
    QList<EmployeeRecord> list;
    for (const QJsonValue &e : dataList(answer))
        if (e.isObject())
            list.append(EmployeeRecord::fromJson(e.toObject()));
    co_return list;
}

QCoro::Task<std::optional<PayrollSummary>> fetchSummary(core::ApiClient *api) {
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/employees/summary"), {}, quietNotFound());
    const QJsonValue data = answer.toObject().value(u"data");
    if (!data.isObject())
        co_return std::nullopt;
    co_return PayrollSummary::fromJson(data.toObject());
}

QCoro::Task<QStringList> fetchDepartments(core::ApiClient *api) {
    const QJsonValue answer =
        co_await api->get(QStringLiteral("/api/v1/employees/departments"), {}, quietNotFound());
    QStringList names;
    for (const QJsonValue &d : dataList(answer))
        if (d.isString() && !d.toString().isEmpty())
            names.append(d.toString());
    co_return names;
}

QCoro::Task<> post(core::ApiClient *api, QJsonObject body) {
    co_await api->post(QStringLiteral("/api/v1/employees"), QJsonValue(body));
}

QCoro::Task<> put(core::ApiClient *api, QString id, QJsonObject body) {
    co_await api->put(employeePath(id), QJsonValue(body));
}

QCoro::Task<> remove(core::ApiClient *api, QString id) {
    co_await api->del(employeePath(id));
}

QCoro::Task<SalaryPayment> postPayment(core::ApiClient *api, QJsonObject body) {
    const QJsonValue answer =
        co_await api->post(QStringLiteral("/api/v1/employees/payments"), QJsonValue(body));
    co_return SalaryPayment::fromJson(answer.toObject().value(u"data").toObject());
}

QCoro::Task<QList<SalaryPayment>> fetchPayments(core::ApiClient *api, QString id) {
    const QJsonValue answer =
        co_await api->get(employeePath(id) + QStringLiteral("/payments"), {}, quietNotFound());
    QList<SalaryPayment> list;
    for (const QJsonValue &p : dataList(answer))
        if (p.isObject())
            list.append(SalaryPayment::fromJson(p.toObject()));
    co_return list;
}

class SessionEmployeeService final : public EmployeeService {
public:
    explicit SessionEmployeeService(core::Session &session)
        : m_session(session) {}

    QCoro::Task<QList<EmployeeRecord>> listEmployees() override {
        return fetchEmployees(&m_session.api());
    }
    QCoro::Task<std::optional<PayrollSummary>> summary() override {
        return fetchSummary(&m_session.api());
    }
    QCoro::Task<QStringList> departments() override {
        return fetchDepartments(&m_session.api());
    }
    QCoro::Task<> createEmployee(QJsonObject body) override {
        return post(&m_session.api(), std::move(body));
    }
    QCoro::Task<> updateEmployee(QString id, QJsonObject body) override {
        return put(&m_session.api(), std::move(id), std::move(body));
    }
    QCoro::Task<> removeEmployee(QString id) override {
        return remove(&m_session.api(), std::move(id));
    }
    QCoro::Task<SalaryPayment> recordPayment(QJsonObject body) override {
        return postPayment(&m_session.api(), std::move(body));
    }
    QCoro::Task<QList<SalaryPayment>> payments(QString employeeId) override {
        return fetchPayments(&m_session.api(), std::move(employeeId));
    }

private:
    core::Session &m_session;
};

} // namespace

EmployeeService *EmployeeService::of(core::Session *session) {
    if (!session)
        return nullptr;
    if (auto *kept = session->service<EmployeeService>())
        return kept;
    auto service = std::make_unique<SessionEmployeeService>(*session);
    EmployeeService *made = service.get();
    session->addService(std::move(service));
    return made;
}

QCoro::Task<EmployeesPage> loadEmployeesPage(EmployeeService *service) {
    // All three are asked for before any answer is awaited, so they travel together; each is
    // awaited to its end even after another failed, so none is left running unowned.
    auto employees = service->listEmployees();
    auto summary = service->summary();
    auto departments = service->departments();
    EmployeesPage page;
    std::exception_ptr failure;
    try {
        page.employees = co_await std::move(employees);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        page.summary = co_await std::move(summary);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        page.departments = co_await std::move(departments);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return page;
}

} // namespace tavel::admin
