#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavel::insight {

/// The profit tab's figures. Once a reports summary has arrived they are all the summary's, so
/// that the dashboard and the reports screen show the same numbers; until then the profit
/// answer's own.
struct ProfitFigures {
    double netRevenue = 0;
    double costOfGoods = 0;
    double grossProfit = 0;
    double grossMargin = 0; // percent
    double grossSales = 0;
    double returns = 0;
    double gstCollected = 0;
    double gstPaid = 0;
    double netGstLiability = 0;
};

ProfitFigures profitFigures(const QJsonObject &profit, const std::optional<QJsonObject> &summary);

/// "success" for HIGH, "warning" for MEDIUM, "muted" for any other grade (as it comes, so a
/// lower-case "low" is muted too).
QString confidenceTone(const QString &grade);
/// "error" for HIGH, "warning" for MEDIUM, "success" for LOW and anything else.
QString riskTone(const QString &risk);
/// The "Days Left" of a reorder row: "-" for null, else the number; with its tone "error" at
/// 7 or less, "warning" at 14 or less, "" above.
QString daysLeftText(const QJsonValue &days);
QString daysLeftTone(const QJsonValue &days);
/// "+12.3%", "0.0%", "-12.3%"; tone "success", "" or "error".
QString changeText(double percent);
QString changeTone(double percent);
/// "Increasing", "Decreasing" or "Stable".
QString directionWord(const QString &direction);

/// One message of the assistant's conversation.
struct ChatMessage {
    QString id;
    QString role; // "user" or "assistant"
    QString content;
    QDateTime timestamp;
    QString confidence; // upper-cased; empty when none
    bool isRefusal = false;
    QString reasoning; // the steps joined with line feeds
    QStringList alternatives;
};

/// What became of a question.
enum class ReplyKind { Answer, Refusal, Failure };

/// Sorts the ask call's answer: a refusal when both the envelope and its `data` say refused;
/// a failure when only `data` says so, when `data` is missing, or when an answer lacks its
/// confidence or reasoning; an answer otherwise. `message` is set for answers and refusals,
/// with the id "assistant-<ms>".
ReplyKind replyOf(const QJsonValue &envelope, qint64 ms, ChatMessage *message);

/// The error bubble ("error-<ms>").
ChatMessage errorMessage(qint64 ms, const QDateTime &at);

/// The stored exchanges of a history answer as messages, oldest first; nullopt when the
/// answer is not a success or holds none.
std::optional<QList<ChatMessage>> historyOf(const QJsonValue &answer);

/// The suggested questions, in their order.
QStringList suggestedQuestions();

} // namespace tavel::insight
