// "pinSignIn" of the local back end, called the way the till calls it, against the demo seed.
#include "support/local_backend_fixture.h"

#include "core/cloud/functions_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace velbay::test {
namespace {

using cloud::FunctionsError;

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class PinSignInTest : public LocalBackendTest {};

// One call that must be refused, with the three parts of the error that are compared one by one.
// The HTTP status and the status string are separate fields because both must fit: in the table
// below 403 goes with "permission-denied" and 404 with "not-found".
struct RefusalCase {
    // Printed with a failed check, since the rows share one loop and the line alone would not tell
    // which row failed.
    const char* name;
    QString tenantId;
    QString pin;
    int httpStatus;
    QString status;
    QString message;
};

// The error answer of a refused call, as the functions client reports it.
std::optional<FunctionsError> refusalOf(const std::function<void()>& call)
{
    // Only FunctionsError counts as a refusal. Any other exception passes through and fails the
    // test, so a fault elsewhere cannot be taken for the expected answer.
    try {
        call();
    } catch (const FunctionsError& error) {
        return error;
    }
    // Reached when the call went through. Callers must check has_value() before they read the
    // error, which also turns an unexpected sign-in into a plain test failure.
    return std::nullopt;
}

TEST_F(PinSignInTest, SignsInAnyActiveUserWithTheClaimsTheTillComputesOffline)
{
    struct Case {
        QString pin;
        QString uid;
        QString name;
        QString roleId;
        // An empty list means the claim must be an empty array, not null.
        QStringList branchIds;
        // Compared as plain text, so "inventory.*" must be in the claims as the wildcard itself
        // and not as the permissions it covers.
        QString onePermission;  // one of the role's keys
    };
    const Case cases[] = {
        // Role document "manager" holds "*".
        {QStringLiteral("111111"),
         QStringLiteral("u_manager"),
         QStringLiteral("Demo Manager"),
         QStringLiteral("manager"),
         {},
         QStringLiteral("*")},
        // A plain-digit PIN; the claims carry the document's own role, not its branch role in the mall.
        {QStringLiteral("444444"),
         QStringLiteral("u_lead"),
         QStringLiteral("Demo Shift Lead"),
         QStringLiteral("cashier"),
         {QStringLiteral("br_downtown"), QStringLiteral("br_mall")},
         QStringLiteral("pos.access")},
        // A waiter ("$2a$" hash) is signed in like anyone; refusing captains is the till's business.
        {QStringLiteral("333333"),
         QStringLiteral("u_waiter"),
         QStringLiteral("Demo Waiter"),
         QStringLiteral("captain"),
         {},
         QStringLiteral("pos.access")},
        // "$2y$" hash; role document with a prefix wildcard.
        {QStringLiteral("555555"),
         QStringLiteral("u_store"),
         QStringLiteral("Demo Storekeeper"),
         QStringLiteral("storekeeper"),
         {},
         QStringLiteral("inventory.*")},
    };
    for (const auto& c : cases) {
        // Adds the uid to each failure message raised in this pass of the loop.
        SCOPED_TRACE(c.uid.toStdString());
        const auto result = pinSignIn(QStringLiteral("demo"), c.pin);
        // The default "" turns a missing key into an ordinary mismatch instead of an exception.
        EXPECT_EQ(result.value("uid", ""), c.uid.toStdString());
        EXPECT_EQ(result.value("name", ""), c.name.toStdString());
        // Only the presence and type of the token are checked, as its value is not known
        // beforehand. The contains() test comes first because result is const and indexing cannot
        // add a missing key.
        ASSERT_TRUE(result.contains("token") && result["token"].is_string());
        const auto& claims = result["claims"];
        EXPECT_EQ(claims.value("tenantId", ""), "demo");
        EXPECT_EQ(claims.value("roleId", ""), c.roleId.toStdString());
        // Starts as an explicit array because a default JSON value is null, which does not equal
        // []. For u_lead it becomes ["br_downtown","br_mall"], and the order counts in the
        // comparison.
        nlohmann::ordered_json branches = nlohmann::ordered_json::array();
        for (const auto& branch : c.branchIds) {
            branches.push_back(branch.toStdString());
        }
        EXPECT_EQ(claims["branchIds"], branches);
        // Stops the test here if the claim has another type, before the search below walks through
        // it as a list.
        ASSERT_TRUE(claims["permissions"].is_array());
        const auto& permissions = claims["permissions"];
        EXPECT_NE(std::find(permissions.begin(), permissions.end(), c.onePermission.toStdString()), permissions.end());
    }
}

TEST_F(PinSignInTest, ATenantWithoutRoleDocumentsGetsTheBuiltInRole)
{
    // Tenant "other" shares the demo manager's PIN: the restaurant code decides who signs in.
    const auto result = pinSignIn(QStringLiteral("other"), QStringLiteral("111111"));
    // The same PIN gives u_manager in the test above, so the uid shows that the lookup stays
    // within the tenant.
    EXPECT_EQ(result.value("uid", ""), "u_other_mgr");
    EXPECT_EQ(result["claims"].value("tenantId", ""), "other");
    // Compares the whole list, so one extra permission fails the test, unlike the search for a
    // single key in the test above.
    EXPECT_EQ(result["claims"]["permissions"], nlohmann::ordered_json::array({"*"}));
}

TEST_F(PinSignInTest, RefusesWithTheStatusAndMessageTheSignInScreenKnows)
{
    // Shared by five rows: the answer for an inactive user, another tenant's PIN or a malformed
    // PIN is the same as for a wrong one.
    const QString wrongPin = QStringLiteral("Wrong PIN.");
    // Four rows send a refused PIN to "demo". A tenant is blocked after five failures, as the test
    // further down shows, so with two more such rows the sixth could come back as 429 instead of
    // 403.
    const RefusalCase cases[] = {
        {"wrong PIN", QStringLiteral("demo"), QStringLiteral("123456"), 403, QStringLiteral("permission-denied"),
         wrongPin},
        {"inactive user's PIN", QStringLiteral("demo"), QStringLiteral("999999"), 403,
         QStringLiteral("permission-denied"), wrongPin},
        {"PIN of another tenant's user", QStringLiteral("other"), QStringLiteral("222222"), 403,
         QStringLiteral("permission-denied"), wrongPin},
        {"five digits", QStringLiteral("demo"), QStringLiteral("11111"), 403, QStringLiteral("permission-denied"),
         wrongPin},
        {"not digits", QStringLiteral("demo"), QStringLiteral("11111a"), 403, QStringLiteral("permission-denied"),
         wrongPin},
        {"unknown restaurant", QStringLiteral("nope"), QStringLiteral("111111"), 404, QStringLiteral("not-found"),
         QStringLiteral("Restaurant code not recognized.")},
        {"code held with spaces", QStringLiteral(" demo"), QStringLiteral("111111"), 404, QStringLiteral("not-found"),
         QStringLiteral("Restaurant code not recognized.")},
        {"code that is a path", QStringLiteral("demo/users"), QStringLiteral("111111"), 404,
         QStringLiteral("not-found"), QStringLiteral("Restaurant code not recognized.")},
        {"empty code", QString(), QStringLiteral("111111"), 404, QStringLiteral("not-found"),
         QStringLiteral("Restaurant code not recognized.")},
    };
    for (const auto& c : cases) {
        const auto error = refusalOf([&] { pinSignIn(c.tenantId, c.pin); });
        // Ends the whole test when a row is not refused, because the checks below read the error.
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->httpStatus(), c.httpStatus) << c.name;
        EXPECT_EQ(error->status(), c.status) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
    }
}

