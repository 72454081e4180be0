#include "Intelligence.h"

#include "core/Numbers.h"
#include "ui/Format.h"

#include <QJsonArray>

namespace tavel::insight {

namespace {

double num(const QJsonObject &o, QStringView key) {
    return core::toNumber(o.value(key), 0);
}

double at(const QJsonObject &o, QStringView outer, QStringView key) {
    return core::toNumber(o.value(outer).toObject().value(key), 0);
}

/// Reasoning steps as one text; nullopt when the value is not a list.
std::optional<QString> stepsOf(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList steps;
    for (const QJsonValue &step : value.toArray())
        steps.append(core::jsonText(step));
    return steps.join(QLatin1Char('\n'));
}

} // namespace

ProfitFigures profitFigures(const QJsonObject &profit, const std::optional<QJsonObject> &summary) {
    ProfitFigures f;
    if (summary) {
        const QJsonObject &s = *summary;
        f.netRevenue = num(s, u"net_revenue");
        f.costOfGoods = num(s, u"cogs");
        f.grossProfit = num(s, u"gross_profit");
        f.grossMargin = num(s, u"gross_margin_pct");
        f.grossSales = num(s, u"gross_sales");
        f.returns = num(s, u"gross_returns");
        f.gstCollected = num(s, u"net_gst_collected");
        f.gstPaid = num(s, u"gst_paid_purchases");
        f.netGstLiability = num(s, u"net_gst_liability");
        return f;
    }
    f.netRevenue = at(profit, u"revenue", u"net_revenue");
    f.costOfGoods = num(profit, u"cogs");
    f.grossProfit = num(profit, u"gross_profit");
    f.grossMargin = num(profit, u"gross_margin_percent");
    f.grossSales = at(profit, u"revenue", u"gross_sales");
    f.returns = at(profit, u"revenue", u"returns");
    f.gstCollected = at(profit, u"tax", u"gst_collected");
    f.gstPaid = at(profit, u"tax", u"gst_paid");
    f.netGstLiability = at(profit, u"tax", u"net_gst_liability");
    return f;
}

QString confidenceTone(const QString &grade) {
    if (grade == u"HIGH")
        return QStringLiteral("success");
    if (grade == u"MEDIUM")
        return QStringLiteral("warning");
    return QStringLiteral("muted");
}

QString riskTone(const QString &risk) {
    if (risk == u"HIGH")
        return QStringLiteral("error");
    if (risk == u"MEDIUM")
        return QStringLiteral("warning");
    return QStringLiteral("success");
}

QString daysLeftText(const QJsonValue &days) {
    if (days.isNull() || days.isUndefined())
        return QStringLiteral("-");
    return core::jsonText(days);
}

QString daysLeftTone(const QJsonValue &days) {
    if (days.isNull() || days.isUndefined())
        return {};
    const double d = core::toNumber(days, 0);
    if (d <= 7)
        return QStringLiteral("error");
    if (d <= 14)
        return QStringLiteral("warning");
    return {};
}

QString changeText(double percent) {
    const QString text = ui::format::fixedNumber(percent, 1) + QLatin1Char('%');
    // A change that shows as 0.0 carries no sign.
    return percent > 0 && text != u"0.0%" ? QLatin1Char('+') + text : text;
}

QString changeTone(double percent) {
    if (percent > 0)
        return QStringLiteral("success");
    if (percent < 0)
        return QStringLiteral("error");
    return {};
}

QString directionWord(const QString &direction) {
    if (direction == u"UP")
        return QStringLiteral("Increasing");
    if (direction == u"DOWN")
        return QStringLiteral("Decreasing");
    return QStringLiteral("Stable");
}

ReplyKind replyOf(const QJsonValue &envelope, qint64 ms, ChatMessage *message) {
    const QJsonObject e = envelope.toObject();
    const QJsonValue dataValue = e.value(u"data");
    if (!dataValue.isObject())
        return ReplyKind::Failure;
    const QJsonObject data = dataValue.toObject();
    const bool dataRefused = data.value(u"refused").toBool(false);
    ChatMessage m;
    m.id = QStringLiteral("assistant-%1").arg(ms);
    m.role = QStringLiteral("assistant");
    m.timestamp = QDateTime::fromMSecsSinceEpoch(ms);
    if (e.value(u"refused").toBool(false) && dataRefused) {
        m.content = core::jsonText(data.value(u"message"));
        m.isRefusal = true;
        for (const QJsonValue &a : data.value(u"alternatives").toArray())
            m.alternatives.append(core::jsonText(a));
        *message = m;
        return ReplyKind::Refusal;
    }
    // Refused inside but not on the envelope: the two disagree, so nothing of it is trusted.
    if (dataRefused)
        return ReplyKind::Failure;
    const QJsonValue confidence = data.value(u"confidence");
    const std::optional<QString> steps = stepsOf(data.value(u"reasoning"));
    if (confidence.isUndefined() || confidence.isNull() || !steps)
        return ReplyKind::Failure;
    m.content = core::jsonText(data.value(u"answer"));
    m.confidence = core::jsonText(confidence).toUpper();
    m.reasoning = *steps;
    *message = m;
    return ReplyKind::Answer;
}

ChatMessage errorMessage(qint64 ms, const QDateTime &at) {
    ChatMessage m;
    m.id = QStringLiteral("error-%1").arg(ms);
    m.role = QStringLiteral("assistant");
    m.content = QStringLiteral("Sorry, I encountered an error. Please try again.");
    m.timestamp = at;
    m.isRefusal = true;
    return m;
}

std::optional<QList<ChatMessage>> historyOf(const QJsonValue &answer) {
    const QJsonObject a = answer.toObject();
    if (!a.value(u"success").toBool(false))
        return std::nullopt;
    const QJsonArray list = a.value(u"data").toObject().value(u"conversations").toArray();
    if (list.isEmpty())
        return std::nullopt;
    QList<ChatMessage> messages;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonObject c = list.at(i).toObject();
        const QString id = core::jsonText(c.value(u"id"));
        const QDateTime at = ui::format::toInstant(c.value(u"created_at").toVariant());
        ChatMessage user;
        user.id = QStringLiteral("history-user-") + id;
        user.role = QStringLiteral("user");
        user.content = core::jsonText(c.value(u"question"));
        user.timestamp = at;
        ChatMessage reply;
        reply.id = QStringLiteral("history-assistant-") + id;
        reply.role = QStringLiteral("assistant");
        reply.content = core::jsonText(c.value(u"answer"));
        reply.timestamp = at;
        reply.confidence = core::jsonText(c.value(u"confidence")).toUpper();
        reply.reasoning = stepsOf(c.value(u"reasoning")).value_or(QString());
        messages.append(user);
        messages.append(reply);
    }
    return messages;
}

QStringList suggestedQuestions() {
    return {
        QStringLiteral("Mera business kaisa chal raha hai?"),
        QStringLiteral("Kaunse products reorder karne chahiye?"),
        QStringLiteral("Is mahine kitna profit hua?"),
        QStringLiteral("Kya main ek naya staff hire kar sakta hoon?"),
        QStringLiteral("Mera dead stock kitne ka pada hai?"),
        QStringLiteral("Kya sales slow ho rahi hain?"),
        QStringLiteral("Sabse zyada bikne wala product kaun sa hai?"),
        QStringLiteral("Kaunsa stock khatam hone wala hai?"),
    };
}

} // namespace tavel::insight
