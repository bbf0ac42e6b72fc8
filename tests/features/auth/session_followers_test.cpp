// What follows the session: the branch users, the current actor, the token keep-alive, the role's name.
#include "core/cloud/cloud_providers.h"
#include "core/session/current_actor.h"
#include "features/auth/auth_token_keep_alive.h"
#include "features/auth/role_display_name.h"
#include "support/cloud_clients.h"
#include "support/event_loop.h"
#include "support/test_container.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velbay;

namespace {

// The id doubles as the name. The PIN hash and the branch ids are not set, as the tests here do
// not need them.
BranchUser cachedUser(const char* id, const char* role, QStringList permissions, int discount, int voidLimit)
{
    BranchUser user;
    user.id = QString::fromLatin1(id);
    user.name = user.id;
    user.roleId = QString::fromLatin1(role);
    user.permissions = std::move(permissions);
    user.discountLimitPercent = discount;
    user.voidLimitPiastres = voidLimit;
    return user;
}

// A container whose cloud cannot be reached: every read fails at once.
struct OfflineTill {
    OfflineTill()
    {
        // Both addresses are loopback ports that refuse connections, so a request ends in an error
        // instead of waiting for a timeout.
        auto settings = cloud::CloudSettings::local(QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("p"));
        test::useCloudClients(test.container(), settings, network);
    }

    PosSessionNotifier& session() { return test.container().read(posSessionProvider); }
    BranchUsersNotifier& branchUsers() { return test.container().read(branchUsersProvider); }

    // Declared before the container so that it is destroyed after it: the cloud clients made in
    // the constructor are handed this manager.
    QNetworkAccessManager network;
    test::TestContainer test;
};

// The refused connection is reported through the event loop; the bound only stops a broken test.
void waitUntilLoaded(BranchUsersNotifier& users)
{
    // qWaitFor keeps the event loop running while it polls. A plain loop would block the very
    // events that end the loading. The bound is 120,000 ms, two minutes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !users.value().isLoading(); }, 120'000));
}

}  // namespace

TEST(CurrentActor, TakesTheSessionFirstThenTheCachedUserThenTheFallbacks)
{
    PosSession session;
    session.cashierId = QStringLiteral("u1");
    session.cashierName = QStringLiteral("Ana");
    // The manager u0 stands first with other limits, so a lookup that took the first user instead
    // of the one whose id is the cashierId would give 100 and 9, not 25 and 700.
    const QList<BranchUser> cached{cachedUser("u0", "manager", {"*"}, 100, 9), cachedUser("u1", "lead", {}, 25, 700)};

    struct Case {
        const char* name;
        QString roleId;
        QStringList permissions;
        // No value means the users have not been loaded. A list without the cashier means they
        // have, and he is not in it. Both end in the same fallbacks.
        std::optional<QList<BranchUser>> users;
        QString expectedRole;
        QStringList expectedPermissions;
        int discount;
        std::int64_t voidLimit;
    };
    // The session's role and permissions win when they are filled, but the limits come from the
    // cached user even then: the first case keeps the role "cashier" with the lead's 25 and 700.
    // In the second the cached user's empty permission list is taken as it is, and the fallback
    // keys are not added to it.
    const Case cases[] = {
        {"session values win", "cashier", {"pos.access"}, cached, "cashier", {"pos.access"}, 25, 700},
        {"cached user fills the gaps, even with no permissions", "", {}, cached, "lead", {}, 25, 700},
        {"no users yet", "", {}, std::nullopt, "cashier", {"pos.access", "pos.order.create"}, 10, 5000},
        {"not among the users",
         "",
         {},
         QList<BranchUser>{cached[0]},
         "cashier",
         {"pos.access", "pos.order.create"},
         10,
         5000},
    };
    for (const auto& c : cases) {
        // The one session object serves all the cases, so both fields are set anew each round,
        // also when they are empty.
        session.roleId = c.roleId;
        session.permissions = c.permissions;
        const BranchUser actor = currentActorFor(session, c.users);
        EXPECT_EQ(actor.id, QStringLiteral("u1")) << c.name;
        EXPECT_EQ(actor.name, QStringLiteral("Ana")) << c.name;
        EXPECT_EQ(actor.roleId, c.expectedRole) << c.name;
        EXPECT_EQ(actor.permissions, c.expectedPermissions) << c.name;
        EXPECT_EQ(actor.discountLimitPercent, c.discount) << c.name;
        EXPECT_EQ(actor.voidLimitPiastres, c.voidLimit) << c.name;
        EXPECT_FALSE(actor.pinHash) << c.name;
        EXPECT_TRUE(actor.branchIds.isEmpty()) << c.name;
    }
}

