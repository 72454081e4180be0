// Business intelligence and the business assistant: replies sorted into answers, refusals and
// failures; history read oldest first; the dashboards over a fake service (which source wins
// for the profit figures, failures, the chat tab); the conversation (one question at a time,
// history never replacing a waiting question); and both against the demo shop.

#include "core/MemorySecretStore.h"
#include "core/MutationBus.h"
#include "core/Session.h"
#include "insight/AssistantController.h"
#include "insight/Intelligence.h"
#include "insight/IntelligenceController.h"
#include "insight/IntelligenceService.h"

#include "FakeIntelligenceService.h"
#include "devserver/DemoAccounts.h"
#include "support/LocalBackEnd.h"
#include "support/Steps.h"
#include "ui/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace tavel::insight;
using tavel::testing::FakeIntelligenceService;

namespace {

// Parses the text as a JSON object or array. Anything else, such as an HTML page or broken JSON,
// comes back as a string value, so replyOf and historyOf can be fed a non-JSON body and must sort
// it as a failure.
QJsonValue json(const char *text) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue(QString::fromUtf8(text)); // not JSON at all: kept as text
}

// Runs three passes of pending events. A result handed over by the fake service may post further
// work, so the extra rounds let chained queued work finish before the checks read the controllers.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

using Toasts = QList<std::pair<QString, QString>>;

/// The intelligence screen's two controllers over a fake service.
struct FakeScreen {
    // Builds a session whose only intelligence service is the fake. The base URL is never
    // contacted for these calls. The two controllers get the session last, once their notify
    // signals are already wired to the toast list.
    FakeScreen()
        : session(std::make_unique<tavel::core::MemorySecretStore>(), QStringLiteral("http://x"),
                  true) {
        // The session takes ownership of the fake; `service` keeps a raw pointer that is valid for
        // as long as `session` lives.
        auto fake = std::make_unique<FakeIntelligenceService>();
        service = fake.get();
        session.addService(std::move(fake));
        dashboards = std::make_unique<IntelligenceController>();
        chat = std::make_unique<AssistantController>();
        // Records every notify as a (message, kind) pair in arrival order. Tests compare the whole
        // list or its last entry. The controllers are the connection context, so the connections
        // end when they are destroyed.
        const auto keep = [this](const QString &message, const QString &kind) {
            toasts.append({message, kind});
        };
        QObject::connect(dashboards.get(), &IntelligenceController::notify, dashboards.get(), keep);
        QObject::connect(chat.get(), &AssistantController::notify, chat.get(), keep);
        // The tests show that setSession starts the first load: right after construction the
        // profit call is counted once and loading() is true. Connecting notify before this line
        // means a toast from that first load is not lost.
        dashboards->setSession(&session);
        chat->setSession(&session);
    }
    // Chooses the tab's content map by comparing the C string. Any name other than "profit" or
    // "reorder" falls through to inventory. QList::value and QMap::value return defaults, so a
    // missing card or index gives an empty string instead of crashing.
    QString card(const char *tab, int index) const {
        const QVariantMap content = tab == QByteArrayView("profit") ? dashboards->profit()
                                    : tab == QByteArrayView("reorder") ? dashboards->reorder()
                                                                        : dashboards->inventory();
        return content.value(QStringLiteral("cards"))
            .toList()
            .value(index)
            .toMap()
            .value(QStringLiteral("value"))
            .toString();
    }
    // Lists the message texts in model order. The conversation tests compare this list in one go.
    QStringList contents() const {
        QStringList list;
        for (const ChatMessage &m : chat->messages()->records())
            list << m.content;
        return list;
    }

    // Members are destroyed in reverse order, so `chat` and `dashboards` go before the session
    // they were given, and `service` never outlives its owner.
    tavel::core::Session session;
    FakeIntelligenceService *service = nullptr;
    std::unique_ptr<IntelligenceController> dashboards;
    std::unique_ptr<AssistantController> chat;
    Toasts toasts;
};

const char *kProfit = R"({"data": {"revenue": {"net_revenue": 900, "gross_sales": "1000",
    "returns": 100}, "cogs": 600, "gross_profit": 300, "gross_margin_percent": "23.456",
    "tax": {"gst_collected": 180, "gst_paid": 50, "net_gst_liability": 130},
    "explanation": "Sales were steady.", "confidence": "low"}})";

// A reports summary whose net revenue (800) and margin (37.5) differ from kProfit's. This lets
// each card reveal which of the two sources it is showing.
const char *kSummary = R"({"data": {"net_revenue": 800, "cogs": 500, "gross_profit": 300,
    "gross_margin_pct": 37.5, "gross_sales": 950, "gross_returns": 150, "net_gst_collected": 170,
    "gst_paid_purchases": 40, "net_gst_liability": 130}})";

} // namespace