TEST_F(PinSignInTest, AnAccountWithoutNameOrRoleIsNotSetUpForThePos)
{
    // The user is active and has a role but no name, and its PIN is stored as plain digits. The
    // PIN therefore matches, and the refusal comes from the incomplete account and not from the
    // PIN.
    admin("PUT", QStringLiteral("docs/tenants/demo/users/u_half"),
          {{"roleId", "cashier"}, {"active", true}, {"pinHash", "777777"}});
    const auto error = refusalOf([&] { pinSignIn(QStringLiteral("demo"), QStringLiteral("777777")); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->httpStatus(), 400);
    EXPECT_EQ(error->status(), QStringLiteral("failed-precondition"));
    EXPECT_EQ(error->message(), QStringLiteral("This account is not set up for the POS."));
}

TEST_F(PinSignInTest, FiveWrongPinsBlockTheTenantForFiveMinutes)
{
    // Each of the five failures must still get the ordinary wrong-PIN answer; the block shows only
    // from the sixth call on.
    for (const auto* pin : {"100000", "200000", "300000", "400000", "500000"}) {
        const auto error = refusalOf([&] { pinSignIn(QStringLiteral("demo"), QString::fromLatin1(pin)); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->status(), QStringLiteral("permission-denied")) << pin;
    }
    // Now even the right PIN is refused, with the message the screen shows as it is.
    const auto blocked = refusalOf([&] { pinSignIn(QStringLiteral("demo"), QStringLiteral("111111")); });
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->httpStatus(), 429);
    EXPECT_EQ(blocked->status(), QStringLiteral("resource-exhausted"));
    EXPECT_EQ(blocked->message(), QStringLiteral("Too many attempts. Try again in 5 minutes."));

    // Another tenant is counted apart.
    EXPECT_EQ(pinSignIn(QStringLiteral("other"), QStringLiteral("111111")).value("uid", ""), "u_other_mgr");

    // Just before the first failure leaves the window the block holds; once it has left, sign-in works.
    setBackendClockOffsetMs(4 * 60 * 1000);
    // At 4 minutes (240,000 ms) the first failure is still inside the five-minute window, with a
    // minute to spare for a slow run.
    EXPECT_TRUE(refusalOf([&] { pinSignIn(QStringLiteral("demo"), QStringLiteral("111111")); }).has_value());
    // 330,000 ms is 30 seconds past the window, so all five failures are older than five minutes
    // by now.
    setBackendClockOffsetMs(5 * 60 * 1000 + 30 * 1000);
    EXPECT_EQ(pinSignIn(QStringLiteral("demo"), QStringLiteral("111111")).value("uid", ""), "u_manager");
}

TEST_F(PinSignInTest, TheCallLogKeepsNoPin)
{
    pinSignIn(QStringLiteral("demo"), QStringLiteral("222222"));
    // auto makes a copy of the list, so it does not depend on the life of the answer it is taken
    // from.
    const auto calls = admin("GET", QStringLiteral("calls"))["calls"];
    // Guards the indexing below, and shows that the admin request reading the log is not itself
    // listed.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("name", ""), "pinSignIn");
    EXPECT_EQ(calls[0].value("httpStatus", 0), 200);
    // The tenant id shows that the call's data is logged at all; without this check the missing
    // "pin" below could just mean an empty record.
    EXPECT_EQ(calls[0]["data"].value("tenantId", ""), "demo");
    EXPECT_FALSE(calls[0]["data"].contains("pin"));
}

}  // namespace
}  // namespace velbay::test
