/*
 * Tests the payments feature at four levels. First come the plain records: payment modes,
 * PaymentForm turning dialog entries into a PaymentRequest, reading receivable, payable and
 * customer rows, and the key order of the aging summary. Next are PaymentsApi and
 * PaymentsController against a LocalBackEnd, whose answers for a path can be replaced by faults,
 * and then a PaymentsController over a FakePaymentsService that lets a test choose when a payment
 * is answered. Last is the QML PaymentsScreen. initTestCase starts one back end for the whole run
 * with an owner, a clerk and one credit sale; answer() overrides its routes and cleanup() clears
 * those overrides after each test function. Screen and FakeScreen pair a Session with a controller
 * and keep every notify toast, which is what most checks read.
 */
#include "AppModules.h"

#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "core/SignedInUser.h"
#include "host/QmlConfinement.h"
#include "selling/OutstandingModel.h"
#include "selling/PaymentForm.h"
#include "selling/PaymentsApi.h"
#include "selling/PaymentsController.h"
#include "selling/records/CustomerRecord.h"
#include "selling/records/OutstandingRows.h"
#include "selling/records/PaymentRequest.h"

#include "../support/LocalBackEnd.h"
#include "../support/Steps.h"
#include "FakeServices.h"
#include "devserver/Db.h"
#include "devserver/routes/Customers.h"
#include "devserver/routes/PartyLedger.h"
#include "devserver/routes/Sales.h"
#include "devserver/routes/Stock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace tavel::selling;
using tavel::core::ApiError;
using tavel::core::Session;
using tavel::testing::findItem;
using tavel::testing::signIn;

namespace {

// Filled only while collectQmlWarnings is installed as the message handler; the view test clears
// it before installing and checks it after restoring the earlier handler.
QStringList g_qmlWarnings;
// The handler that was in place before collectQmlWarnings; every message, kept or not, is passed
// on to it so normal test output still appears.
QtMessageHandler g_previousHandler = nullptr;

/// Keeps the warnings that QML files raise, so a view test can fail on them.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Debug and info messages are ignored. Any other message counts when its text names a .qml
    // file or its category starts with "qt.qml". A null category is read as empty text, which
    // simply doesn't match.
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (message.contains(u".qml") ||
         QByteArray(context.category ? context.category : "").startsWith("qt.qml")))
        g_qmlWarnings << message;
    // Forwarding keeps the usual printing of the message; collecting is only an extra copy.
    g_previousHandler(type, context, message);
}

// Clicks the middle of the item, mapped from item to scene coordinates. For example, a 100×40 item
// whose top left sits at scene (200,300) is clicked at (250,320).
void clickItem(QQuickWindow *window, QQuickItem *item) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Both users created in initTestCase share the one password below, which signInAs always sends.
constexpr char ownerEmail[] = "owner@payments.test";
constexpr char clerkEmail[] = "clerk@payments.test";
constexpr char password[] = "Payments@Pass1";

// Awaits the task and turns an ApiError into a value: the error when one is thrown, nullopt when
// the task completes. The task's own result is discarded, and exceptions of other types pass
// through.
template <typename T> QCoro::Task<std::optional<ApiError>> apiFailure(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const ApiError &error) {
        co_return error;
    }
    co_return std::nullopt;
}

// A text that does not parse gives a null document, and object() of that is an empty object, so a
// broken fixture reads as {} rather than failing here.
QJsonObject objectOf(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

/// Receivables as a back end might send them: amounts as numbers and as texts, one row without
/// a customer, one already paid.
constexpr char receivablesBody[] = R"({"success":true,"data":[
  {"sale_id":"s-1","sale_number":"INV-0001","customer_name":"Asha Patil","sale_date":"2026-03-01",
   "total_amount":"2000","amount_paid":"749.5","balance_due":"1250.5","age_days":4,
   "payment_status":"partial"},
  {"sale_id":"s-2","sale_number":"INV-0002","sale_date":"2026-01-20","total_amount":500,
   "amount_paid":0,"balance_due":500,"age_days":44,"payment_status":"unpaid"},
  {"sale_id":"s-3","sale_number":"INV-0003","customer_name":"Ravi Kumar","sale_date":"2026-03-02",
   "total_amount":300,"amount_paid":300,"balance_due":0,"age_days":3,"payment_status":"paid"}],
 "aging":{"0-30":1250.5,"31-60":500,"61-90":0,"90+":0}})";

// Payables use different field names (purchase_id, supplier_name, paid_amount) and five aging
// buckets. Balances 6000 + 899.99 give the ₹6899.99 total the payables tab is expected to show;
// the second row has no supplier.
constexpr char payablesBody[] = R"({"success":true,"data":[
  {"purchase_id":"p-1","purchase_number":"PUR-0001","supplier_name":"Deccan Traders",
   "purchase_date":"2026-02-10","total_amount":10000,"paid_amount":"4000","balance_due":"6000",
   "age_days":23,"payment_status":"partial"},
  {"purchase_id":"p-2","purchase_number":"PUR-0002","purchase_date":"2025-11-02",
   "total_amount":"899.99","paid_amount":0,"balance_due":"899.99","age_days":123,
   "payment_status":"unpaid"}],
 "aging":{"0-30":6000,"31-60":0,"61-90":0,"91-120":0,"120+":899.99}})";

/// One payments screen talking to a back end, with the toasts it asked for.
struct Screen {
    // The Session gets an in-memory secret store and the given base URL. The notify connection
    // uses the controller as its context, so it ends when the controller is deleted, which the
    // mid-request deletion test relies on.
    explicit Screen(const QString &baseUrl)
        : session(std::make_unique<tavel::core::MemorySecretStore>(), baseUrl, true)
        , controller(std::make_unique<PaymentsController>()) {
        controller->setSession(&session);
        QObject::connect(controller.get(), &PaymentsController::notify, controller.get(),
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    // Blocks in a nested event loop until signIn finishes and returns its result. Failure here
    // means the user or password did not match a user created in initTestCase.
    bool signInAs(const char *email) {
        return QCoro::waitFor(
            signIn(&session.api(), QString::fromLatin1(email), QString::fromLatin1(password)));
    }

    /// Loads the current tab and waits for it.
    bool loaded() {
        // If load finishes without waiting, loading() is already false and qWaitFor returns at
        // once. Otherwise it waits up to QTest's default five seconds and returns false on
        // timeout.
        controller->load();
        return QTest::qWaitFor([this] { return !controller->loading(); });
    }

    // Only the message text is returned, not its kind; an empty QString means no toast was raised.
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().first; }

    // Declared before controller so it is destroyed after it, because the controller keeps a
    // pointer to this session.
    Session session;
    std::unique_ptr<PaymentsController> controller;
    // Each entry is a message and its kind ("success" or "error" in these tests), in the order
    // notify was emitted.
    QList<std::pair<QString, QString>> toasts;
};

/// A payments screen on a session whose back end is a fake, signed in as the owner, with the
/// toasts it asked for.
struct FakeScreen {
    FakeScreen() {
        // The fake starts with the parsed rows of receivablesBody, so the receivables tab shows
        // the same three rows as the back-end fixtures.
        auto fake = std::make_unique<tavel::testing::FakePaymentsService>();
        fake->receivableRows = *readReceivables(receivablesBody);
        // A non-owning pointer kept before ownership passes to the session; it stays valid as long
        // as the session lives.
        backEnd = fake.get();
        session.addService(std::move(fake));
        // The current user is written straight into the store with role "owner" instead of signing
        // in, so nothing here goes through a login request.
        tavel::core::SignedInUser owner;
        owner.id = QStringLiteral("1");
        owner.role = QStringLiteral("owner");
        session.store()->setCurrentUser(owner);
        controller->setSession(&session);
        // No context object is passed, so the lambda lives as long as the controller's connection
        // does.
        QObject::connect(controller.get(), &PaymentsController::notify,
                         [this](const QString &message, const QString &kind) {
                             toasts.append({message, kind});
                         });
    }

