/*
 * Follows a till session from signed out to signed in and back. PosSession is a plain value whose
 * signed-out state is marked by a stub cashier id, and copyWith derives a new value from an old
 * one. The notifier holds the current value, replaces it as the tenant, cashier and branch arrive,
 * and signals a change only when the new value differs.
 */
#include "core/session/pos_session.h"
#include "core/session/pos_session_notifier.h"

#include <gtest/gtest.h>

using namespace velbay;

TEST(PosSession, SignedOutRecordCarriesTheStubCashierAndCountsAsSignedOut)
{
    const auto session = PosSession::signedOut();
    EXPECT_EQ(session.tenantId, QString());
    EXPECT_EQ(session.cashierId, QStringLiteral("cashier-stub"));
    EXPECT_EQ(session.cashierName, QStringLiteral("Demo Cashier"));
    EXPECT_TRUE(session.branchIds.isEmpty());
    EXPECT_TRUE(session.permissions.isEmpty());
    EXPECT_FALSE(session.isSignedIn());
}

TEST(PosSession, IsSignedInOnlyWithARealCashierId)
{
    // Just the exact stub id and an empty id count as signed out. Nothing is trimmed or
    // case-folded, so a stub id with a leading space already passes as a real cashier.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("cashier-stub"), false}, {QString(), false},
        {QStringLiteral("u_cashier"), true},     {QStringLiteral("Cashier-Stub"), true},  // ids are compared exactly
        {QStringLiteral(" cashier-stub"), true},
    };
    for (const auto& [cashierId, signedIn] : cases) {
        auto session = PosSession::signedOut();
        session.cashierId = cashierId;
        EXPECT_EQ(session.isSignedIn(), signedIn) << cashierId.toStdString();
    }
}

TEST(PosSession, CopyWithReplacesOnlyTheGivenFields)
{
    PosSession base;
    base.tenantId = QStringLiteral("demo");
    base.branchId = QStringLiteral("br_mall");
    base.branchIds = {QStringLiteral("br_mall")};

    const auto unchanged = base.copyWith({});
    EXPECT_EQ(unchanged, base);

    // Fields left out of the braces stay unset and keep the value from base. Designated
    // initializers must follow the declaration order of the fields, so reordering that struct
    // breaks this call.
    const auto changed = base.copyWith({.cashierId = QStringLiteral("u_1"), .branchIds = QStringList{}});
    EXPECT_EQ(changed.cashierId, QStringLiteral("u_1"));
    EXPECT_TRUE(changed.branchIds.isEmpty());  // an empty list given is a change, not "keep"
    EXPECT_EQ(changed.tenantId, QStringLiteral("demo"));
    EXPECT_EQ(changed.branchId, QStringLiteral("br_mall"));
    // The name was not set on base, so it shows that a default-constructed session already carries
    // the stub cashier's name.
    EXPECT_EQ(changed.cashierName, QStringLiteral("Demo Cashier"));
}

TEST(PosSessionNotifier, FillsTheSessionInStepsAndSignsOutKeepingTheTenant)
{
    PosSessionNotifier notifier;
    int changes = 0;
    QObject::connect(&notifier, &StateHolderBase::changed, [&] { ++changes; });

    // setTenant trims surrounding whitespace, tabs included, whereas setCashier below stores the
    // tenant and the name untouched.
    notifier.setTenant(QStringLiteral("  demo \t"));
    EXPECT_EQ(notifier.value().tenantId, QStringLiteral("demo"));
    EXPECT_EQ(changes, 1);

    notifier.setCashier({.branchIds = {"b1"},
                         .cashierId = "u1",
                         .cashierName = " Ana ",
                         .permissions = {"*"},
                         .roleId = "manager",
                         .tenantId = " demo "});
    EXPECT_EQ(notifier.value().tenantId, QStringLiteral(" demo "));  // kept exactly as the sign-in gave it
    EXPECT_EQ(notifier.value().cashierName, QStringLiteral(" Ana "));
    EXPECT_TRUE(notifier.value().isSignedIn());

    notifier.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    // Signing in over an existing session is allowed without signing out first. It replaces the
    // cashier, permissions and branch list but leaves the selected branch, even though the new
    // list is empty.
    notifier.setCashier({.branchIds = {},
                         .cashierId = "u2",
                         .cashierName = "Bo",
                         .permissions = {},
                         .roleId = "cashier",
                         .tenantId = "demo"});
    EXPECT_EQ(notifier.value().branchId, QStringLiteral("b1"));  // an earlier branch stays until replaced
    EXPECT_TRUE(notifier.value().branchIds.isEmpty());           // the second sign-in wins, lists included
    EXPECT_TRUE(notifier.value().permissions.isEmpty());

    notifier.setTenant(QString());
    EXPECT_EQ(notifier.value().cashierId, QStringLiteral("u2"));  // only the tenant changes

    // The tenant was just cleared, so it is set again to give signOut something to keep.
    notifier.setTenant(QStringLiteral("demo"));
    notifier.signOut();
    // Comparing with the whole signed-out record proves that the cashier, role and selected branch
    // all go back to their signed-out values, with the tenant as the one exception.
    auto expected = PosSession::signedOut();
    expected.tenantId = QStringLiteral("demo");
    EXPECT_EQ(notifier.value(), expected);
    EXPECT_FALSE(notifier.value().isSignedIn());

    // The count is taken after the first signOut, because that one does change the value. The
    // second produces the same record and must leave the count alone.
    const int before = changes;
    notifier.signOut();
    EXPECT_EQ(changes, before);  // an equal value notifies nobody
}