class TestIntelligence : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths lookups to test locations for the whole run, so anything the code
    // stores does not touch the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // --- the assistant's replies and history as read -----------------------------------------

    void repliesAreSorted_data() {
        // Each row holds the raw reply text, the expected ReplyKind as an int, and the content,
        // upper-cased confidence, newline-joined reasoning and number of alternatives expected in
        // the message. Fields are checked only when the kind is not Failure.
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("confidence");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<int>("alternatives");

        const int answer = int(ReplyKind::Answer);
        const int refusal = int(ReplyKind::Refusal);
        const int failure = int(ReplyKind::Failure);
        // A plain answer. Lower-case "high" comes out as HIGH, and the reasoning list
        // ["one","two"] is joined into "one\ntwo".
        QTest::newRow("answer") << R"({"refused": false, "data": {"answer": "Rs 10",
            "confidence": "high", "reasoning": ["one", "two"]}})"
                                << answer << "Rs 10" << "HIGH" << "one\ntwo" << 0;
        QTest::newRow("refusal") << R"({"refused": true, "data": {"refused": true,
            "message": "Only reading", "alternatives": ["a", "b"]}})"
                                 << refusal << "Only reading" << "" << "" << 2;
        QTest::newRow("refusal without alternatives")
            << R"({"refused": true, "data": {"refused": true, "message": "No"}})" << refusal
            << "No" << "" << "" << 0;
        // The kind follows the data object, not the envelope flag. Data with an answer and no
        // refused flag is an answer even when the envelope says refused. An empty reasoning list
        // is accepted and gives an empty string.
        QTest::newRow("envelope refused, data silent: an answer")
            << R"({"refused": true, "data": {"answer": "A", "confidence": "Medium",
                "reasoning": []}})"
            << answer << "A" << "MEDIUM" << "" << 0;
        // Data that refuses while the envelope does not is neither an answer nor a refusal, so it
        // is sorted as Failure.
        QTest::newRow("data refused, envelope not")
            << R"({"refused": false, "data": {"refused": true, "message": "x"}})" << failure
            << "" << "" << "" << 0;
        QTest::newRow("no data") << R"({"refused": false})" << failure << "" << "" << "" << 0;
        QTest::newRow("data not an object") << R"({"data": "oops"})" << failure << "" << "" << ""
                                            << 0;
        // This row and the next three show that an answer needs a non-null confidence and a
        // reasoning list. If either is missing, null or the wrong type, the whole reply is a
        // Failure.
        QTest::newRow("no confidence") << R"({"data": {"answer": "A", "reasoning": ["r"]}})"
                                       << failure << "" << "" << "" << 0;
        QTest::newRow("null confidence")
            << R"({"data": {"answer": "A", "confidence": null, "reasoning": ["r"]}})" << failure
            << "" << "" << "" << 0;
        QTest::newRow("no reasoning") << R"({"data": {"answer": "A", "confidence": "HIGH"}})"
                                      << failure << "" << "" << "" << 0;
        QTest::newRow("reasoning not a list")
            << R"({"data": {"answer": "A", "confidence": "HIGH", "reasoning": "r"}})" << failure
            << "" << "" << "" << 0;
        // json() turns this page into a string value, which has no data object and so is a
        // Failure.
        QTest::newRow("an HTML page") << "<html><body>Bad Gateway</body></html>" << failure << ""
                                      << "" << "" << 0;
    }

    void repliesAreSorted() {
        QFETCH(QString, envelope);
        QFETCH(int, kind);
        QFETCH(QString, content);
        QFETCH(QString, confidence);
        QFETCH(QString, reasoning);
        QFETCH(int, alternatives);
        ChatMessage m;
        // replyOf fills `m` and returns the kind. The number passed in ends up in the assistant
        // message id, as the row checks below show: "assistant-" followed by it.
        const ReplyKind sorted = replyOf(json(envelope.toUtf8().constData()), 1700000000123, &m);
        QCOMPARE(int(sorted), kind);
        // For a failure only the kind is asserted. Nothing is promised about what `m` holds.
        if (sorted == ReplyKind::Failure)
            return;
        QCOMPARE(m.id, QStringLiteral("assistant-1700000000123"));
        QCOMPARE(m.role, QStringLiteral("assistant"));
        QCOMPARE(m.content, content);
        QCOMPARE(m.confidence, confidence);
        QCOMPARE(m.reasoning, reasoning);
        QCOMPARE(m.alternatives.size(), alternatives);
        QCOMPARE(m.isRefusal, sorted == ReplyKind::Refusal);
    }

    void historyIsReadOldestFirst() {
        // The conversations arrive newest first, and ids come as both a string ("9") and a number
        // (4). Each conversation must become a user message and then an assistant message, with
        // the whole list reversed to oldest first.
        const auto messages = historyOf(json(R"({"success": true, "data": {"conversations": [
            {"id": "9", "question": "Q2", "answer": "A2", "confidence": "medium",
             "reasoning": ["s1", "s2"], "created_at": "2026-12-16T10:00:00Z"},
            {"id": 4, "question": "Q1", "answer": "A1", "confidence": "HIGH",
             "reasoning": [], "created_at": "2026-12-15T09:00:00Z"}]}})"));
        // historyOf returns an empty result when nothing usable came back, and a list of messages
        // otherwise.
        QVERIFY(messages);
        QCOMPARE(messages->size(), 4);
        QStringList ids;
        for (const ChatMessage &m : *messages)
            ids << m.id;
        QCOMPARE(ids, (QStringList{"history-user-4", "history-assistant-4", "history-user-9",
                                   "history-assistant-9"}));
        // The fourth message is the assistant half of conversation 9. Its "medium" confidence is
        // upper-cased and its two reasoning steps are joined with a newline, as for live replies.
        const ChatMessage &last = messages->at(3);
        QCOMPARE(last.role, QStringLiteral("assistant"));
        QCOMPARE(last.content, QStringLiteral("A2"));
        QCOMPARE(last.confidence, QStringLiteral("MEDIUM"));
        QCOMPARE(last.reasoning, QStringLiteral("s1\ns2"));
        QVERIFY(!last.isRefusal);
        QCOMPARE(messages->at(2).content, QStringLiteral("Q2"));
        // The user message takes its timestamp from created_at, read as UTC.
        QCOMPARE(messages->at(2).timestamp, QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC));

        // success false is rejected even when conversations are present. An empty list and a
        // non-JSON body also give an empty result, which the conversation tests below show
        // reported as "nothing found" or as a warning.
        QVERIFY(!historyOf(json(R"({"success": false, "data": {"conversations": [
            {"id": "1", "question": "Q", "answer": "A"}]}})")));
        QVERIFY(!historyOf(json(R"({"success": true, "data": {"conversations": []}})")));
        QVERIFY(!historyOf(json("<html></html>")));
    }

    // The rows pin down each display rule. Days: 3.5 and 7 are error, 14 is warning, 15 has no
    // tone, and null shows "-". Change: one decimal place, a plus sign when positive, and zero has
    // no tone. Risk: HIGH is error, MEDIUM is warning, anything else is success. Confidence: HIGH
    // is success, MEDIUM is warning, anything else is muted, with case mattering ("low").
    void toneRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");

        QTest::newRow("days 7") << "days" << "7" << "7" << "error";
        QTest::newRow("days 14") << "days" << "14" << "14" << "warning";
        QTest::newRow("days 15") << "days" << "15" << "15" << "";
        QTest::newRow("days as text") << "days" << R"("3.5")" << "3.5" << "error";
        QTest::newRow("days null") << "days" << "null" << "-" << "";
        QTest::newRow("change 0") << "change" << "0" << "0.0%" << "";
        QTest::newRow("change -12.34") << "change" << "-12.34" << "-12.3%" << "error";
        QTest::newRow("change 5") << "change" << "5" << "+5.0%" << "success";
        QTest::newRow("risk HIGH") << "risk" << "HIGH" << "HIGH" << "error";
        QTest::newRow("risk MEDIUM") << "risk" << "MEDIUM" << "MEDIUM" << "warning";
        QTest::newRow("risk unknown") << "risk" << "CRITICAL" << "CRITICAL" << "success";
        QTest::newRow("grade HIGH") << "grade" << "HIGH" << "HIGH" << "success";
        QTest::newRow("grade MEDIUM") << "grade" << "MEDIUM" << "MEDIUM" << "warning";
        QTest::newRow("grade lower case") << "grade" << "low" << "low" << "muted";
    }

    void toneRules() {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QString shown;
        QString toned;
        if (rule == u"days") {
            // Wraps the input in brackets because QJsonDocument parses only an object or an array
            // at the top level. This way bare values such as 7, null or "3.5" can be read as JSON
            // values.
            const QJsonValue v =
                QJsonDocument::fromJson("[" + input.toUtf8() + "]").array().at(0);
            shown = daysLeftText(v);
            toned = daysLeftTone(v);
        } else if (rule == u"change") {
            // Both change functions take a double. For example -12.34 becomes "-12.3%" with the
            // error tone, and 5 becomes "+5.0%" with success.
            shown = changeText(input.toDouble());
            toned = changeTone(input.toDouble());
        } else if (rule == u"risk") {
            shown = input;
            toned = riskTone(input);
        } else {
            shown = input;
            toned = confidenceTone(input);
        }
        QCOMPARE(shown, text);
        QCOMPARE(toned, tone);
    }

    // --- the dashboards over a fake service --------------------------------------------------

    void profitTakesTheSummaryOnceItArrives() {
        FakeScreen s;
        // The first profit call is already pending because setSession started the default tab.
        // last() returns that call so the test can decide how it ends.
        auto &profit = s.service->last(QStringLiteral("profit"));
        QVERIFY(s.dashboards->loading());
        // While loading, the profit content map is empty, which the screen shows as its empty
        // text.
        QVERIFY(s.dashboards->profit().isEmpty()); // the empty text shows
        profit.pass(json(kProfit));
        settle();
        QVERIFY(!s.dashboards->loading());
        // Until a summary arrives: the profit answer's own figures.
        QCOMPARE(s.card("profit", 0), QStringLiteral("₹900.00"));
        QCOMPARE(s.card("profit", 3), QStringLiteral("23.5%"));
        const QVariantMap content = s.dashboards->profit();
        QCOMPARE(content.value(QStringLiteral("revenue")).toList().value(1).toMap().value(
                     QStringLiteral("value")),
                 QVariant(QStringLiteral("-₹100.00")));
        // The confidence text keeps the reply's lower case, "low confidence". "low" is not HIGH or
        // MEDIUM, so confidenceTone gives muted.
        QCOMPARE(content.value(QStringLiteral("confidence")).toMap(),
                 (QVariantMap{{QStringLiteral("text"), QStringLiteral("low confidence")},
                              {QStringLiteral("tone"), QStringLiteral("muted")}}));

        // The summary is asked for the same period; its figures win once it arrives.
        QCOMPARE(s.service->calls(QStringLiteral("summary")).size(), 1);
        // The summary call's argument equals the profit call's, so both cover the same period.
        QCOMPARE(s.service->calls(QStringLiteral("summary"))[0].argument,
                 s.service->calls(QStringLiteral("profit"))[0].argument);
        // Once the summary passes, its 800 and 37.5 replace the profit reply's 900 and 23.456 on
        // the cards. The explanation still comes from the profit reply.
        s.service->last(QStringLiteral("summary")).pass(json(kSummary));
        settle();
        QCOMPARE(s.card("profit", 0), QStringLiteral("₹800.00"));
        QCOMPARE(s.card("profit", 3), QStringLiteral("37.5%"));
        // Explanation and grade stay the profit answer's.
        QCOMPARE(s.dashboards->profit().value(QStringLiteral("explanation")).toString(),
                 QStringLiteral("Sales were steady."));

        // A later reload whose summary fails still shows the last summary.
        s.dashboards->refresh();
        // A fresh profit answer with 900 arrives, and then its summary fails. The card stays at
        // 800 from the earlier summary, not the new profit figure, and no toast is raised for the
        // summary.
        s.service->last(QStringLiteral("profit")).pass(json(kProfit));
        settle();
        s.service->last(QStringLiteral("summary")).fail(500);
        settle();
        QCOMPARE(s.card("profit", 0), QStringLiteral("₹800.00"));
        QVERIFY(s.toasts.isEmpty()); // the summary's failures are not told
    }

    void profitWithoutSummaryOrMarginShowsItsOwn() {
        FakeScreen s;
        // This profit reply has only a net revenue and no margin. Its summary fails with status 0
        // (no answer).
        s.service->last(QStringLiteral("profit"))
            .pass(json(R"({"data": {"revenue": {"net_revenue": 5}, "confidence": "HIGH"}})"));
        settle();
        s.service->last(QStringLiteral("summary")).fail(0);
        settle();
        // With no summary, the card shows the reply's own ₹5.00, and a missing margin shows as
        // 0.0%.
        QCOMPARE(s.card("profit", 0), QStringLiteral("₹5.00"));
        QCOMPARE(s.card("profit", 3), QStringLiteral("0.0%"));
    }

    void failuresKeepTheLastAnswer_data() {
        // Each row gives the failing status and the toast expected last. An empty toast means none
        // is raised, which is the case for 404.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");

        QTest::newRow("401") << 401 << "Session expired. Please login again.";
        QTest::newRow("404") << 404 << "";
        QTest::newRow("500") << 500 << "Failed to load intelligence data";
        QTest::newRow("no answer") << 0 << "Failed to load intelligence data";
    }

    void failuresKeepTheLastAnswer() {
        QFETCH(int, status);
        QFETCH(QString, toast);
        FakeScreen s;
        // Switching to the reorder tab starts its load. The reply below has one HIGH-risk item
        // stocking out in 3 days.
        s.dashboards->setTab(QStringLiteral("reorder"));
        s.service->last(QStringLiteral("reorder"))
            .pass(json(R"({"data": {"recommendations": [{"product_id": "1", "sku": "S",
                "name": "Tea", "days_until_stockout": 3, "risk_level": "HIGH"}],
                "summary": {"high_risk_count": 1, "medium_risk_count": 0, "low_risk_count": 2},
                "lead_time_days": 7, "safety_buffer_days": 3, "confidence": "MEDIUM"}})"));
        settle();
        // Card 0 is the high-risk count (1), and its trend text urges ordering.
        QCOMPARE(s.card("reorder", 0), QStringLiteral("1"));
        QCOMPARE(s.dashboards->reorder().value(QStringLiteral("cards")).toList()[0].toMap().value(
                     QStringLiteral("trendValue")),
                 QVariant(QStringLiteral("Order soon!")));
        // The note appends the lead time (7) and safety buffer (3) from the reply to the advisory
        // wording.
        QCOMPARE(s.dashboards->reorder().value(QStringLiteral("note")).toString(),
                 QStringLiteral("These recommendations are advisory only. Review each suggestion "
                                "before placing orders. Lead time: 7 days | Safety buffer: 3 days"));
        // The row's 3 days falls under the days rule's error tone.
        QCOMPARE(s.dashboards->recommendations()->value(0, QStringLiteral("daysTone")),
                 QVariant(QStringLiteral("error")));

        s.dashboards->refresh();
        QVERIFY(s.dashboards->loading());
        // A refresh that fails with any of the statuses ends loading. It keeps the earlier cards
        // and the one recommendation row, and raises only the toast the row expects.
        s.service->last(QStringLiteral("reorder")).fail(status);
        settle();
        QVERIFY(!s.dashboards->loading());
        QCOMPARE(s.card("reorder", 0), QStringLiteral("1"));
        QCOMPARE(s.dashboards->recommendations()->count(), 1);
        QCOMPARE(s.toasts.isEmpty() ? QString() : s.toasts.last().first, toast);
    }

    void onlyTheShownAnalysisLoads() {
        FakeScreen s;
        // Only the default tab, profit, has loaded at construction.
        QCOMPARE(s.service->calls(QStringLiteral("profit")).size(), 1); // the default tab
        s.dashboards->setTab(QStringLiteral("inventory"));
        QCOMPARE(s.service->calls(QStringLiteral("inventory")).size(), 1);
        // The older profit answer arriving late is not taken for the inventory tab.
        s.service->last(QStringLiteral("profit")).pass(json(kProfit));
        // The profit reply passes after the inventory tab is shown. The profit map stays empty
        // below, so an answer for a tab that is no longer shown is not kept.
        s.service->last(QStringLiteral("inventory"))
            .pass(json(R"({"data": {"summary": {"total_products": 3, "fast_moving_count": 1,
                "slow_moving_count": 1, "dead_stock_count": 0},
                "fast_moving": [{"product_id": "1", "name": "Tea", "current_stock": 4,
                                 "velocity_per_day": 2, "days_of_stock_remaining": 2}],
                "slow_moving": [{"product_id": "2", "name": "Dye", "current_stock": 9,
                                 "velocity_per_day": 0.1, "days_of_stock_remaining": null}],
                "dead_stock": [], "confidence": "HIGH"}})"));
        settle();
        QVERIFY(s.dashboards->profit().isEmpty());
        // Card 0 is total_products. An empty dead_stock list makes hasDeadStock false.
        QCOMPARE(s.card("inventory", 0), QStringLiteral("3"));
        QCOMPARE(s.dashboards->inventory().value(QStringLiteral("hasDeadStock")).toBool(), false);
        // The movement rows list the fast items and then the slow ones, each with its status text
        // and tone. The slow item's null days of stock show as "-".
        auto *rows = s.dashboards->movement();
        QCOMPARE(rows->count(), 2);
        QCOMPARE(rows->value(0, QStringLiteral("status")), QVariant(QStringLiteral("FAST MOVING")));
        QCOMPARE(rows->value(0, QStringLiteral("statusTone")), QVariant(QStringLiteral("success")));
        QCOMPARE(rows->value(1, QStringLiteral("status")), QVariant(QStringLiteral("SLOW MOVING")));
        QCOMPARE(rows->value(1, QStringLiteral("daysLeft")), QVariant(QStringLiteral("-")));

        // A change of stock or money reloads the shown analysis, and Refresh does too.
        s.session.mutations()->emitMutation(QStringLiteral("sale"));
        // A "sale" mutation reloads the shown inventory tab, raising its call count from 1 to 2.
        QCOMPARE(s.service->calls(QStringLiteral("inventory")).size(), 2);
        // The chat tab loads nothing, not even on a change.
        s.dashboards->setTab(QStringLiteral("chat"));
        // With the chat tab shown, neither a mutation nor refresh starts any call, and loading
        // stays false.
        s.session.mutations()->emitMutation(QStringLiteral("sale"));
        s.dashboards->refresh();
        QCOMPARE(s.service->calls(QStringLiteral("inventory")).size(), 2);
        QCOMPARE(s.service->calls(QStringLiteral("profit")).size(), 1);
        QVERIFY(!s.dashboards->loading());
    }

    // --- the conversation --------------------------------------------------------------------

    void oneQuestionAtATime() {
        FakeScreen s;
        // A question of only spaces cannot be sent, and asking it makes no call.
        QVERIFY(!s.chat->canSend(QStringLiteral("   ")));
        s.chat->ask(QStringLiteral("   "));
        QVERIFY(s.service->calls(QStringLiteral("ask")).isEmpty());

        // The question is trimmed before it is sent and before it is shown.
        s.chat->ask(QStringLiteral("  Aaj kitni sale hui?  "));
        QCOMPARE(s.service->calls(QStringLiteral("ask"))[0].argument,
                 QStringLiteral("Aaj kitni sale hui?"));
        QVERIFY(s.chat->thinking());
        // The user's message is added at once, with an id that starts with "user-", while the
        // answer is awaited.
        QVERIFY(s.chat->messages()->at(0).id.startsWith(u"user-"));
        // A second question waits for the first; History too, so it cannot replace the waiting
        // question.
        QVERIFY(!s.chat->canSend(QStringLiteral("Profit?")));
        // While thinking, a second question is dropped and History is disabled and ignored. Only
        // one ask call exists and no history call is made.
        s.chat->ask(QStringLiteral("Profit?"));
        QVERIFY(!s.chat->historyEnabled());
        s.chat->loadHistory();
        QCOMPARE(s.service->calls(QStringLiteral("ask")).size(), 1);
        QVERIFY(s.service->calls(QStringLiteral("history")).isEmpty());

        s.service->last(QStringLiteral("ask"))
            .pass(json(R"({"refused": false, "data": {"answer": "Rs 500", "confidence": "high",
                "reasoning": ["bills"]}})"));
        settle();
        QVERIFY(!s.chat->thinking());
        QVERIFY(s.chat->historyEnabled());
        // The conversation holds only the first question and its answer. "Profit?" was never
        // queued.
        QCOMPARE(s.contents(), (QStringList{"Aaj kitni sale hui?", "Rs 500"}));
        // One reasoning step is enough for hasReasoning. Confidence "high" becomes HIGH, whose
        // tone is success.
        QCOMPARE(s.chat->messages()->value(1, QStringLiteral("hasReasoning")), QVariant(true));
        QCOMPARE(s.chat->messages()->value(1, QStringLiteral("confidenceTone")),
                 QVariant(QStringLiteral("success")));
    }

    void failedQuestionsAreNeverSilent_data() {
        QTest::addColumn<int>("status");
        // An empty reply means the call fails with the row's status. Otherwise the call passes
        // with that text, and the status is unused.
        QTest::addColumn<QString>("reply"); // empty: the call fails with `status`
        QTest::addColumn<bool>("bubble");

        // Only 401 avoids the error bubble and raises a session toast instead. Server errors, a
        // dropped call, and replies replyOf sorts as Failure all get the bubble.
        QTest::newRow("401") << 401 << "" << false;
        QTest::newRow("500") << 500 << "" << true;
        QTest::newRow("dropped") << 0 << "" << true;
        QTest::newRow("malformed") << 0 << R"({"refused": false, "data": {"refused": true}})"
                                   << true;
        QTest::newRow("no data") << 0 << R"({"success": true})" << true;
    }

    void failedQuestionsAreNeverSilent() {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(bool, bubble);
        FakeScreen s;
        s.chat->ask(QStringLiteral("Kitna udhaar hai?"));
        // Ends the ask call either by failing it with the status or by passing the malformed
        // reply.
        if (reply.isEmpty())
            s.service->last(QStringLiteral("ask")).fail(status);
        else
            s.service->last(QStringLiteral("ask")).pass(json(reply.toUtf8().constData()));
        settle();
        QVERIFY(!s.chat->thinking());
        QCOMPARE(s.contents().value(0), QStringLiteral("Kitna udhaar hai?")); // the question stays
        // The bubble has an id starting with "error-" and fixed wording. It is marked as a
        // refusal, which the tone checks above suggest styles it, and no toast is raised.
        if (bubble) {
            QCOMPARE(s.chat->messages()->count(), 2);
            const ChatMessage &error = s.chat->messages()->at(1);
            QVERIFY(error.id.startsWith(u"error-"));
            QCOMPARE(error.content, QStringLiteral("Sorry, I encountered an error. Please try again."));
            QVERIFY(error.isRefusal);
            QVERIFY(s.toasts.isEmpty());
        } else {
            // With 401 only the question remains, and a single error-kind toast asks the user to
            // log in again.
            QCOMPARE(s.chat->messages()->count(), 1);
            QCOMPARE(s.toasts, (Toasts{{"Session expired. Please login again.", "error"}}));
        }
    }

    void historyReplacesTheConversation() {
        FakeScreen s;
        // Opening the chat with an empty conversation loads history on its own.
        s.chat->opened(); // empty: the history loads
        QCOMPARE(s.service->calls(QStringLiteral("history")).size(), 1);
        // The argument is the single history call's argument as the fake records it.
        QCOMPARE(s.service->calls(QStringLiteral("history"))[0].argument, QStringLiteral("20,0"));
        // While history loads, the History action is disabled.
        QVERIFY(s.chat->historyLoading());
        QVERIFY(!s.chat->historyEnabled());
        s.service->last(QStringLiteral("history"))
            .pass(json(R"({"success": true, "data": {"conversations": []}})"));
        settle();
        // An empty history gives an info toast. takeLast removes it so the later comparison starts
        // from an empty list.
        QCOMPARE(s.toasts.takeLast(), (std::pair<QString, QString>{"Koi purani chat nahi mili", "info"}));

        s.chat->ask(QStringLiteral("Profit?"));
        s.service->last(QStringLiteral("ask"))
            .pass(json(R"({"refused": true, "data": {"refused": true, "message": "Hmm"}})"));
        settle();
        QCOMPARE(s.chat->messages()->count(), 2);
        // Opening a chat that already has messages loads no history.
        s.chat->opened(); // not empty: no history call
        QCOMPARE(s.service->calls(QStringLiteral("history")).size(), 1);

        // Failures only warn; the conversation stays.
        s.chat->loadHistory();
        // Three history loads each keep the conversation. From the toast order below: 503 gives
        // the first warning, 404 the second, and success false gives the same info toast as an
        // empty history.
        s.service->last(QStringLiteral("history")).fail(503);
        settle();
        s.chat->loadHistory();
        s.service->last(QStringLiteral("history")).fail(404);
        settle();
        s.chat->loadHistory();
        s.service->last(QStringLiteral("history"))
            .pass(json(R"({"success": false, "data": {"conversations": [{"id": "1"}]}})"));
        settle();
        QCOMPARE(s.contents(), (QStringList{"Profit?", "Hmm"}));
        QCOMPARE(s.toasts,
                 (Toasts{{"Chat history abhi available nahi — conversations save nahi honge",
                          "warning"},
                         {"Chat history load nahi ho saki", "warning"},
                         {"Koi purani chat nahi mili", "info"}}));

        // Pressing History replaces the conversation with the stored exchanges.
        s.chat->loadHistory();
        s.service->last(QStringLiteral("history"))
            .pass(json(R"({"success": true, "data": {"conversations": [
                {"id": "2", "question": "Q2", "answer": "A2", "confidence": "HIGH",
                 "reasoning": ["r"], "created_at": "2026-12-16T10:00:00Z"},
                {"id": "1", "question": "Q1", "answer": "A1", "confidence": "LOW",
                 "reasoning": [], "created_at": "2026-12-15T10:00:00Z"}]}})"));
        settle();
        // A successful load replaces "Profit?"/"Hmm" with the stored exchanges, oldest first.
        QCOMPARE(s.contents(), (QStringList{"Q1", "A1", "Q2", "A2"}));
        // The success toast counts conversations (2), not messages (4).
        QCOMPARE(s.toasts.last(),
                 (std::pair<QString, QString>{"2 purani baatein load ho gayi", "success"}));

        // clear() empties the message model.
        s.chat->clear();
        QCOMPARE(s.chat->messages()->count(), 0);
    }

    void aQuestionAskedWhileHistoryLoadsStays() {
        FakeScreen s;
        // opened() starts a history load, and asking while it loads is still allowed. Only a
        // pending question blocks History, not the other way round.
        s.chat->opened();
        s.chat->ask(QStringLiteral("Dead stock?")); // a suggestion picked before the history came
        // The history arrives while the question is still pending.
        s.service->last(QStringLiteral("history"))
            .pass(json(R"({"success": true, "data": {"conversations": [
                {"id": "1", "question": "Q1", "answer": "A1", "confidence": "LOW",
                 "reasoning": []}]}})"));
        settle();
        s.service->last(QStringLiteral("ask"))
            .pass(json(R"({"data": {"answer": "Rs 200", "confidence": "MEDIUM",
                "reasoning": ["x"]}})"));
        settle();
        // The stored exchange is placed ahead of the waiting question. The question and its later
        // answer are kept instead of being replaced.
        QCOMPARE(s.contents(), (QStringList{"Q1", "A1", "Dead stock?", "Rs 200"}));
    }

    // --- against the demo shop ---------------------------------------------------------------

    void theDemoShopsDashboardsAndAnswersAgree() {
        // Runs against the local back end signed in as the demo shop owner. waitFor blocks on the
        // sign-in coroutine, and the test fails if it does not succeed.
        tavel::testing::LocalBackEnd backEnd(true);
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(
            &session.api(), QString::fromUtf8(devserver::demo::kShopOwner.email),
            QString::fromUtf8(devserver::demo::kShopOwner.password))));

        // Setting the session starts the profit load. QTRY polls for up to 20 seconds until
        // content appears.
        IntelligenceController dashboards;
        dashboards.setSession(&session);
        QTRY_VERIFY_WITH_TIMEOUT(!dashboards.profit().isEmpty(), 20000);
        // The dashboard's profit figures are the reports summary's for the same days.
        const auto range = tavel::ui::format::defaultDateRange();
        // The lambda has no captures and takes from and to by value, so they live in the coroutine
        // frame across the co_await.
        const auto fetchSummary = [](IntelligenceService *service, QString from,
                                     QString to) -> QCoro::Task<QJsonObject> {
            co_return (co_await service->reportsSummary(from, to)).toObject();
        };
        // Fetches the same default range the dashboard uses and keeps the summary's data object.
        const QJsonObject summary = QCoro::waitFor(
            fetchSummary(IntelligenceService::of(&session), range.from, range.to))
                                        .value(u"data")
                                        .toObject();
        const auto profitCard = [&](int i) {
            return dashboards.profit().value(QStringLiteral("cards")).toList()[i].toMap().value(
                QStringLiteral("value")).toString();
        };
        // Net revenue (card 0) and gross profit (card 2) must match the summary formatted by
        // groupedMoney. This is the rule that the summary wins, seen against real data.
        QCOMPARE(profitCard(0), tavel::ui::format::groupedMoney(summary.value(u"net_revenue").toDouble()));
        QCOMPARE(profitCard(2), tavel::ui::format::groupedMoney(summary.value(u"gross_profit").toDouble()));
        // The default range is expected to yield 31 daily points.
        QVERIFY(dashboards.profit().value(QStringLiteral("daily")).toList().size() == 31);
        // Visits each analysis tab and waits until its load finishes before checking that the
        // contents are filled.
        for (const char *tab : {"inventory", "reorder", "demand"}) {
            dashboards.setTab(QString::fromLatin1(tab));
            QTRY_VERIFY_WITH_TIMEOUT(!dashboards.loading(), 20000);
        }
        QVERIFY(!dashboards.inventory().isEmpty());
        QVERIFY(!dashboards.reorder().isEmpty());
        QVERIFY(dashboards.demand().value(QStringLiteral("heading")).toString().startsWith(
            u"Demand is "));

        AssistantController chat;
        chat.setSession(&session);
        chat.ask(QStringLiteral("Mera dead stock kitne ka pada hai?"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.thinking(), 20000);
        QCOMPARE(chat.messages()->count(), 2);
        const ChatMessage &reply = chat.messages()->at(1);
        QVERIFY2(!reply.isRefusal, qPrintable(reply.content));
        // Reads the fourth inventory card's value and expects the assistant's reply to quote it. A
        // "0" expects the no-dead-stock phrase instead of a product count.
        const QString dead =
            dashboards.inventory().value(QStringLiteral("cards")).toList()[3].toMap().value(
                QStringLiteral("value")).toString();
        QVERIFY2(reply.content.contains(dead == u"0" ? QStringLiteral("koi dead stock nahi")
                                                     : dead + QStringLiteral(" products")),
                 qPrintable(reply.content));
        // A request to delete is refused, and the refusal offers alternatives. Index 3 is the
        // reply to this second question.
        chat.ask(QStringLiteral("Delete my dead stock"));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.thinking(), 20000);
        QVERIFY(chat.messages()->at(3).isRefusal);
        QVERIFY(!chat.messages()->at(3).alternatives.isEmpty());
    }
};

// Creates the application and runs each private slot in order, once for each row its _data
// function adds.
QTEST_MAIN(TestIntelligence)
#include "tst_intelligence.moc"