TEST(BranchUsersFollowTheSession, EmptyWithoutABranchAndTheCachedCopyWhenTheCloudFails)
{
    OfflineTill till;
    // Without a branch the answer is ready at once and empty, with no loading phase to wait for.
    EXPECT_TRUE(till.branchUsers().value().isReady());
    EXPECT_TRUE(till.branchUsers().value().data->isEmpty());

    QList<BranchUser> cached{cachedUser("u_mgr", "manager", {"*"}, 100, 1)};
    auto array = nlohmann::ordered_json::array();
    array.push_back(cached[0].toJson());
    // The copy has to be stored before the branch is chosen, because choosing it starts the load.
    // The key is made of the tenant and the branch, so both must equal what the session is given
    // below.
    till.test.preferences().setString(UsersRepository::shadowKey("demo", "b1"), QString::fromStdString(array.dump()));

    // Held by reference over the session changes below, so the later checks read the rebuilt value
    // of this same actor.
    auto& actor = till.test.container().read(currentActorProvider);
    till.session().setTenant(QStringLiteral("demo"));
    // Role and permissions are left empty on purpose: values given here would win over the cached
    // user, and the check for "manager" could not show that the users had arrived.
    till.session().setCashier({.branchIds = {},
                               .cashierId = "u_mgr",
                               .cashierName = "M",
                               .permissions = {},
                               .roleId = "",
                               .tenantId = "demo"});
    till.session().selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    // Still loading here, because the refused connection can only be noticed once the event loop
    // runs again.
    EXPECT_TRUE(till.branchUsers().value().isLoading());
    waitUntilLoaded(till.branchUsers());
    ASSERT_TRUE(till.branchUsers().value().isReady());
    EXPECT_EQ(*till.branchUsers().value().data, cached);
    EXPECT_EQ(actor.value().roleId, QStringLiteral("manager"));  // rebuilt with the users
    EXPECT_EQ(actor.value().discountLimitPercent, 100);

    // This branch has a stored copy that is not valid JSON, so neither the cloud nor the device
    // can answer and the load ends as failed, not as an empty list.
    till.test.preferences().setString(UsersRepository::shadowKey("demo", "b2"), QStringLiteral("{broken"));
    till.session().selectBranch(QStringLiteral("b2"), QStringLiteral("Mall"));
    waitUntilLoaded(till.branchUsers());
    EXPECT_TRUE(till.branchUsers().value().hasFailed());
    EXPECT_EQ(actor.value().roleId, QStringLiteral("cashier"));  // as with no users
}

TEST(RoleDisplayName, BuiltInRolesSpeakTheScreensLanguageWithoutTheirDocument)
{
    struct Case {
        QString roleId;
        QString arabic;
        QString english;
    };
    const Case cases[] = {
        {"cashier", "كاشير", "Cashier"},
        {"manager", "مدير", "Manager"},
        {"owner", "المالك", "Owner"},
        {"branch_manager", "Branch Manager", "Branch Manager"},  // the restaurant's own role: its id, readable
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roleNameWithoutDocument(c.roleId, AppLanguage::Arabic), c.arabic);
        EXPECT_EQ(roleNameWithoutDocument(c.roleId, AppLanguage::English), c.english);
        // An empty document comes to the same name as no document at all.
        EXPECT_EQ(roleDisplayName({}, c.roleId, AppLanguage::Arabic), c.arabic);
    }

    OfflineTill till;  // the role document cannot be read, as with the cloud down
    // Read before the cashier is set, so the name has to follow a later change of the session.
    auto& name = till.test.container().read(roleDisplayNameProvider);
    till.session().setCashier({.branchIds = {},
                               .cashierId = "u1",
                               .cashierName = "A",
                               .permissions = {},
                               .roleId = "cashier",
                               .tenantId = "demo"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !name.value().isLoading(); }, 120'000));
    // The failed read ends in a usable name, not in an error. No language is set in this test, so
    // the Arabic name shows the language a new container starts with.
    EXPECT_EQ(name.value().data, QStringLiteral("كاشير"));
}

