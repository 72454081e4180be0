#pragma once

#include "Intelligence.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavel::insight {

/// The business assistant's conversation: questions typed or picked, the back end's answers,
/// refusals and errors, the stored history and clearing the screen. The conversation lives as
/// long as the controller; only one question is in flight at a time, and the history cannot be
/// loaded while one is, so the waiting question is never replaced away.
class AssistantController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// Rows: messageId, role, content, time, confidence, confidenceTone, isRefusal, reasoning,
    /// hasReasoning, alternatives.
    Q_PROPERTY(QObject *messages READ messagesObject CONSTANT)
    Q_PROPERTY(QStringList suggestions READ suggestions CONSTANT)
    Q_PROPERTY(bool thinking READ thinking NOTIFY thinkingChanged)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)
    Q_PROPERTY(bool historyEnabled READ historyEnabled NOTIFY historyEnabledChanged)

public:
    explicit AssistantController(QObject *parent = nullptr);
    ~AssistantController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);
    QObject *messagesObject() { return &m_messages; }
    core::RowModel<ChatMessage> *messages() { return &m_messages; }
    QStringList suggestions() const { return suggestedQuestions(); }
    bool thinking() const { return m_thinking; }
    bool historyLoading() const { return m_historyLoading; }
    bool historyEnabled() const { return !m_historyLoading && !m_thinking; }

    /// Whether `text` may be sent now: not blank, and no question in flight.
    Q_INVOKABLE bool canSend(const QString &text) const;
    /// Asks the trimmed `text`; nothing when it cannot be sent.
    Q_INVOKABLE void ask(const QString &text);
    /// The last 20 stored exchanges replace the conversation.
    Q_INVOKABLE void loadHistory();
    /// The chat tab was opened: the history loads when the conversation is empty.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void clear();

signals:
    void sessionChanged();
    void thinkingChanged();
    void historyLoadingChanged();
    void historyEnabledChanged();
    void notify(const QString &message, const QString &kind);

private:
    void setThinking(bool thinking);
    void setHistoryLoading(bool loading);

    QPointer<core::Session> m_session;
    core::RowModel<ChatMessage> m_messages;
    bool m_thinking = false;
    bool m_historyLoading = false;
    // Messages from this row on were added after the history load started; they stay after it.
    qsizetype m_historyMark = 0;
};

} // namespace tavel::insight
