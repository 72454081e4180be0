#include "Router.h"

namespace tavel::core {
namespace {

const QString fallbackPath = QStringLiteral("/pos");

bool matchPattern(const QString &pattern, const QString &path, QVariantMap &params) {
    const QStringList want = pattern.split(u'/');
    const QStringList have = path.split(u'/');
    if (want.size() != have.size())
        return false;
    QVariantMap found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(u':')) {
            if (have[i].isEmpty())
                return false;
            found.insert(want[i].mid(1), have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    params = found;
    return true;
}

} // namespace

const QList<Route> &routeTable() {
    static const QList<Route> table{
        {"/login", "login", {}, false},
        {"/pos", "pos", "POS", true},
        {"/sales", "sales", "Sales History", true},
        {"/inventory", "inventory", "Inventory", true},
        {"/purchases", "purchases", "Purchases", true},
        {"/suppliers", "suppliers", "Suppliers", true},
        {"/returns", "returns", "Returns", true},
        {"/reports", "reports", "Reports", true},
        {"/reports/gstr1", "gstr1", "GSTR Export", true},
        {"/intelligence", "intelligence", "Intelligence", true},
        {"/employees", "employees", "Employees", true},
        {"/integrations", "integrations", "Integrations", true},
        {"/team", "team", "Team", true},
        {"/settings", "settings", "Settings", true},
        {"/party-ledger/:partyType/:partyId", "partyLedger", "Party Ledger", true},
        {"/warehouses", "warehouses", "Warehouses", true},
        {"/batches", "batches", "Batches", true},
        {"/payments", "payments", "Payments", true},
        {"/bank", "bank", "Bank", true},
    };
    return table;
}

RouteMatch resolveRoute(const QString &path) {
    for (const Route &route : routeTable()) {
        QVariantMap params;
        if (matchPattern(route.pattern, path, params))
            return {path, &route, params, false};
    }
    RouteMatch match = resolveRoute(fallbackPath);
    match.redirected = true;
    return match;
}

bool isActivePath(const QString &entryPath, const QString &currentPath) {
    return currentPath == entryPath ||
           (currentPath.startsWith(entryPath) && currentPath.at(entryPath.size()) == u'/');
}

Router::Router(const QString &startPath, QObject *parent)
    : QObject(parent) {
    go(startPath, true);
}

QString Router::screen() const {
    return m_match.route->screen;
}

QString Router::section() const {
    return m_match.route->section;
}

bool Router::framed() const {
    return m_match.route->framed;
}

void Router::go(const QString &path, bool push) {
    if (m_waiting) { // a route change that did not wait overtakes the question
        m_waiting.reset();
        emit leaveAskedChanged();
    }
    RouteMatch match = resolveRoute(path);
    // A redirect takes the place of the entry that asked for it, so a push of an unknown path
    // leaves one new entry: its target.
    if (push || m_history.isEmpty())
        m_history.append(match.path);
    else
        m_history.last() = match.path;
    m_match = std::move(match);
    emit routeChanged();
}

void Router::navigate(const QString &path) {
    if (!holdForAnswer([this, path] { go(path, true); }))
        go(path, true);
}

void Router::navigateNow(const QString &path) {
    go(path, true);
}

void Router::replace(const QString &path) {
    go(path, false);
}

void Router::back() {
    if (m_history.size() < 2 || holdForAnswer([this] { back(); }))
        return;
    m_history.removeLast();
    m_match = resolveRoute(m_history.last());
    emit routeChanged();
}

void Router::setLeaveGuard(QObject *owner, LeaveGuard guard) {
    m_guardOwner = owner;
    m_guard = std::move(guard);
}

void Router::clearLeaveGuard(const QObject *owner) {
    if (m_guardOwner != owner)
        return;
    m_guardOwner.clear();
    m_guard = {};
    if (m_waiting) {
        m_waiting.reset();
        emit leaveAskedChanged();
    }
}

bool Router::holdForAnswer(std::function<void()> move) {
    if (!m_guardOwner || !m_guard.holdsWork || !m_guard.holdsWork())
        return false;
    const bool wasAsking = leaveAsked();
    m_waiting = std::move(move); // a second click while asking replaces the first
    if (!wasAsking)
        emit leaveAskedChanged();
    return true;
}

void Router::confirmLeave() {
    if (!m_waiting)
        return;
    const std::function<void()> move = std::move(*m_waiting);
    m_waiting.reset();
    // The work is given up: the guard goes with it, so the move is not asked about again.
    m_guardOwner.clear();
    m_guard = {};
    emit leaveAskedChanged();
    move();
}

void Router::stay() {
    if (!m_waiting)
        return;
    m_waiting.reset();
    emit leaveAskedChanged();
}

bool Router::isActive(const QString &entryPath) const {
    return isActivePath(entryPath, m_match.path);
}

} // namespace tavel::core
