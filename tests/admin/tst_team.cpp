// The team screen: what the invitation checks and sends (the e-mail trimmed and lower-cased, so
// the new member can sign in), which rows are locked, the dialog after Cancel, and the back
// end's rules for changing members, with a deactivated member's token refused at once.

#include "admin/TeamController.h"
#include "admin/TeamMember.h"
#include "core/AppStore.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "devserver/Db.h"
#include "devserver/Server.h"

#include "AdminHttp.h"
#include "support/LocalBackEnd.h"
#include "support/Steps.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

using namespace tavel::admin;
using nlohmann::json;
using tavel::testing::call;
using tavel::testing::text;

namespace {

// Parses the JSON text into a TeamMember; text that is not valid JSON yields an empty object
// rather than an error, so a typo in a fixture shows up as a blank member.
TeamMember member(const char *text) {
    return TeamMember::fromJson(QJsonDocument::fromJson(text).object());
}

/// A business of its own on the back end: an owner, an admin who manages the team, a staff
/// member, and their tokens.
struct Business {
    // Set by createTenant; every user and token of this business belongs to it.
    std::int64_t tenant = 0;
    // Back-end user ids. The tests put them into request paths and SQL lookups.
    std::int64_t ownerId = 0, adminId = 0, staffId = 0;
    // Bearer tokens from issueToken, one per user, passed as the credential to call.
    std::string owner, admin, staff;
};

Business newBusiness(devserver::Server &server, const std::string &name) {
    Business b;
    b.tenant = server.createTenant(name);
    // The admin is given the team to manage, which an admin's defaults leave out.
    const auto user = [&](const char *role, std::int64_t &id) {
        // Stays empty for the owner and staff, so no explicit permission list is passed for them.
        std::optional<std::vector<std::string>> permissions;
        if (std::string_view(role) == "admin")
            permissions = std::vector<std::string>{"users:manage"};
        id = server.createUser(b.tenant, std::string(role) + "@" + name + ".test", "Team@Pass1",
                               role, permissions);
        // Writes the new id into the referenced field and returns that user's token, so one call
        // fills both halves of the Business.
        return server.issueToken(id);
    };
    // Users are created as owner, then admin, then staff. The screen test reads rows 0, 1 and 2 in
    // that order, and the invite test expects the invited member after all three.
    b.owner = user("owner", b.ownerId);
    b.admin = user("admin", b.adminId);
    b.staff = user("staff", b.staffId);
    return b;
}

} // namespace

// Each back-end test starts its own LocalBackEnd, so tenants and users never carry over between
// test functions.
class TestTeam : public QObject {
    Q_OBJECT

private slots:
    // Qt's test mode sends standard paths to test-only locations, so anything the session writes
    // stays out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // An empty problem means the form is accepted. The password rows mark the boundary: "abcd1234"
    // has 8 characters and passes, while "abcd123" has 7 and fails.
    void invitationIsCheckedBeforeItIsSent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");

