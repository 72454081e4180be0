#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavel::core {

/// One row of the route table.
struct Route {
    QString pattern; ///< "/party-ledger/:partyType/:partyId"
    QString screen;  ///< which screen draws it ("pos", "partyLedger", ...)
    QString section; ///< name of its error boundary; empty for the login screen
    bool framed;     ///< drawn inside the sidebar and top bar
};

/// Where a path leads: the route, its named parameters, and the path actually shown (a redirect
/// changes it).
struct RouteMatch {
    QString path;
    const Route *route = nullptr;
    QVariantMap params;
    bool redirected = false;
};

const QList<Route> &routeTable();

/// Matches whole paths; "/" and every path of no row lead to "/pos".
RouteMatch resolveRoute(const QString &path);

/// Whether a sidebar entry is the current one: the current path equals it or continues it after
/// a "/" ("/reports" for "/reports/gstr1", never for "/reportsx").
bool isActivePath(const QString &entryPath, const QString &currentPath);

/// The interface's history: the current path, its screen and section, and the named parameters.
/// Navigating adds a history entry; a redirect replaces the current one.
///
/// A screen holding work that leaving would drop sets a leave guard: while the guard answers
/// true, `navigate` and `back` wait for `confirmLeave` or `stay` (the frame asks with the
/// guard's title and text). `replace` and `navigateNow` never wait: they serve sign-in redirects and
/// the end of a session.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the session")
    Q_PROPERTY(QString path READ path NOTIFY routeChanged)
    Q_PROPERTY(QString screen READ screen NOTIFY routeChanged)
    Q_PROPERTY(QString section READ section NOTIFY routeChanged)
    Q_PROPERTY(bool framed READ framed NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap params READ params NOTIFY routeChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY routeChanged)
    /// A navigation is waiting for the answer to the leave guard's question.
    Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY leaveAskedChanged)
    Q_PROPERTY(QString leaveTitle READ leaveTitle NOTIFY leaveAskedChanged)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY leaveAskedChanged)
public:
    struct LeaveGuard {
        std::function<bool()> holdsWork;
        QString title;
        QString text;
    };

    explicit Router(const QString &startPath = QStringLiteral("/"), QObject *parent = nullptr);

    QString path() const { return m_match.path; }
    QString screen() const;
    QString section() const;
    bool framed() const;
    QVariantMap params() const { return m_match.params; }
    bool canGoBack() const { return m_history.size() > 1; }
    const QStringList &history() const { return m_history; }

    Q_INVOKABLE void navigate(const QString &path);
    Q_INVOKABLE void replace(const QString &path);
    /// Navigates without asking the leave guard: for the end of a session, which takes the
    /// screen's work with it.
    void navigateNow(const QString &path);
    Q_INVOKABLE void back();
    Q_INVOKABLE bool isActive(const QString &entryPath) const;

    /// Set by the screen that holds the work; it lapses when `owner` is destroyed.
    void setLeaveGuard(QObject *owner, LeaveGuard guard);
    void clearLeaveGuard(const QObject *owner);
    bool leaveAsked() const { return m_waiting.has_value(); }
    QString leaveTitle() const { return leaveAsked() ? m_guard.title : QString(); }
    QString leaveText() const { return leaveAsked() ? m_guard.text : QString(); }
    /// Drops the work: the waiting navigation goes ahead.
    Q_INVOKABLE void confirmLeave();
    /// Keeps the work: the waiting navigation is forgotten.
    Q_INVOKABLE void stay();

signals:
    void routeChanged();
    void leaveAskedChanged();

private:
    void go(const QString &path, bool push);
    bool holdForAnswer(std::function<void()> move);

    // The navigation waiting for the answer.
    std::optional<std::function<void()>> m_waiting;
    QPointer<QObject> m_guardOwner;
    LeaveGuard m_guard;

    RouteMatch m_match;
    QStringList m_history;
};

} // namespace tavel::core