// A cashier who leads another branch is its manager there: the name is of the role held at the chosen branch.
TEST(RoleDisplayName, IsTheRoleHeldAtTheChosenBranch)
{
    OfflineTill till;
    auto array = nlohmann::ordered_json::array();
    array.push_back(cachedUser("u_lead", "manager", {"*"}, 100, 1).toJson());
    // Only b2 has stored staff, and there the cashier's id carries the role "manager", while the
    // session below says "cashier".
    till.test.preferences().setString(UsersRepository::shadowKey("demo", "b2"), QString::fromStdString(array.dump()));
    auto& name = till.test.container().read(roleDisplayNameProvider);
    till.session().setTenant(QStringLiteral("demo"));
    till.session().setCashier({.branchIds = {"b1", "b2"},
                               .cashierId = "u_lead",
                               .cashierName = "L",
                               .permissions = {},
                               .roleId = "cashier",
                               .tenantId = "demo"});
    // Seeing the session's own role first makes sure that the change awaited below comes from
    // choosing the branch. The wait is for the text itself, so it does not depend on how many
    // loading steps lie between.
    EXPECT_TRUE(QTest::qWaitFor([&] { return name.value().data == QStringLiteral("كاشير"); }, 120'000));
    // Here the branch's record decides over the session's filled role, the other way round from
    // currentActorFor, where the session's role wins.
    till.session().selectBranch(QStringLiteral("b2"), QStringLiteral("Mall"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return name.value().data == QStringLiteral("مدير"); }, 120'000))
        << name.value().data.value_or(QString()).toStdString();
}

TEST(TokenKeepAlive, RunsOneTimerOnlyWhileTheSessionHasATenantAndACashier)
{
    OfflineTill till;
    // The read is what brings the keep-alive into being. The reference is not used afterwards,
    // since its effect is seen in the number of timers on the test clock.
    auto& keepAlive = till.test.container().read(authTokenKeepAliveProvider);
    Q_UNUSED(keepAlive);
    const int baseline = till.test.clock().activeTimers();
    EXPECT_EQ(baseline, 0);  // no tenant yet

    till.session().setTenant(QStringLiteral("demo"));  // the signed-out cashier "cashier-stub" counts
    EXPECT_EQ(till.test.clock().activeTimers(), 1);
    till.session().setCashier({.branchIds = {},
                               .cashierId = "u1",
                               .cashierName = "A",
                               .permissions = {},
                               .roleId = "cashier",
                               .tenantId = "demo"});
    // Lets queued work finish, so that a second timer started late would be counted too.
    test::settle();
    EXPECT_EQ(till.test.clock().activeTimers(), 1);                  // restarted, never doubled
    till.test.clock().advance(AuthTokenKeepAlive::kIntervalMs * 3);  // nobody signed in to the cloud: nothing to do
    test::settle();
    // Clearing the tenant is enough to stop the timer.
    till.session().setTenant(QString());
    test::settle();
    EXPECT_EQ(till.test.clock().activeTimers(), 0);
}

TEST(RoleDisplayName, PrefersTheNameOfTheLanguageAndFallsBackToTheRoleId)
{
    using cloud::Map;
    using cloud::Value;
    struct Case {
        Map document;
        AppLanguage language;
        QString expected;
    };
    // A name counts only if it is a string with something left after trimming. So "  " in Arabic
    // gives way to " Manager ", shown as "Manager", a missing English name gives way to the Arabic
    // one, and the number 5 is passed over in favour of the role id made readable.
    const Case cases[] = {
        {{{"name", Value("Manager")}, {"nameAr", Value("مدير")}}, AppLanguage::Arabic, "مدير"},
        {{{"name", Value("Manager")}, {"nameAr", Value("مدير")}}, AppLanguage::English, "Manager"},
        {{{"name", Value(" Manager ")}, {"nameAr", Value("  ")}}, AppLanguage::Arabic, "Manager"},
        {{{"nameAr", Value("مدير")}}, AppLanguage::English, "مدير"},
        {{{"name", Value(5)}}, AppLanguage::English, "Branch Manager"},
        {{}, AppLanguage::Arabic, "Branch Manager"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roleDisplayName(c.document, QStringLiteral("branch_manager"), c.language), c.expected);
    }

    OfflineTill till;  // the read fails: the role id made readable
    auto& name = till.test.container().read(roleDisplayNameProvider);
    // The data must be present and empty: an optional without a value would not equal QString().
    EXPECT_EQ(name.value().data, QString());
    till.session().setCashier({.branchIds = {},
                               .cashierId = "u1",
                               .cashierName = "A",
                               .permissions = {},
                               .roleId = "night-shift lead",
                               .tenantId = "demo"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !name.value().isLoading(); }, 120'000));
    // The hyphen parts words as the space does, and each word gets a capital: "night-shift lead"
    // becomes "Night Shift Lead".
    EXPECT_EQ(name.value().data, QStringLiteral("Night Shift Lead"));
}