    // Built before backEnd and controller by declaration order; the base URL points at a local
    // port these tests never serve, so answers come from the fake service added in the
    // constructor.
    Session session{std::make_unique<tavel::core::MemorySecretStore>(),
                    QStringLiteral("http://localhost:9"), true};
    // Lets tests read what was sent (payments, receivableLoads) and decide answers through
    // paymentAnswers.
    tavel::testing::FakePaymentsService *backEnd = nullptr;
    // Declared after session, so it is destroyed first and never outlives the session it points
    // to.
    std::unique_ptr<PaymentsController> controller = std::make_unique<PaymentsController>();
    QList<std::pair<QString, QString>> toasts;
};

} // namespace

// Test functions run in declaration order and share one back end, so the credit sale's balance
// after aPartPaymentLowersTheReceivable is what later back-end tests see.
class TestPayments : public QObject {
    Q_OBJECT

    std::unique_ptr<tavel::testing::LocalBackEnd> m_backEnd;
    /// A sale of ₹1050.00 on credit, nothing paid yet.
    std::int64_t m_creditSale = 0;

    /// Makes the back end answer GET `path` with `body` (status 200) until the faults are cleared.
    void answer(const char *path, const char *body, int status = 200, const char *method = "GET") {
        devserver::Fault fault;
        fault.path = path;
        fault.mode = devserver::FaultMode::Status;
        fault.status = status;
        fault.body = body;
        fault.method = method;
        // The method argument lets POST routes be answered too, as the payment tests do for
        // "/api/v1/payments" with status 201 or 400.
        m_backEnd->server().faults().set(fault);
    }

    // Both tabs are answered from the fixture bodies, so row counts and amounts are known in
    // advance. A failed sign-in ends the whole run through qFatal rather than failing one test.
    std::unique_ptr<Screen> screenWithFixtures(const char *email = ownerEmail) {
        answer("/api/v1/payments/receivables", receivablesBody);
        answer("/api/v1/payments/payables", payablesBody);
        auto screen = std::make_unique<Screen>(m_backEnd->baseUrl());
        if (!screen->signInAs(email))
            qFatal("signing in failed");
        return screen;
    }

private slots:
    // Test mode makes QStandardPaths use separate test locations, so the run never writes into the
    // user's own data folders.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_backEnd = std::make_unique<tavel::testing::LocalBackEnd>();
        const auto tenant = m_backEnd->server().createTenant("Payments Shop");
        const auto owner = m_backEnd->server().createUser(tenant, ownerEmail, password, "owner");
        // A clerk who may see the payments but not record them.
        m_backEnd->server().createUser(tenant, clerkEmail, password, "staff",
                                       std::vector<std::string>{"reports:view", "sales:view"});

