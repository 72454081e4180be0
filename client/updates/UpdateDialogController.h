#pragma once

#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavel::updates {

/// The update dialog: when it shows, its phase ("available", "downloading", "installing",
/// "error"), the texts of each phase and its closing rules. It shows while the store asks for it
/// and holds an offer, but does not pop up over a sale at the counter: it waits until the cart is
/// empty or another screen is shown, unless the user opened it from the top bar's pill.
class UpdateDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY offerChanged)
    Q_PROPERTY(QStringList notes READ notes NOTIFY offerChanged)
    Q_PROPERTY(bool closable READ closable NOTIFY stateChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY stateChanged)
    /// 0 to 100; 0 while the size is unknown.
    Q_PROPERTY(int percent READ percent NOTIFY stateChanged)
    /// "3.2 MB / 10.0 MB"; empty while the size is unknown.
    Q_PROPERTY(QString sizeLine READ sizeLine NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    explicit UpdateDialogController(QObject *parent = nullptr);

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    bool shown() const { return m_shown; }
    QString phase() const { return m_phase; }
    QString title() const { return tr("Update Available"); }
    QString subtitle() const;
    QStringList notes() const;
    bool closable() const { return m_phase == u"available" || m_phase == u"error"; }
    QString progressLabel() const;
    int percent() const;
    QString sizeLine() const;
    QString errorText() const { return m_error; }

    /// The pill in the top bar: the user asks for the dialog, sale or not.
    Q_INVOKABLE void openFromPill();
    /// "Later", the close button ("Remind me later").
    Q_INVOKABLE void later();
    /// "Update Now" and "Retry Update".
    Q_INVOKABLE void updateNow();
    Q_INVOKABLE void escapePressed();
    Q_INVOKABLE void backdropClicked();

    /// The release notes as bullets: each line without a leading "-", "•" or "*" and the blanks
    /// after it, trimmed, empty lines dropped.
    static QStringList bulletsOf(const QString &notes);
    /// Below 1 MiB whole KB ("512 KB"), else MB with one decimal ("10.0 MB").
    static QString sizeText(qint64 bytes);
    /// The whole percentage (at most 100) when the total is known and above 0.
    static std::optional<int> percentOf(qint64 received, std::optional<qint64> total);

signals:
    void sessionChanged();
    void shownChanged();
    void stateChanged();
    void offerChanged();

private:
    void refresh();
    void reset();
    void close();

    QPointer<core::Session> m_session;
    bool m_shown = false;
    bool m_askedByUser = false;
    QString m_phase = QStringLiteral("available");
    qint64 m_received = 0;
    std::optional<qint64> m_total;
    QString m_error;
    int m_run = 0;
};

} // namespace tavel::updates