        QTest::newRow("8 characters pass") << "Ravi" << "ravi@shop.in" << "abcd1234" << "";
        QTest::newRow("7 characters") << "Ravi" << "ravi@shop.in" << "abcd123"
                                      << "Password must be at least 8 characters.";
        // Both fields are empty, yet only the required-fields message appears, not the
        // password-length one. The emptiness check therefore wins over the length check.
        QTest::newRow("e-mail and password empty: one message")
            << "Ravi" << "" << "" << "All fields are required.";
        // Three spaces count as no name, so the name is trimmed before it is checked for
        // emptiness.
        QTest::newRow("a name of spaces is empty") << "   " << "ravi@shop.in" << "abcd1234"
                                                   << "All fields are required.";
        QTest::newRow("capitals and spaces around the e-mail pass")
            << "Ravi" << " Ravi@Shop.in " << "abcd1234" << "";
        QTest::newRow("no domain") << "Ravi" << "ravi@" << "abcd1234"
                                   << "Enter a valid email address.";
        QTest::newRow("space inside") << "Ravi" << "ravi kumar@shop.in" << "abcd1234"
                                      << "Enter a valid email address.";
    }
    void invitationIsCheckedBeforeItIsSent() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        // The role is fixed at staff because none of the rows vary it.
        InviteForm form{name, email, QStringLiteral("staff"), password};
        QCOMPARE(form.problem(), problem);
    }

    // request() trims the name and e-mail and lower-cases the e-mail, but sends the password
    // exactly as typed, spaces included. QJsonObject keeps its keys sorted, which is why the
    // compact text lists email, full_name, password, role.
    void invitationSendsTheEmailAsSignInReadsIt() {
        const InviteForm form{QStringLiteral(" Ravi Kumar "), QStringLiteral(" Ravi@Shop.in"),
                              QStringLiteral("manager"), QStringLiteral(" pass word ")};
        QCOMPARE(QJsonDocument(form.request()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"email":"ravi@shop.in","full_name":"Ravi Kumar",)"
                            R"("password":" pass word ","role":"manager"})"));
    }

    // locked() takes the viewer's id. With viewer "2", the owner is locked by role, the admin is
    // locked because it is the viewer's own row, and staff "3" is left editable.
    void ownerAndOwnRowsAreLocked() {
        const TeamMember owner =
            member(R"({"id":"1","full_name":"Rajesh","role":"owner","is_active":true,
                       "last_login_at":"2026-03-05T09:30:00.000Z"})");
        const TeamMember admin = member(R"({"id":"2","role":"admin","is_active":true})");
        const TeamMember staff = member(R"({"id":"3","role":"staff","is_active":false,
                                            "last_login_at":null})");
        QVERIFY(owner.locked(QStringLiteral("2")));
        QVERIFY(admin.locked(QStringLiteral("2")));
        QVERIFY(!staff.locked(QStringLiteral("2")));
        // The last login is shown day first, then month, then year, without leading zeros.
        QCOMPARE(owner.lastLoginText(), QStringLiteral("5/3/2026"));
        // A null last_login_at reads "Never".
        QCOMPARE(staff.lastLoginText(), QStringLiteral("Never"));
        QCOMPARE(TeamMember::roleTone(QStringLiteral("owner")), QStringLiteral("accent"));
        // A role with no known tone falls back to "neutral".
        QCOMPARE(TeamMember::roleTone(QStringLiteral("auditor")), QStringLiteral("neutral"));
    }

    void cancelKeepsTheTypedValuesButNotThePassword() {
        // The session points at port 1. The short password is refused locally, so invite() never
        // reaches the network and inviting() stays false.
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     QStringLiteral("http://localhost:1"), true);
        TeamController controller;
        controller.setSession(&session);
        controller.openInvite();
        controller.setFullName(QStringLiteral("Ravi"));
        controller.setEmail(QStringLiteral("ravi@shop.in"));
        controller.setRole(QStringLiteral("admin"));
        controller.setPassword(QStringLiteral("short"));
        controller.invite();
        QCOMPARE(controller.dialogError(),
                 QStringLiteral("Password must be at least 8 characters."));
        QVERIFY(!controller.inviting());

        // Cancel closes the dialog and clears both the error and the password. The name, e-mail
        // and role survive, so reopening shows them again.
        controller.cancelInvite();
        QVERIFY(!controller.dialogOpen());
        QVERIFY(controller.dialogError().isEmpty());
        QVERIFY(controller.password().isEmpty());
        controller.openInvite();
        QCOMPARE(controller.fullName(), QStringLiteral("Ravi"));
        QCOMPARE(controller.email(), QStringLiteral("ravi@shop.in"));
        QCOMPARE(controller.role(), QStringLiteral("admin"));
    }

    // Eight rows cover role and status changes against four targets, plus two rows that try a
    // forbidden or unknown role value on staff.
    void changesToProtectedMembersAreRefused_data() {
        QTest::addColumn<QString>("target"); // owner, self, other tenant, staff
        QTest::addColumn<QString>("change"); // role or status
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");

        for (const char *change : {"role", "status"}) {
            // A role change asks for "manager"; a status change asks for deactivation.
            const QString value = QString::fromLatin1(change) == u"role" ? "manager" : "false";
            // The owner and oneself are refused with 403. A member of another tenant answers 404,
            // as if the id did not exist. Only the shop's own staff member can be changed (200).
            QTest::addRow("%s of the owner", change) << "owner" << change << value << 403;
            QTest::addRow("%s of oneself", change) << "self" << change << value << 403;
            QTest::addRow("%s of another tenant's member", change)
                << "other tenant" << change << value << 404;
            QTest::addRow("%s of a staff member", change) << "staff" << change << value << 200;
        }
        QTest::newRow("the role owner") << "staff" << "role" << "owner" << 403;
        // "owner" is a known role but may not be granted (403); "auditor" is rejected as unknown
        // (400).
        QTest::newRow("an unknown role") << "staff" << "role" << "auditor" << 400;
    }
    void changesToProtectedMembersAreRefused() {
        QFETCH(QString, target);
        QFETCH(QString, change);
        QFETCH(QString, value);
        QFETCH(int, status);

        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const Business shop = newBusiness(server, "rules");
        // A second business makes other.staffId a real user who sits outside the admin's tenant.
        const Business other = newBusiness(server, "elsewhere");
        // Any target other than the three named ones, here "other tenant", falls through to the
        // other business's staff member.
        const std::int64_t id = target == u"owner"  ? shop.ownerId
                                : target == u"self" ? shop.adminId
                                : target == u"staff" ? shop.staffId
                                                     : other.staffId;
        // For a status change, any value but "true" sends is_active false.
        const json body = change == u"role"
                              ? json{{"role", value.toStdString()}}
                              : json{{"is_active", value == u"true"}};
        // Every request uses the shop admin's token, for example PUT /api/v1/users/<id>/role.
        const auto answer =
            call(server.port(), "PUT",
                 "/api/v1/users/" + std::to_string(id) + "/" + change.toStdString(), shop.admin,
                 body);
        QCOMPARE(answer.status, status);
        // Whatever was refused is unchanged.
        const auto row = server.db().queryOne("SELECT role, is_active FROM users WHERE id = ?", {id});
        if (status != 200) {
            // Every target starts active, and none starts as manager or auditor. A refused change
            // that slipped through would therefore show here.
            QVERIFY(row->integer("is_active") == 1);
            QVERIFY(row->text("role") != "manager" && row->text("role") != "auditor");
        }
    }

    // The staff token works at first. After the owner deactivates the member, the same token gets
    // 401 and a fresh login gets 403.
    void aDeactivatedMembersTokenStopsWorkingAtOnce() {
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const Business shop = newBusiness(server, "sessions");
        const int port = server.port();
        QCOMPARE(call(port, "GET", "/api/tenant/context", shop.staff).status, 200);

        const std::string path = "/api/v1/users/" + std::to_string(shop.staffId) + "/status";
        QCOMPARE(call(port, "PUT", path, shop.owner, json{{"is_active", false}}).status, 200);
        QCOMPARE(call(port, "GET", "/api/tenant/context", shop.staff).status, 401);
        const json credentials{{"email", "staff@sessions.test"}, {"password", "Team@Pass1"}};
        QCOMPARE(call(port, "POST", "/api/auth/login", {}, credentials).status, 403);

        // Activated again, the member signs in anew; the old token stays ended.
        QCOMPARE(call(port, "PUT", path, shop.owner, json{{"is_active", true}}).status, 200);
        QCOMPARE(call(port, "GET", "/api/tenant/context", shop.staff).status, 401);
        QCOMPARE(call(port, "POST", "/api/auth/login", {}, credentials).status, 200);
    }

    void anInvitedMemberSignsInWithTheTrimmedEmail() {
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const Business shop = newBusiness(server, "invites");
        const int port = server.port();
        const json invite{{"email", " Ravi@Shop.in"},
                          {"full_name", " Ravi Kumar "},
                          {"role", "staff"},
                          {"password", "Ravi@Temp1"}};
        // 201 means the member was created.
        QCOMPARE(call(port, "POST", "/api/v1/users/invite", shop.admin, invite).status, 201);

        auto listed = call(port, "GET", "/api/v1/users", shop.admin).data();
        // Four rows: the owner, admin and staff from newBusiness, then the invited member last.
        QCOMPARE(int(listed.size()), 4);
        QCOMPARE(text(listed.back()["email"]), QStringLiteral("ravi@shop.in"));
        QCOMPARE(text(listed.back()["full_name"]), QStringLiteral("Ravi Kumar"));
        // A member who has never signed in has no last_login_at key at all, rather than a null.
        QVERIFY(!listed.back().contains("last_login_at"));

        QCOMPARE(call(port, "POST", "/api/auth/login", {},
                      json{{"email", "ravi@shop.in"}, {"password", "Ravi@Temp1"}})
                     .status,
                 200);
        listed = call(port, "GET", "/api/v1/users", shop.admin).data();
        // The login just made sets last_login_at, which now appears as a string.
        QVERIFY(listed.back()["last_login_at"].is_string());

        // The same address in other clothes is taken.
        auto again = invite;
        // This differs only in case and a trailing space. Once normalised it equals the stored
        // address, so the invite is refused with 400.
        again["email"] = "RAVI@shop.in ";
        const auto taken = call(port, "POST", "/api/v1/users/invite", shop.admin, again);
        QCOMPARE(taken.status, 400);
        QCOMPARE(taken.message(), QStringLiteral("A user with this email already exists"));

        // A fresh address, so the role "owner" is the only reason left for the 403.
        again["email"] = "owner2@shop.in";
        again["role"] = "owner";
        QCOMPARE(call(port, "POST", "/api/v1/users/invite", shop.admin, again).status, 403);
        // A staff token may neither list nor invite members.
        QCOMPARE(call(port, "GET", "/api/v1/users", shop.staff).status, 403);
        QCOMPARE(call(port, "POST", "/api/v1/users/invite", shop.staff, invite).status, 403);
    }

    void theScreenDeactivatesAMemberAndSeesItListed() {
        tavel::testing::LocalBackEnd backEnd;
        auto &server = backEnd.server();
        const Business shop = newBusiness(server, "screen");
        tavel::core::Session session(std::make_unique<tavel::core::MemorySecretStore>(),
                                     backEnd.baseUrl(), true);
        QVERIFY(QCoro::waitFor(tavel::testing::signIn(
            &session.api(), QStringLiteral("admin@screen.test"), QStringLiteral("Team@Pass1"))));
        // Sign-in completes asynchronously; QTRY_VERIFY polls until the store reports it.
        QTRY_VERIFY(session.store()->signedIn());

        TeamController controller;
        controller.setSession(&session);
        // load() is asynchronous, so the count is polled until the three members arrive.
        controller.load();
        QTRY_COMPARE(controller.members()->count(), 3);
        QVERIFY(controller.loadError().isEmpty());
        auto *rows = controller.members();
        QCOMPARE(rows->value(0, QStringLiteral("locked")), QVariant(true));  // the owner
        QCOMPARE(rows->value(1, QStringLiteral("you")), QVariant(true));     // the admin
        QCOMPARE(rows->value(2, QStringLiteral("action")), QVariant(QStringLiteral("Deactivate")));

        // toggleStatus on a locked row does nothing. The row-2 status change that follows is the
        // only request sent.
        controller.toggleStatus(0); // the owner's row: nothing is sent
        controller.toggleStatus(2);
        QTRY_COMPARE(rows->value(2, QStringLiteral("status")), QVariant(QStringLiteral("Inactive")));
        // An empty alert means the back end accepted the deactivation.
        QVERIFY(controller.alertText().isEmpty());

        // A refusal from the back end opens the message box with its words.
        server.db().execute("UPDATE users SET role = 'owner' WHERE id = ?", {shop.staffId});
        controller.changeRole(2, QStringLiteral("manager"));
        // The message box shows the back end's refusal text word for word.
        QTRY_COMPARE(controller.alertText(), QStringLiteral("The owner's account cannot be changed"));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestTeam)
#include "tst_team.moc"
