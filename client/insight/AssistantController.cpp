#include "AssistantController.h"

#include "IntelligenceService.h"
#include "ui/Format.h"

namespace tavel::insight {

AssistantController::AssistantController(QObject *parent)
    : QObject(parent)
    , m_messages({
          {"messageId", [](const ChatMessage &m) { return m.id; }},
          {"role", [](const ChatMessage &m) { return m.role; }},
          {"content", [](const ChatMessage &m) { return m.content; }},
          {"time",
           [](const ChatMessage &m) {
               return m.timestamp.isValid()
                          ? ui::format::shortTime(ui::format::inIndia(m.timestamp))
                          : QString();
           }},
          {"confidence", [](const ChatMessage &m) { return m.confidence; }},
          {"confidenceTone", [](const ChatMessage &m) { return confidenceTone(m.confidence); }},
          {"isRefusal", [](const ChatMessage &m) { return m.isRefusal; }},
          {"reasoning", [](const ChatMessage &m) { return m.reasoning; }},
          {"hasReasoning",
           [](const ChatMessage &m) {
               return m.role == u"assistant" && !m.isRefusal && !m.reasoning.isEmpty();
           }},
          {"alternatives", [](const ChatMessage &m) { return QVariant(m.alternatives); }},
      }) {}

AssistantController::~AssistantController() = default;

void AssistantController::setSession(core::Session *session) {
    if (m_session == session)
        return;
    m_session = session;
    emit sessionChanged();
}

bool AssistantController::canSend(const QString &text) const {
    return !m_thinking && !text.trimmed().isEmpty();
}

void AssistantController::ask(const QString &text) {
    IntelligenceService *service = IntelligenceService::of(m_session);
    const QString question = text.trimmed();
    if (!service || !canSend(question))
        return;
    ChatMessage user;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    user.id = QStringLiteral("user-%1").arg(ms);
    user.role = QStringLiteral("user");
    user.content = question;
    user.timestamp = QDateTime::fromMSecsSinceEpoch(ms);
    m_messages.append(user);
    setThinking(true);
    core::runGuarded(service->ask(question), this, [this](core::Outcome<QJsonValue> outcome) {
        setThinking(false);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!outcome.ok() && outcome.failure->status == 401) {
            emit notify(QStringLiteral("Session expired. Please login again."),
                        QStringLiteral("error"));
            return;
        }
        ChatMessage reply;
        if (!outcome.ok() || replyOf(*outcome.value, now, &reply) == ReplyKind::Failure)
            reply = errorMessage(now, QDateTime::fromMSecsSinceEpoch(now));
        m_messages.append(reply);
    });
}

void AssistantController::loadHistory() {
    IntelligenceService *service = IntelligenceService::of(m_session);
    if (!service || !historyEnabled())
        return;
    setHistoryLoading(true);
    m_historyMark = m_messages.records().size();
    core::runGuarded(service->history(20, 0), this, [this](core::Outcome<QJsonValue> outcome) {
        setHistoryLoading(false);
        if (!outcome.ok()) {
            emit notify(outcome.failure->status >= 500
                            ? QStringLiteral("Chat history abhi available nahi — conversations "
                                             "save nahi honge")
                            : QStringLiteral("Chat history load nahi ho saki"),
                        QStringLiteral("warning"));
            return;
        }
        const std::optional<QList<ChatMessage>> stored = historyOf(*outcome.value);
        if (!stored) {
            emit notify(QStringLiteral("Koi purani chat nahi mili"), QStringLiteral("info"));
            return;
        }
        // A question asked while the history was on its way stays, after the stored ones.
        QList<ChatMessage> messages = *stored;
        const QList<ChatMessage> &now = m_messages.records();
        for (qsizetype i = std::min(m_historyMark, now.size()); i < now.size(); ++i)
            messages.append(now.at(i));
        m_messages.reset(messages);
        emit notify(QStringLiteral("%1 purani baatein load ho gayi").arg(stored->size() / 2),
                    QStringLiteral("success"));
    });
}

void AssistantController::opened() {
    if (m_messages.isEmpty())
        loadHistory();
}

void AssistantController::clear() {
    m_messages.clear();
    m_historyMark = 0;
}

void AssistantController::setThinking(bool thinking) {
    if (m_thinking == thinking)
        return;
    m_thinking = thinking;
    emit thinkingChanged();
    emit historyEnabledChanged();
}

void AssistantController::setHistoryLoading(bool loading) {
    if (m_historyLoading == loading)
        return;
    m_historyLoading = loading;
    emit historyLoadingChanged();
    emit historyEnabledChanged();
}

} // namespace tavel::insight
