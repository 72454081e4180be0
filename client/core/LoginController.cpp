/*
 * Drives the login screen's reachability probe and its sign-in call. startProbe opens a fresh run
 * object, resets the failure count and calls check. Each answer either ends the run on success or
 * counts a failure, and the first failure starts the timer that keeps calling check. The failure
 * count picks the probe state, and the notice and button texts depend on that state alone. signIn
 * works only while a session is set, no sign-in is pending and the state is not offline, and it
 * reports every outcome through notify.
 */
#include "LoginController.h"

#include "Guarded.h"
#include "Session.h"

namespace tavel::core {

LoginController::LoginController(QObject *parent)
    : QObject(parent) {
    // Each timeout runs check again whether or not earlier checks have answered, at the default
    // period until setProbePeriod changes it.
    m_probeTimer.setInterval(defaultProbePeriod);
    connect(&m_probeTimer, &QTimer::timeout, this, &LoginController::check);
}

LoginController::~LoginController() {
    // Ends any running probe before the controller's members are destroyed.
    stopProbe();
}

void LoginController::setSession(Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

QString LoginController::buttonText() const {
    return formEnabled() ? QStringLiteral("Sign In") : QStringLiteral("No internet connection");
}

QString LoginController::noticeTitle() const {
    if (m_probeState == u"checking")
        return QStringLiteral("Connecting to server...");
    if (m_probeState == u"waking_up")
        return QStringLiteral("Server is starting up...");
    if (m_probeState == u"offline")
        return QStringLiteral("No internet connection");
    return {};
}

QString LoginController::noticeDetail() const {
    if (m_probeState == u"waking_up")
        return QStringLiteral("This takes up to 30 seconds on first launch. Please wait.");
    if (m_probeState == u"offline")
        return QStringLiteral("Internet is required to sign in. Please connect and try again.");
    return {};
}

void LoginController::setProbeState(const QString &state) {
    if (m_probeState == state)
        return;
    m_probeState = state;
    emit probeStateChanged();
}

void LoginController::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginController::startProbe() {
    // Ends the previous run first, so its pending answers are not counted in this run's failures.
    stopProbe();
    m_probeRun = new QObject(this);
    m_failures = 0;
    setProbeState(QStringLiteral("checking"));
    check();
}

void LoginController::stopProbe() {
    m_probeTimer.stop();
    delete m_probeRun;
    m_probeRun = nullptr;
}

void LoginController::check() {
    // Without a session there is no API to ask, and without a run object the probe has been
    // stopped.
    if (!m_session || !m_probeRun)
        return;
    runGuarded(m_session->api().healthCheck(), m_probeRun, [this](Outcome<bool> outcome) {
        if (outcome.ok() && *outcome.value) {
            setProbeState(QStringLiteral("connected"));
            // The probe is over: checks still on their way must not undo "connected".
            stopProbe();
            return;
        }
        ++m_failures;
        // The first failure keeps "checking" and starts the periodic checks.
        if (m_failures == 1) {
            m_probeTimer.start();
            return;
        }
        // Failures 2 to 11 report waking_up, and the 12th and later report offline. The timer
        // keeps running, so a later success still turns offline into connected and re-enables the
        // form.
        setProbeState(m_failures >= offlineAfterFailures ? QStringLiteral("offline")
                                                         : QStringLiteral("waking_up"));
    });
}

void LoginController::signIn(const QString &email, const QString &password) {
    // Ignored while a sign-in is pending or while offline, so repeated clicks send only one
    // request.
    if (!m_session || m_busy || !formEnabled())
        return;
    if (email.isEmpty() || password.isEmpty()) {
        emit notify(QStringLiteral("Please enter email and password"), QStringLiteral("warning"));
        return;
    }
    setBusy(true);
    // Uses the controller, not the probe run, as context, so stopProbe has no bearing on this
    // request.
    runGuarded(m_session->api().login(email, password), this, [this](Outcome<QJsonObject> outcome) {
        setBusy(false);
        if (!outcome.ok()) {
            const QString message = outcome.failure->message;
            // An empty failure message falls back to a generic text.
            emit notify(message.isEmpty() ? QStringLiteral("Login failed") : message,
                        QStringLiteral("error"));
            return;
        }
        // An answer without a token signs nobody in: say so here rather than greeting the user
        // and bouncing them straight back.
        if (!m_session->store()->signedIn()) {
            emit notify(QStringLiteral("Sign-in could not be completed. Please try again."),
                        QStringLiteral("error"));
            return;
        }
        emit notify(QStringLiteral("Welcome back!"), QStringLiteral("success"));
        m_session->router()->navigate(QStringLiteral("/pos"));
    });
}

} // namespace tavel::core
