#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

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
public:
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
    Q_INVOKABLE void back();
    Q_INVOKABLE bool isActive(const QString &entryPath) const;

signals:
    void routeChanged();

private:
    void go(const QString &path, bool push);

    RouteMatch m_match;
    QStringList m_history;
};

} // namespace tavel::core
