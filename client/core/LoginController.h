#pragma once

#include "Session.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace tavel::core {

/// The login screen: its connection probe and signing in.
///
/// The probe starts "checking" and asks /health at once; after a failure it asks again every
/// 5 s (without waiting for earlier checks), reporting "waking_up", then "offline" from the
/// 12th failure, and "connected" on any success, which ends it. Results that arrive after that
/// success or after the screen is gone are discarded.
class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(QString probeState READ probeState NOTIFY probeStateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool formEnabled READ formEnabled NOTIFY probeStateChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY probeStateChanged)
    /// The notice above the form for the probe state; empty when connected.
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY probeStateChanged)
    Q_PROPERTY(QString noticeDetail READ noticeDetail NOTIFY probeStateChanged)
public:
    static constexpr std::chrono::milliseconds defaultProbePeriod{5000};
    static constexpr int offlineAfterFailures = 12;

    explicit LoginController(QObject *parent = nullptr);
    ~LoginController() override;

    Session *session() const { return m_session; }
    void setSession(Session *session);
    QString probeState() const { return m_probeState; }
    bool busy() const { return m_busy; }
    /// The fields and the button take input unless the probe says "offline".
    bool formEnabled() const { return m_probeState != u"offline"; }
    QString buttonText() const;
    QString noticeTitle() const;
    QString noticeDetail() const;

    void setProbePeriod(std::chrono::milliseconds period) { m_probeTimer.setInterval(period); }
    int failureCount() const { return m_failures; }

    /// Starts the probe (called when the screen is shown).
    Q_INVOKABLE void startProbe();
    /// Stops the probe and discards results still on their way (called when the screen goes).
    Q_INVOKABLE void stopProbe();
    Q_INVOKABLE void signIn(const QString &email, const QString &password);

signals:
    void sessionChanged();
    void probeStateChanged();
    void busyChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    void check();
    void setProbeState(const QString &state);
    void setBusy(bool busy);

    QPointer<Session> m_session;
    QString m_probeState = QStringLiteral("checking");
    int m_failures = 0;
    bool m_busy = false;
    QTimer m_probeTimer;
    /// Owns the checks of one probe run; replaced on stop so late answers find no owner.
    QObject *m_probeRun = nullptr;
};

} // namespace tavel::core