        // A product at 500 with 5% GST and an opening stock of 50, enough for the two units sold
        // below.
        devserver::Db &db = m_backEnd->server().db();
        devserver::stock::NewProduct rice;
        rice.sku = "RICE-5";
        rice.name = "Basmati Rice 5 kg";
        rice.gstRate = 5;
        rice.sellingPrice = 500;
        rice.openingStock = 50;
        const auto product = devserver::stock::createProduct(db, tenant, rice);
        devserver::customers::NewCustomer meera;
        meera.name = "Meera Joshi";
        meera.phone = "9822012345";
        devserver::sales::NewSale sale;
        sale.customer.id = devserver::customers::createCustomer(db, tenant, meera);
        // Two units at 500 make 1000, and 5% on top gives the ₹1050.00 due that
        // aPartPaymentLowersTheReceivable reads from the row.
        sale.items = {{product, 2, 500.0}};
        // Not paid in full, so the whole amount stays outstanding and the sale appears as a
        // receivable the owner may pay.
        sale.paidInFull = false;
        m_creditSale = devserver::sales::recordSale(db, tenant, owner, sale, "credit-sale-1");
    }

    /// The row of the credit sale on the receivables tab, or -1.
    int creditSaleRow(const PaymentsController &controller) const {
        // Always searches the receivables model, whatever tab is current, and matches the sale id
        // written as decimal text.
        const OutstandingModel *rows = controller.receivableRows();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->at(row).id == QString::number(m_creditSale))
                return row;
        return -1;
    }

    // Runs after each test function, so an answer() set in one test never leaks into the next.
    void cleanup() { m_backEnd->clearFaults(); }

    // Releases the back end once every test has run.
    void cleanupTestCase() { m_backEnd.reset(); }

    // --- records ---------------------------------------------------------------------------

    void paymentModesAreSixInOrderWithCashFirst() {
        QStringList values;
        QStringList labels;
        for (const PaymentMode &mode : paymentModes()) {
            values << mode.value;
            labels << mode.label;
        }
        // Compared as whole lists, so both the set of modes and their order are fixed, with each
        // label at the same index as its value.
        QCOMPARE(values, QStringList({"cash", "upi", "card", "bank_transfer", "cheque", "other"}));
        QCOMPARE(labels, QStringList({"Cash", "UPI", "Card", "Bank Transfer", "Cheque", "Other"}));
        QCOMPARE(defaultPaymentMode(), QStringLiteral("cash"));
        // A default-built form starts on the same mode that defaultPaymentMode reports.
        QCOMPARE(PaymentForm().paymentMode, QStringLiteral("cash"));
    }

    void paymentRequest_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("notes");
        // The time passed to requestFor, so the payment date does not depend on when the test
        // runs.
        QTest::addColumn<QDateTime>("now");
        // The body sent; empty when the amount is refused.
        QTest::addColumn<QByteArray>("body");

        // Noon UTC is 17:30 in India, the same calendar day in both zones, so the rows using it
        // test everything except the date.
        const QDateTime noonUtc(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc());
        const QTimeZone india("Asia/Kolkata");
        // An empty reference or note leaves its key out entirely rather than sending "". The
        // amount text "1250.50" is sent as the number 1250.5.
        QTest::newRow("empty reference and notes are left out")
            << "1250.50"
            << "cash"
            << ""
            << "" << noonUtc
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":1250.5,
                "payment_mode":"cash","payment_date":"2026-03-05"})");
        // The amount " 99 " is trimmed to 99, and a reference or note made only of spaces or a tab
        // counts as empty.
        QTest::newRow("blank reference and notes are left out")
            << " 99 "
            << "upi"
            << "   "
            << "\t" << noonUtc
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":99,
                "payment_mode":"upi","payment_date":"2026-03-05"})");
        QTest::newRow("cheque with reference and notes")
            << "500"
            << "cheque"
            << "CHQ-004512"
            << "Part payment" << noonUtc
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":500,
                "payment_mode":"cheque","reference_number":"CHQ-004512","notes":"Part payment",
                "payment_date":"2026-03-05"})");
        // The smallest positive amount with two decimals, 0.01, is accepted and sent unchanged.
        QTest::newRow("bank transfer")
            << "0.01"
            << "bank_transfer"
            << "UTR123"
            << "" << noonUtc
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":0.01,
                "payment_mode":"bank_transfer","reference_number":"UTR123",
                "payment_date":"2026-03-05"})");
        // A mode outside paymentModes() is not refused; the request carries "cash" instead.
        QTest::newRow("an unknown mode is sent as cash")
            << "10"
            << "barter"
            << ""
            << "" << noonUtc
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":10,
                "payment_mode":"cash","payment_date":"2026-03-05"})");
        // India is UTC+5:30, so 02:00 there is 20:30 UTC the evening before, and payment_date is
        // that UTC day.
        QTest::newRow("02:00 in India is the previous day in UTC")
            << "10"
            << "card"
            << ""
            << "" << QDateTime(QDate(2026, 3, 5), QTime(2, 0), india)
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":10,
                "payment_mode":"card","payment_date":"2026-03-04"})");
        // 06:00 in India is 00:30 UTC, just past midnight, so the date is unchanged.
        QTest::newRow("06:00 in India is the same day")
            << "10"
            << "other"
            << ""
            << "" << QDateTime(QDate(2026, 3, 5), QTime(6, 0), india)
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":10,
                "payment_mode":"other","payment_date":"2026-03-05"})");
        // 05:29 in India is 23:59 UTC the day before, one minute short of the same day, so the UTC
        // date also falls in the previous year.
        QTest::newRow("new year's morning in India is still last year")
            << "10"
            << "cash"
            << ""
            << "" << QDateTime(QDate(2026, 1, 1), QTime(5, 29), india)
            << QByteArray(R"({"reference_type":"sale","reference_id":"s-1","amount":10,
                "payment_mode":"cash","payment_date":"2025-12-31"})");
        // Each of these texts makes requestFor return nothing: empty, blank, zero written two
        // ways, negative, trailing letters, and a thousands separator. The empty body column marks
        // the row as refused.
        for (const char *refused : {"", "   ", "0", "0.00", "-5", "abc", "12abc", "1,250"})
            QTest::addRow("amount \"%s\" is refused", refused) << refused << "cash"
                                                               << ""
                                                               << "" << noonUtc << QByteArray();
    }

    void paymentRequest() {
        QFETCH(QString, amount);
        QFETCH(QString, mode);
        QFETCH(QString, reference);
        QFETCH(QString, notes);
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, body);

        // Every row pays the same sale target, so reference_type and reference_id are the same in
        // all expected bodies.
        const PaymentTarget target{QStringLiteral("s-1"), QStringLiteral("Asha"), 1250.5,
                                   QStringLiteral("sale")};
        const PaymentForm form{amount, mode, reference, notes};
        const std::optional<PaymentRequest> request = form.requestFor(target, now);
        // An empty expected body means the amount must be refused, so no request may be built.
        if (body.isEmpty()) {
            QVERIFY(!request);
            return;
        }
        QVERIFY(request);
        // Comparing parsed objects ignores key order and the whitespace inside the expected text.
        QCOMPARE(request->toJson(), QJsonDocument::fromJson(body).object());
    }

    void rowsAreReadFromEitherAmountForm() {
        // Shows the lenient reading: the numeric id 17 becomes the text "17", and text amounts are
        // parsed. A null amount_paid and the unparsable "x" both read as 0, age_days is taken from
        // the text "12", a missing customer_name is nullopt, and sale_date is kept verbatim with
        // its time.
        const ReceivableRow sale = ReceivableRow::fromJson(objectOf(
            R"({"sale_id":17,"sale_number":"INV-9","sale_date":"2026-03-01T10:00:00Z",
                "total_amount":"100.5","amount_paid":null,"balance_due":"x","age_days":"12",
                "payment_status":"unpaid"})"));
        QCOMPARE(sale.saleId, QStringLiteral("17"));
        QCOMPARE(sale.customerName, std::nullopt);
        QCOMPARE(sale.saleDate, QStringLiteral("2026-03-01T10:00:00Z"));
        QCOMPARE(sale.totalAmount, 100.5);
        QCOMPARE(sale.amountPaid, 0.0);
        QCOMPARE(sale.balanceDue, 0.0);
        QCOMPARE(sale.ageDays, 12);

        // A payable's paid amount is `paid_amount`; `amount_paid` is not read there.
        const PayableRow purchase = PayableRow::fromJson(objectOf(
            R"({"purchase_id":"p-1","amount_paid":5,"paid_amount":"40","balance_due":60})"));
        QCOMPARE(purchase.paidAmount, 40.0);
        QCOMPARE(purchase.balanceDue, 60.0);
        // A payable without age_days has no age at all, unlike a zero amount.
        QCOMPARE(purchase.ageDays, std::nullopt);

        // The id must be written in full. Default 'g' formatting with six significant digits would
        // turn 3000000 into "3e+06".
        QCOMPARE(PayableRow::fromJson(objectOf(R"({"purchase_id":3000000})")).purchaseId,
                 QStringLiteral("3000000"));

        // An empty phone and a null gstin both become nullopt, and age is parsed from the text
        // "34".
        const CustomerRecord customer = CustomerRecord::fromJson(
            objectOf(R"({"id":7,"name":"Asha","phone":"","age":"34","gstin":null})"));
        QCOMPARE(customer.id, QStringLiteral("7"));
        QCOMPARE(customer.phone, std::nullopt);
        QCOMPARE(customer.age, 34);
        QCOMPARE(customer.gstin, std::nullopt);
    }

    void agingKeepsTheOrderOfTheText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("keys");
        // QJsonObject keeps its keys sorted, so the written order of the buckets can only be
        // recovered from the raw text.
        QTest::newRow("order as written, not sorted")
            << QByteArray(
                   R"({"data":[],"aging":{"0-30":1,"31-60":2,"61-90":3,"91-120":4,"120+":5}})")
            << QStringList{"0-30", "31-60", "61-90", "91-120", "120+"};
        QTest::newRow("after nested members and look-alike texts")
            << QByteArray("{\"data\":[{\"aging\":{\"z\":1},\"note\":\"\\\"aging\\\": {\"}],"
                          "\"meta\":{\"aging\":{\"y\":1}},"
                          "\"aging\" : { \"b\\u0020c\" : 1 , \"a\":[1,{\"x\":2}] }}")
            << QStringList{"b c", "a"};
        // When "aging" appears twice at the top level, the keys of the last one are used.
        QTest::newRow("a repeated member: the last one")
            << QByteArray(R"({"aging":{"old":1},"aging":{"new":2,"newer":3}})")
            << QStringList{"new", "newer"};
        // A summary that is not an object, or a body that is not JSON, gives no keys instead of an
        // error.
        QTest::newRow("aging is not an object")
            << QByteArray(R"({"aging":[1,2],"x":{"a":1}})") << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>aging</html>") << QStringList{};
        // The JSON reader skips a UTF-8 byte order mark before the body; so must the key scan.
        QTest::newRow("a byte order mark before the body")
            << QByteArray("\xEF\xBB\xBF{\"aging\":{\"b\":1,\"a\":2}}") << QStringList{"b", "a"};
    }

    void agingKeepsTheOrderOfTheText() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, keys);
        // The same scan the controller uses to order aging tiles, here checked on its own.
        QCOMPARE(memberKeyOrder(body, QStringLiteral("aging")), keys);
    }

    // --- customer operations ------------------------------------------------------------

    void customerListNeverFails_data() {
        // Held as an int so the column takes a plain type; it is turned back into FaultMode when
        // the fault is set.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        // Rows that only need a status code use Status mode; the others use Malformed or
        // DropBefore, where the status is not used.
        const int status = int(devserver::FaultMode::Status);
        QTest::newRow("in the order received")
            << status << 200 << QByteArray(R"({"success":true,"data":[{"id":"c-2","name":"Zoya"},
                                                      {"id":"c-1","name":"Amit"}]})")
            << QStringList{"Zoya", "Amit"};
        // Each failure row expects an empty list, so listCustomers never throws, whatever the
        // server does.
        QTest::newRow("not found") << status << 404 << QByteArray() << QStringList{};
        QTest::newRow("no data") << status << 200 << QByteArray(R"({"success":true})")
                                 << QStringList{};
        QTest::newRow("server error") << status << 500 << QByteArray() << QStringList{};
        QTest::newRow("forbidden") << status << 403 << QByteArray() << QStringList{};
        QTest::newRow("not JSON") << int(devserver::FaultMode::Malformed) << 200 << QByteArray()
                                  << QStringList{};
        // The connection is closed before any answer, so there is no status to give and 0 fills
        // the column.
        QTest::newRow("connection dropped")
            << int(devserver::FaultMode::DropBefore) << 0 << QByteArray() << QStringList{};
    }

    void customerListNeverFails() {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        // The fault replaces the customers route for this row only; cleanup clears it before the
        // next row.
        m_backEnd->setFault("/api/v1/customers", devserver::FaultMode(mode), status,
                            body.toStdString());
        Screen screen(m_backEnd->baseUrl());
        const QList<CustomerRecord> customers =
            QCoro::waitFor(PaymentsApi(screen.session.api()).listCustomers());
        QStringList read;
        for (const CustomerRecord &customer : customers)
            read << customer.name;
        QCOMPARE(read, names);
    }

    void customerByIdIsNothingWhenNotFound() {
        Screen screen(m_backEnd->baseUrl());
        const PaymentsApi api(screen.session.api());

        // A known customer is read with its name and gstin from the answer's data object.
        answer("/api/v1/customers/c-1", R"({"success":true,"data":{"id":"c-1","name":"Asha",
               "phone":"9876543210","gstin":"27ABCDE1234F1Z5"}})");
        const std::optional<CustomerRecord> found = QCoro::waitFor(api.customer("c-1"));
        QVERIFY(found);
        QCOMPARE(found->name, QStringLiteral("Asha"));
        QCOMPARE(found->gstin, QStringLiteral("27ABCDE1234F1Z5"));

        answer("/api/v1/customers/c-404", "", 404);
        // A 404 means the customer does not exist, and customer() returns nullopt instead of
        // throwing.
        QCOMPARE(QCoro::waitFor(api.customer("c-404")), std::nullopt);

        // Other failures are the caller's to handle.
        answer("/api/v1/customers/c-500", R"({"message":"Database unavailable"})", 500);
        // A 500 is not absorbed: it comes back as an ApiError carrying the status and the message
        // from the answer body, which apiFailure catches for checking.
        const std::optional<ApiError> failure = QCoro::waitFor(apiFailure(api.customer("c-500")));
        QVERIFY(failure);
        QCOMPARE(failure->status(), 500);
        QCOMPARE(failure->message(), QStringLiteral("Database unavailable"));
    }

    // --- the screen ----------------------------------------------------------------------

    void openingTheDialogFillsTheWholeBalance_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("kind");
        // The balance arrives as the text "1250.5" and is shown with two decimals. A row without a
        // party name falls back to "Customer" or "Supplier", and the target's kind is "sale" or
        // "purchase" depending on the tab.
        QTest::newRow("balance sent as the text 1250.5")
            << "receivables" << 0 << "Record Payment — Asha Patil"
            << "₹1250.50"
            << "1250.50"
            << "sale";
        QTest::newRow("receivable without a customer")
            << "receivables" << 1 << "Record Payment — Customer"
            << "₹500.00"
            << "500.00"
            << "sale";
        QTest::newRow("payable") << "payables" << 0 << "Record Payment — Deccan Traders"
                                 << "₹6000.00"
                                 << "6000.00"
                                 << "purchase";
        QTest::newRow("payable without a supplier")
            << "payables" << 1 << "Record Payment — Supplier"
            << "₹899.99"
            << "899.99"
            << "purchase";
    }

    void openingTheDialogFillsTheWholeBalance() {
        QFETCH(QString, tab);
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(QString, kind);
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        controller.setTab(tab);
        // QTRY_VERIFY keeps processing events until the tab's load has finished, or fails after
        // its default timeout.
        QTRY_VERIFY(!controller.loading());

        // Whatever an earlier dialog left behind is reset on opening.
        controller.openPayment(row);
        // Every field is changed and the dialog closed, so the second opening proves each field is
        // reset, not just left as it was.
        controller.setAmountText(QStringLiteral("1"));
        controller.setPaymentMode(QStringLiteral("cheque"));
        controller.setReferenceNumber(QStringLiteral("CHQ-1"));
        controller.setNotes(QStringLiteral("left over"));
        controller.closePayment();
        QVERIFY(!controller.dialogOpen());

        controller.openPayment(row);
        QVERIFY(controller.dialogOpen());
        QCOMPARE(controller.dialogTitle(), title);
        // The balance is shown with the ₹ sign and two decimals, and the amount is prefilled with
        // the same whole balance without the sign.
        QCOMPARE(controller.balanceDue(), balance);
        QCOMPARE(controller.amountText(), amount);
        QCOMPARE(controller.paymentMode(), QStringLiteral("cash"));
        QCOMPARE(controller.referenceNumber(), QString());
        QCOMPARE(controller.notes(), QString());
        // The target's kind is what the request later sends as reference_type.
        QCOMPARE(controller.target().kind, kind);
    }

    void agingTiles_data() {
        QTest::addColumn<QByteArray>("aging");
        QTest::addColumn<QList<QStringList>>("lines");
        // Tiles are shown only when the buckets add up to something other than zero. For example,
        // 500 and −500 sum to 0, so that summary shows nothing even though no single value is
        // zero.
        QTest::newRow("all zeros: none")
            << QByteArray(R"({"0-30":0,"31-60":0,"61-90":0})") << QList<QStringList>{};
        QTest::newRow("values that cancel out: none")
            << QByteArray(R"({"0-30":500,"31-60":-500})") << QList<QStringList>{};
        QTest::newRow("no summary: none") << QByteArray("null") << QList<QStringList>{};
        // Tiles are grouped into lines of at most four, so five buckets make one line of four and
        // one of one. Zero buckets are still shown once the sum is not zero.
        QTest::newRow("five entries: four, then one")
            << QByteArray(R"({"0-30":100,"31-60":0,"61-90":0,"91-120":0,"120+":50.5})")
            << QList<QStringList>{
                   {"0-30 days:100", "31-60 days:0", "61-90 days:0", "91-120 days:0"},
                   {"120+ days:50.5"}};
        // Large whole values are shown in full rather than in exponent form, and a numeric text
        // such as "250000" counts like a number.
        QTest::newRow("large round values in full")
            << QByteArray(R"({"0-30":1000000,"31-60":"250000"})")
            << QList<QStringList>{{"0-30 days:1000000", "31-60 days:250000"}};
        // The label is the bucket key followed by " days", whatever the key is.
        QTest::newRow("numeric texts count")
            << QByteArray(R"({"current":"12.5"})") << QList<QStringList>{{"current days:12.5"}};
    }

    void agingTiles() {
        QFETCH(QByteArray, aging);
        QFETCH(QList<QStringList>, lines);
        // The aging text is spliced into an otherwise empty receivables answer, so only the
        // summary varies between rows.
        const QByteArray body = R"({"success":true,"data":[],"aging":)" + aging + "}";
        answer("/api/v1/payments/receivables", body.constData());
        Screen screen(m_backEnd->baseUrl());
        // loaded() loads the current tab, which is receivables when a screen is new.
        QVERIFY(screen.loaded());

        QList<QStringList> shown;
        // Each line is a list of maps with "label" and "value"; joining them as "label:value" lets
        // a whole layout be compared at once.
        for (const QVariant &line : screen.controller->agingLines()) {
            QStringList tiles;
            for (const QVariant &tile : line.toList())
                tiles << tile.toMap().value("label").toString() + u':' +
                             tile.toMap().value("value").toString();
            shown << tiles;
        }
        QCOMPARE(shown, lines);
    }

    void recordPaymentIsOfferedByPermissionAndStatus_data() {
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QList<bool>>("offered");
        QTest::newRow("owner, receivables: not on the paid row")
            << QByteArray(ownerEmail) << "receivables" << QList<bool>{true, true, false};
        QTest::newRow("owner, payables")
            << QByteArray(ownerEmail) << "payables" << QList<bool>{true, true};
        // The clerk has "reports:view" and "sales:view" but not "sales:create", so no row on
        // either tab offers recording a payment.
        QTest::newRow("without sales:create, receivables")
            << QByteArray(clerkEmail) << "receivables" << QList<bool>{false, false, false};
        QTest::newRow("without sales:create, payables")
            << QByteArray(clerkEmail) << "payables" << QList<bool>{false, false};
    }

    void recordPaymentIsOfferedByPermissionAndStatus() {
        QFETCH(QByteArray, email);
        QFETCH(QString, tab);
        QFETCH(QList<bool>, offered);
        auto screen = screenWithFixtures(email.constData());
        PaymentsController &controller = *screen->controller;
        controller.setTab(tab);
        QTRY_VERIFY(!controller.loading());

        OutstandingModel *rows = controller.rows();
        // Three receivable rows and two payable rows come from the fixture bodies.
        QCOMPARE(rows->rowCount(), offered.size());
        for (int row = 0; row < offered.size(); ++row) {
            QCOMPARE(rows->value(row, "canRecord").toBool(), offered[row]);
            // Without the button the dialog cannot be opened either.
            controller.openPayment(row);
            QCOMPARE(controller.dialogOpen(), offered[row]);
            // Closing after each row means the next row starts from a closed dialog.
            controller.closePayment();
        }
    }

    void rowsShowAmountsBadgesAndAges() {
        auto screen = screenWithFixtures();
        QVERIFY(screen->loaded());
        const OutstandingModel *rows = screen->controller->rows();
        const auto cell = [rows](int row, const char *key) {
            return rows->value(row, QString::fromLatin1(key)).toString();
        };
        QCOMPARE(cell(0, "number"), QStringLiteral("INV-0001"));
        // Amounts are formatted with the ₹ sign and two decimals whether they arrived as texts or
        // numbers, and the age is the day count followed by "d".
        QCOMPARE(cell(0, "total"), QStringLiteral("₹2000.00"));
        QCOMPARE(cell(0, "paid"), QStringLiteral("₹749.50"));
        QCOMPARE(cell(0, "due"), QStringLiteral("₹1250.50"));
        QCOMPARE(cell(0, "age"), QStringLiteral("4d"));
        // The receivable without a customer shows an empty party cell; the "Customer" fallback is
        // only used in the dialog title.
        QCOMPARE(cell(1, "party"), QString());
        // Status tones follow payment_status: partial gives warning, unpaid gives error, paid
        // gives success.
        QCOMPARE(cell(0, "statusTone"), QStringLiteral("warning"));
        QCOMPARE(cell(1, "statusTone"), QStringLiteral("error"));
        QCOMPARE(cell(2, "statusTone"), QStringLiteral("success"));
        QCOMPARE(screen->controller->numberHeader(), QStringLiteral("Invoice #"));
        // Receivables use the error tone for amounts due, while payables use warning, as checked
        // below.
        QCOMPARE(screen->controller->dueTone(), QStringLiteral("error"));
    }

    void totalOutstandingFollowsTheTab() {
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        QVERIFY(screen->loaded());
        // 1250.50 + 500 + 0 over the three receivable rows gives ₹1750.50.
        QCOMPARE(controller.totalOutstanding(), QStringLiteral("₹1750.50"));

        controller.setTab(QStringLiteral("payables"));
        // The tab name changes at once, before the payables load completes.
        QCOMPARE(controller.tab(), QStringLiteral("payables"));
        QTRY_VERIFY(!controller.loading());
        // 6000 + 899.99 over the two payable rows gives ₹6899.99.
        QCOMPARE(controller.totalOutstanding(), QStringLiteral("₹6899.99"));
        QCOMPARE(controller.numberHeader(), QStringLiteral("Purchase #"));
        QCOMPARE(controller.partyHeader(), QStringLiteral("Supplier"));
        QCOMPARE(controller.emptyMessage(), QStringLiteral("No outstanding payables"));
        QCOMPARE(controller.dueTone(), QStringLiteral("warning"));

        controller.setTab(QStringLiteral("receivables"));
        // Read before the reload finishes, so the receivables from the first load are still held
        // while switching back.
        QCOMPARE(controller.totalOutstanding(), QStringLiteral("₹1750.50"));
        QTRY_VERIFY(!controller.loading());
        // Switching tabs back and forth raises no toast.
        QVERIFY(screen->toasts.isEmpty());
    }

    void aFailedLoadKeepsTheRowsShown() {
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        QVERIFY(screen->loaded());
        QCOMPARE(controller.rows()->rowCount(), 3);

        // The second load fails with 500. Only the error toast is added, while rows, total and
        // aging lines stay as the first load left them.
        answer("/api/v1/payments/receivables", "", 500);
        QVERIFY(screen->loaded());
        QCOMPARE(screen->toasts,
                 (QList<std::pair<QString, QString>>{{"Failed to load data", "error"}}));
        QCOMPARE(controller.rows()->rowCount(), 3);
        QCOMPARE(controller.totalOutstanding(), QStringLiteral("₹1750.50"));
        // The fixture's four receivable buckets fit on one line of tiles.
        QCOMPARE(controller.agingLines().size(), 1);
    }

    void anOvertakenLoadIsDropped() {
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        // The first load is slow and fails; the second, started later, answers first.
        m_backEnd->clearFaults();
        devserver::Fault slow;
        slow.path = "/api/v1/payments/receivables";
        slow.mode = devserver::FaultMode::Status;
        slow.status = 500;
        slow.delayMs = 400;
        // The slow failure serves a single request; after that, the wildcard answer below serves
        // the receivables route.
        slow.remaining = 1;
        m_backEnd->server().faults().set(slow);
        answer("/api/v1/payments/*", receivablesBody);
        controller.load();
        // The wait lets the first request reach the back end and start its delay before the second
        // load is started.
        QTest::qWait(100); // the first request is at the back end, waiting
        // loaded() calls load() again, and this newer request is answered at once from the
        // wildcard.
        QVERIFY(screen->loaded());
        QCOMPARE(controller.rows()->rowCount(), 3);
        // Waiting past the 400 ms delay lets the stale failure arrive. It must add no toast and
        // must not change the loading state, so answers to a superseded load are ignored.
        QTest::qWait(600);
        QVERIFY(screen->toasts.isEmpty());
        QVERIFY(!controller.loading());
    }

    void aRefusedAmountIsNotSent_data() {
        QTest::addColumn<QString>("amount");
        // Each amount is refused locally with an error toast, and nothing is sent to the back end.
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-100";
        QTest::newRow("letters") << "abc";
    }

    void aRefusedAmountIsNotSent() {
        QFETCH(QString, amount);
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        QVERIFY(screen->loaded());
        // Were anything sent, this would answer and close the dialog.
        answer("/api/v1/payments", R"({"success":true,"data":{}})", 201, "POST");

        controller.openPayment(0);
        controller.setAmountText(amount);
        // Validation happens before any request, so the toast is already there and saving never
        // starts.
        controller.submitPayment();
        QCOMPARE(screen->toasts,
                 (QList<std::pair<QString, QString>>{{"Enter a valid amount", "error"}}));
        QVERIFY(!controller.saving());
        // Gives any stray request time to be answered; the dialog staying open shows none was
        // sent.
        QTest::qWait(200);
        QVERIFY(controller.dialogOpen());
        QCOMPARE(screen->toasts.size(), 1);
    }

    void aRecordedPaymentClosesTheDialogAndReloads() {
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        QVERIFY(screen->loaded());
        answer("/api/v1/payments", R"({"success":true,"data":{"id":"pay-1"}})", 201, "POST");

        controller.openPayment(0);
        controller.setAmountText(QStringLiteral("250"));
        controller.submitPayment();
        // Saving starts as soon as the request goes out, and the button text changes with it.
        QVERIFY(controller.saving());
        QCOMPARE(controller.submitText(), QStringLiteral("Saving…"));
        // A second press while saving sends nothing more.
        controller.submitPayment();
        // What the tab shows once it is loaded again.
        answer("/api/v1/payments/receivables", R"({"success":true,"data":[
            {"sale_id":"s-2","sale_number":"INV-0002","balance_due":500,
             "payment_status":"unpaid"}]})");
        // The new receivables answer is set before the event loop runs, so the reload after the
        // POST gets the single-row body.
        QTRY_VERIFY(!controller.saving());
        QCOMPARE(controller.submitText(), QStringLiteral("Record Payment"));
        QCOMPARE(screen->toasts,
                 (QList<std::pair<QString, QString>>{{"Payment recorded", "success"}}));
        QVERIFY(!controller.dialogOpen());
        // The reload may still be running when saving ends, so the row count is polled.
        QTRY_COMPARE(controller.rows()->rowCount(), 1);
        // The new body has one row of 500 and no aging member, so the total is ₹500.00 and no
        // tiles are shown.
        QCOMPARE(controller.totalOutstanding(), QStringLiteral("₹500.00"));
        QVERIFY(controller.agingLines().isEmpty());
    }

    void aRefusedPaymentKeepsTheDialogAndItsEntries() {
        auto screen = screenWithFixtures();
        PaymentsController &controller = *screen->controller;
        QVERIFY(screen->loaded());
        // A 400 answer whose message becomes the toast text as it stands.
        answer("/api/v1/payments", R"({"success":false,"message":"Cheque number already used"})",
               400, "POST");

        controller.openPayment(0);
        controller.setAmountText(QStringLiteral("100"));
        controller.setPaymentMode(QStringLiteral("cheque"));
        controller.setReferenceNumber(QStringLiteral("CHQ-7"));
        controller.submitPayment();
        QTRY_VERIFY(!controller.saving());
        QCOMPARE(screen->toasts,
                 (QList<std::pair<QString, QString>>{{"Cheque number already used", "error"}}));
        // On refusal the dialog stays open with the mode, reference and amount just entered, so
        // the user can correct and resend.
        QVERIFY(controller.dialogOpen());
        QCOMPARE(controller.amountText(), QStringLiteral("100"));
        QCOMPARE(controller.paymentMode(), QStringLiteral("cheque"));
        QCOMPARE(controller.referenceNumber(), QStringLiteral("CHQ-7"));
    }

    // --- against a fake back end ----------------------------------------------------------

    // One payment at a time: while it waits for its answer the dialog shows it saving and a
    // second press sends nothing; the answer closes the dialog and reloads, a refusal keeps it.
    void aPaymentWaitsForItsAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dialogAfter");
        QTest::addColumn<int>("loadsAfter");
        // Answer kinds are held as ints in the table and turned back into Answer::Kind when
        // answering.
        const int taken = tavel::testing::Answer::Taken;
        const int refused = tavel::testing::Answer::Refused;
        // A taken payment closes the dialog and reloads, giving two receivable loads in all. A
        // refusal keeps the dialog and loads nothing more. An empty refusal message falls back to
        // "Failed to record payment".
        QTest::newRow("recorded") << taken << ""
                                  << "Payment recorded"
                                  << "success" << false << 2;
        QTest::newRow("refused") << refused << "Cheque number already used"
                                 << "Cheque number already used"
                                 << "error" << true << 1;
        QTest::newRow("refused without a message") << refused << ""
                                                   << "Failed to record payment"
                                                   << "error" << true << 1;
    }

    void aPaymentWaitsForItsAnswer() {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        QFETCH(QString, kind);
        QFETCH(bool, dialogAfter);
        QFETCH(int, loadsAfter);
        FakeScreen screen;
        PaymentsController &controller = *screen.controller;
        // The fake answers loads without waiting, so the rows can be counted right away.
        controller.load();
        QCOMPARE(controller.rows()->rowCount(), 3);

        controller.openPayment(0);
        controller.setAmountText(QStringLiteral("250"));
        controller.setPaymentMode(QStringLiteral("upi"));
        controller.submitPayment();
        QVERIFY(controller.saving());
        QCOMPARE(controller.submitText(), QStringLiteral("Saving…"));
        // The second press while saving must not add a payment, so the fake still holds exactly
        // one.
        controller.submitPayment();
        QCOMPARE(screen.backEnd->payments.size(), 1);
        // The fake kept the request itself, so its fields can be checked: the first receivable's
        // sale id, 250 and "upi".
        const PaymentRequest sent = screen.backEnd->payments.first();
        QCOMPARE(sent.referenceType, QStringLiteral("sale"));
        QCOMPARE(sent.referenceId, QStringLiteral("s-1"));
        QCOMPARE(sent.amount, 250.0);
        QCOMPARE(sent.paymentMode, QStringLiteral("upi"));

        // The answer is delivered without waiting, so the state right after this call is already
        // final.
        screen.backEnd->paymentAnswers.answer(
            {tavel::testing::Answer::Kind(answer), QJsonObject{{"id", "pay-1"}}, message});
        QVERIFY(!controller.saving());
        QCOMPARE(screen.toasts, (QList<std::pair<QString, QString>>{{toast, kind}}));
        QCOMPARE(controller.dialogOpen(), dialogAfter);
        QCOMPARE(screen.backEnd->receivableLoads, loadsAfter);
        // After a refusal the amount entered earlier is still in the field.
        if (dialogAfter)
            QCOMPARE(controller.amountText(), QStringLiteral("250"));
    }

    // --- against the back end's own payments ---------------------------------------------

    void aPartPaymentLowersTheReceivable() {
        Screen screen(m_backEnd->baseUrl());
        QVERIFY(screen.signInAs(ownerEmail));
        PaymentsController &controller = *screen.controller;
        // The clock is fixed at 02:00 in India on the current day, which is 20:30 UTC the evening
        // before, so the stored payment date must be the UTC day.
        const QDateTime twoAmInIndia(QDate::currentDate(), QTime(2, 0), QTimeZone("Asia/Kolkata"));
        // The controller reads the time from this function when it builds the payment request.
        controller.setClock([twoAmInIndia] { return twoAmInIndia; });
        QVERIFY(screen.loaded());
        int row = creditSaleRow(controller);
        QVERIFY(row >= 0);
        const OutstandingLine before = controller.rows()->at(row);
        QCOMPARE(before.due, QStringLiteral("₹1050.00"));
        QCOMPARE(before.status, QStringLiteral("unpaid"));
        // The sum of balances over all receivable rows, used below to check that exactly 300 was
        // taken off.
        const double outstandingBefore = totalBalance(*controller.rows());

        controller.openPayment(row);
        QCOMPARE(controller.dialogTitle(), QStringLiteral("Record Payment — Meera Joshi"));
        // The dialog prefills the whole ₹1050.00 balance; the test then lowers it to a part
        // payment of 300.
        QCOMPARE(controller.amountText(), QStringLiteral("1050.00"));
        controller.setAmountText(QStringLiteral("300"));
        controller.setPaymentMode(QStringLiteral("upi"));
        controller.submitPayment();
        QTRY_VERIFY(!controller.saving());
        QCOMPARE(screen.toasts,
                 (QList<std::pair<QString, QString>>{{"Payment recorded", "success"}}));
        QVERIFY(!controller.dialogOpen());
        QTRY_VERIFY(!controller.loading());

        row = creditSaleRow(controller);
        QVERIFY(row >= 0);
        const OutstandingLine after = controller.rows()->at(row);
        QCOMPARE(after.paid, QStringLiteral("₹300.00"));
        // 1050 − 300 leaves 750 due. The status becomes partial with a warning tone, and the row
        // still offers recording.
        QCOMPARE(after.due, QStringLiteral("₹750.00"));
        QCOMPARE(after.status, QStringLiteral("partial"));
        QCOMPARE(after.statusTone, QStringLiteral("warning"));
        QVERIFY(controller.rows()->value(row, "canRecord").toBool());
        // The whole outstanding total drops by exactly the payment, so no other row changed.
        QCOMPARE(totalBalance(*controller.rows()), outstandingBefore - 300);

        // What reached the back end: the UTC day, and no empty reference or notes.
        const auto payment =
            m_backEnd->server().db().queryOne("SELECT amount_paise, payment_mode, payment_date, "
                                              "reference_number, notes FROM payments "
                                              "WHERE reference_type = 'sale' AND reference_id = ?",
                                              {m_creditSale});
        QVERIFY(payment);
        // The back end stores money in paise, so 300 rupees is kept as 30000.
        QCOMPARE(payment->integer("amount_paise"), std::int64_t{30000});
        QCOMPARE(payment->text("payment_mode"), std::string("upi"));
        // The stored date is the UTC date of the fixed clock, not the Indian date.
        QCOMPARE(QString::fromStdString(payment->text("payment_date")),
                 twoAmInIndia.toUTC().date().toString(Qt::ISODate));
        // The empty reference and notes were left out of the request, so both columns stay NULL.
        QVERIFY(payment->isNull("reference_number"));
        QVERIFY(payment->isNull("notes"));
    }

    void anOpeningBalanceIsPaidFromItsRow() {
        devserver::Db &db = m_backEnd->server().db();
        // The tenant is read from the credit sale's row, because initTestCase keeps only the sale
        // id.
        const auto tenant = db.queryOne("SELECT tenant_id FROM sales WHERE id = ?", {m_creditSale})
                                ->integer("tenant_id");
        devserver::customers::NewCustomer ramesh;
        ramesh.name = "Ramesh Kale";
        const auto customer = devserver::customers::createCustomer(db, tenant, ramesh);
        // 64050 paise is ₹640.50, the amount the dialog is expected to prefill.
        devserver::ledger::setOpeningBalance(db, tenant, "customer", customer, 64050, "2026-04-01");

        Screen screen(m_backEnd->baseUrl());
        QVERIFY(screen.signInAs(ownerEmail));
        PaymentsController &controller = *screen.controller;
        QVERIFY(screen.loaded());
        // Finds the row whose number column shows "Opening balance", or −1; it is called again
        // after the reload.
        const auto openingRow = [&] {
            for (int row = 0; row < controller.rows()->rowCount(); ++row)
                if (controller.rows()->at(row).number == u"Opening balance")
                    return row;
            return -1;
        };
        const int row = openingRow();
        QVERIFY(row >= 0);
        controller.openPayment(row);
        QCOMPARE(controller.dialogTitle(), QStringLiteral("Record Payment — Ramesh Kale"));
        QCOMPARE(controller.amountText(), QStringLiteral("640.50"));
        // Submits the prefilled whole balance unchanged.
        controller.submitPayment();
        QTRY_VERIFY(!controller.saving());
        QCOMPARE(screen.lastToast(), QStringLiteral("Payment recorded"));
        QTRY_VERIFY(!controller.loading());
        // Paying the whole opening balance removes its row once the tab reloads.
        QCOMPARE(openingRow(), -1);
        const auto paid = db.queryOne("SELECT amount_paise FROM payments WHERE reference_type = "
                                      "'opening_balance' AND tenant_id = ?",
                                      {tenant});
        QVERIFY(paid);
        // The stored payment has reference type "opening_balance" and the full 64050 paise.
        QCOMPARE(paid->integer("amount_paise"), std::int64_t{64050});
    }

    void anOverpaymentShowsTheBackEndsMessage() {
        Screen screen(m_backEnd->baseUrl());
        QVERIFY(screen.signInAs(ownerEmail));
        PaymentsController &controller = *screen.controller;
        QVERIFY(screen.loaded());
        const int row = creditSaleRow(controller);
        QVERIFY(row >= 0);
        const QString dueBefore = controller.rows()->at(row).due;

        controller.openPayment(row);
        // 99999 is far above the sale's remaining balance, so the back end refuses the payment.
        controller.setAmountText(QStringLiteral("99999"));
        controller.setNotes(QStringLiteral("Settled in full"));
        controller.submitPayment();
        QTRY_VERIFY(!controller.saving());
        QCOMPARE(screen.toasts.size(), 1);
        QCOMPARE(screen.toasts.first().second, QStringLiteral("error"));
        // Only part of the back end's message is checked, and the full toast is printed if it
        // doesn't match.
        QVERIFY2(screen.toasts.first().first.contains(u"more than the balance due"),
                 qPrintable(screen.toasts.first().first));
        // As with other refusals, the dialog and both entered fields stay, and the row's balance
        // is unchanged.
        QVERIFY(controller.dialogOpen());
        QCOMPARE(controller.amountText(), QStringLiteral("99999"));
        QCOMPARE(controller.notes(), QStringLiteral("Settled in full"));
        QCOMPARE(controller.rows()->at(row).due, dueBefore);
    }

    // --- the view ------------------------------------------------------------------------

    void theScreenShowsRowsAndOpensTheDialogWithoutQmlWarnings() {
        auto screen = screenWithFixtures();
        // Sets the Quick Controls style before the engine loads the screen.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQmlEngine engine;
        tavel::host::confineEngine(engine);
        QQmlComponent component(&engine);
        // The window takes the session as a required property, supplied at creation below; toasts
        // is null, so the screen has no toast sink.
        component.setData("import QtQuick\nimport Tavel.Core\nimport Tavel.Selling\n"
                          "Window { id: w; width: 1280; height: 800; visible: true\n"
                          "  required property Session session\n"
                          "  PaymentsScreen { width: 1000; session: w.session; toasts: null } }",
                          QUrl(QStringLiteral("qrc:/tavel/test-payments.qml")));
        g_qmlWarnings.clear();
        // Installed just before the screen is created, so warnings raised while it is built and
        // used are collected.
        g_previousHandler = qInstallMessageHandler(collectQmlWarnings);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The window is owned here; resetting it before restoring the handler lets warnings raised
        // during destruction be collected too.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{"session", QVariant::fromValue(&screen->session)}}));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto item = [window](const char *name) {
            return findItem(window->contentItem(), QString::fromLatin1(name));
        };

        // Receivables: the paid row offers no button.
        // The table grows to its rows over a frame or two; wait for the last one.
        QTRY_VERIFY(item("row-s-1"));
        QTRY_VERIFY(item("row-s-3"));
        QVERIFY(item("recordPayment-0"));
        // The third row is paid, so it has no record-payment button.
        QVERIFY(!item("recordPayment-2"));
        QCOMPARE(findItem(window->contentItem(), u"totalOutstanding")->property("text").toString(),
                 QStringLiteral("₹1750.50"));

        clickItem(window, item("recordPayment-0"));
        // The dialog's label prefixes the balance with "Balance Due: ", and the amount field holds
        // the whole balance.
        QTRY_VERIFY(item("balanceDue"));
        QCOMPARE(item("balanceDue")->property("text").toString(),
                 QStringLiteral("Balance Due: ₹1250.50"));
        QCOMPARE(item("amountField")->property("text").toString(), QStringLiteral("1250.50"));
        clickItem(window, item("modalClose"));
        // Closing the dialog removes its items, so balanceDue is no longer found.
        QTRY_VERIFY(!item("balanceDue"));

        // Clicking the payables tab loads it, and the total then shows the payables sum.
        clickItem(window, item("tab-payables"));
        QTRY_VERIFY(item("row-p-1"));
        QCOMPARE(item("totalOutstanding")->property("text").toString(), QStringLiteral("₹6899.99"));

        root.reset();
        // The earlier handler is restored before checking, so the list is final.
        qInstallMessageHandler(g_previousHandler);
        QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join(u'\n')));
    }

    void deletingTheControllerMidRequestIsSafe_data() {
        // Deletes the controller while it waits for a load or for a payment's answer.
        QTest::addColumn<bool>("whilePaying");
        QTest::newRow("while loading") << false;
        QTest::newRow("while recording a payment") << true;
    }

    void deletingTheControllerMidRequestIsSafe() {
        QFETCH(bool, whilePaying);
        auto screen = screenWithFixtures();
        QVERIFY(screen->loaded());
        devserver::Fault slow;
        // Delays either the payment POST or the receivables reload by 300 ms, with a successful
        // answer.
        slow.path = whilePaying ? "/api/v1/payments" : "/api/v1/payments/receivables";
        slow.mode = devserver::FaultMode::Status;
        slow.status = 200;
        // A successful body: had the controller lived, it would have raised a toast.
        slow.body = whilePaying ? R"({"success":true,"data":{}})" : receivablesBody;
        slow.delayMs = 300;
        m_backEnd->server().faults().set(slow);

        if (whilePaying) {
            screen->controller->openPayment(0);
            screen->controller->submitPayment();
            QVERIFY(screen->controller->saving());
        } else {
            screen->controller->load();
            QVERIFY(screen->controller->loading());
        }
        // Deleting the controller also ends its notify connection to the Screen's lambda.
        screen->controller.reset();
        // The answer arrives to nobody; nothing may touch the deleted controller.
        QTest::qWait(600);
        // No toast may appear, since the answer has no controller left to act on it.
        QVERIFY(screen->toasts.isEmpty());
    }
};

// QTEST_MAIN creates the application object that the QML window needs and runs every private slot
// in order; the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
