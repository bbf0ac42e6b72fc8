/*
 * Checks how staff records are synced from the cloud, cached, and used to sign in or approve by
 * PIN. The emulator tests write tenant documents with seedStaff(), then call sync(), which fills
 * the preferences that loadShadow() and offlineSignIn() read back, so the seeding and sync must
 * come first. The remaining tests bypass the cloud: they put cached JSON or user lists in place by
 * hand and give the repository a document store it has no need to reach. PIN failures and the
 * lockout also live in preferences, and their time comes from the test container's clock, which is
 * advanced instead of waiting.
 */
#include "core/repositories/users_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/session/role.h"
#include "core/utils/password_hash.h"
#include "support/cloud_fixture_support.h"
#include "support/fake_clock.h"
#include "support/test_container.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace velbay;
using cloud::Array;
using cloud::Map;
using cloud::Value;

namespace {

// A bcrypt hash that the PIN 111111 matches. Having it fixed lets a test tell a hash that was kept
// as it is from one made during the sync.
const QString kHash111111 = QStringLiteral("$2b$10$yjUJRGGzsLOv6agAr2J/LubVe5X/MaseRrSrQ/KYWMl4jewe2ff.K");

// Keeps the list's order, so comparing the result checks the sorting by id as well as the
// membership.
QStringList idsOf(const QList<BranchUser>& users)
{
    QStringList ids;
    for (const auto& user : users) {
        ids.append(user.id);
    }
    return ids;
}

// The pointer leads into the caller's list, so that list must stay alive and unchanged while it is
// used; passing a temporary would leave it dangling. An absent id gives nullptr.
const BranchUser* find(const QList<BranchUser>& users, const QString& id)
{
    for (const auto& user : users) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

Value texts(const QStringList& list)
{
    Array array;
    for (const auto& text : list) {
        array.emplace_back(text);
    }
    return Value(array);
}

// The staff of one tenant in the emulator, written with admin rights, and a repository reading them.
class UsersRepositoryOnEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an emulator the store is null and the test is skipped here, before a repository
        // is built on it; GoogleTest then does not run the test body.
        m_cloud = test::emulatorStore(QStringLiteral("users-repository"));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud in this run";
        }
        m_repository = std::make_unique<UsersRepository>(m_cloud->store, m_test.preferences(), m_test.clock());
    }

    void put(const QString& path, Map data)
    {
        // Waiting for each write means that a sync started afterwards reads the finished data.
        test::await(m_cloud->store.set(cloud::DocumentPath::parse(path), std::move(data)));
    }

    void seedStaff()
    {
        // A missing PIN leaves the pinHash key out altogether. Fields such as branchIds are also
        // absent unless added afterwards, which makes the user serve every branch.
        const auto user = [](const char* name, const char* role, std::optional<Value> pin = {}) {
            Map data{{"name", Value(name)}, {"roleId", Value(role)}, {"active", Value(true)}};
            if (pin) {
                data.emplace("pinHash", *pin);
            }
            return data;
        };
        put("tenants/t1/users/u_mgr", user("Manager", "manager", Value(kHash111111)));
        // Serves both branches but holds a different role in b2: the branchRoles entry wins there,
        // while b1 falls back to the document's cashier role.
        auto lead = user("Lead", "cashier", Value("444444"));
        lead.emplace("branchIds", texts({"b1", "b2"}));
        lead.emplace("branchRoles", Value(Map{{"b2", Value("manager")}}));
        put("tenants/t1/users/u_lead", lead);
        auto onlyB2 = user("Only B2", "cashier", Value("777777"));
        onlyB2.emplace("branchIds", texts({"b2"}));
        put("tenants/t1/users/u_b2", onlyB2);
        // Two edge cases in one user. branchIds names only b9, yet the b1 key in branchRoles is
        // enough to be listed in b1, and its empty value leaves the document's own role in force.
        auto blankRole = user("Blank branch role", "cashier");
        blankRole.emplace("branchRoles", Value(Map{{"b1", Value("")}}));
        blankRole.emplace("branchIds", texts({"b9"}));
        put("tenants/t1/users/u_blank", blankRole);
        put("tenants/t1/users/u_custom", user("Storekeeper", "storekeeper", Value("555555")));
        // No role document is written for this id and no built-in role supplies rights, so the
        // user is still listed but holds no permission.
        put("tenants/t1/users/u_ghost", user("Ghost role", "ghost"));
        auto inactive = user("Former", "manager", Value("888888"));
        // The helper has already set this key to true, so it is overwritten here instead of added.
        inactive["active"] = Value(false);
        put("tenants/t1/users/u_former", inactive);
        // A document without a name is left out of both the branch lists and the tenant copy.
        put("tenants/t1/users/u_noname", Map{{"roleId", Value("manager")}, {"active", Value(true)}});
        // The limit of 5.9 must come out as 5, the fraction dropped and not rounded. The void
        // limit sits under a key the repository does not read, so it comes out as 0.
        put("tenants/t1/config/roles/items/storekeeper", Map{{"permissions", texts({"inventory.*"})},
                                                             {"discountLimitPercent", Value(5.9)},
                                                             {"voidLimitPiastres", Value(900)},
                                                             {"name", Value("Storekeeper")}});
        put("tenants/t1/config/roles/items/cashier", Map{{"permissions", texts({"pos.access"})},
                                                         {"discountLimitPercent", Value(7)},
                                                         {"voidLimit_piastres", Value(700)}});
    }

    QList<BranchUser> sync(const QString& branchId)
    {
        return test::await(m_repository->syncFromFirestore(branchId, QStringLiteral("t1")));
    }

    // Members are destroyed in reverse order, so the repository goes before the store and the
    // container it was built from. Keep it declared last.
    test::TestContainer m_test;
    std::unique_ptr<test::EmulatorStore> m_cloud;
    std::unique_ptr<UsersRepository> m_repository;
};

}  // namespace

// One sync for each of two branches over the same documents shows three things: who is listed,
// which role counts in that branch, and how the role's permissions and limits reach the user.
TEST_F(UsersRepositoryOnEmulator, BranchListHoldsWhoServesTheBranchWithTheRoleHeldThere)
{
    seedStaff();
    const auto b1 = sync(QStringLiteral("b1"));
    EXPECT_EQ(idsOf(b1), (QStringList{"u_blank", "u_custom", "u_ghost", "u_lead", "u_mgr"}));

    const auto* lead = find(b1, QStringLiteral("u_lead"));
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->roleId, QStringLiteral("cashier"));
    EXPECT_EQ(lead->permissions, QStringList{"pos.access"});  // the role document replaces the built-in role
    EXPECT_EQ(lead->discountLimitPercent, 7);
    EXPECT_EQ(lead->voidLimitPiastres, 700);
    EXPECT_EQ(lead->branchIds, (QStringList{"b1", "b2"}));

    EXPECT_EQ(find(b1, QStringLiteral("u_blank"))->roleId, QStringLiteral("cashier"));
    const auto* custom = find(b1, QStringLiteral("u_custom"));
    EXPECT_EQ(custom->permissions, QStringList{"inventory.*"});
    EXPECT_EQ(custom->discountLimitPercent, 5);
    EXPECT_EQ(custom->voidLimitPiastres, 0);  // the role document spells the key wrongly
    const auto* ghost = find(b1, QStringLiteral("u_ghost"));
    EXPECT_TRUE(ghost->permissions.isEmpty());
    EXPECT_FALSE(ghost->pinHash);
    EXPECT_EQ(find(b1, QStringLiteral("u_mgr"))->permissions, QStringList{"*"});

    // The same staff seen from b2: u_b2 joins, u_blank drops out because neither of its branch
    // fields names b2, and u_lead is now a manager. No manager role document exists here, so the
    // built-in "*" applies.
    const auto b2 = sync(QStringLiteral("b2"));
    EXPECT_EQ(idsOf(b2), (QStringList{"u_b2", "u_custom", "u_ghost", "u_lead", "u_mgr"}));
    EXPECT_EQ(find(b2, QStringLiteral("u_lead"))->roleId, QStringLiteral("manager"));
    EXPECT_EQ(find(b2, QStringLiteral("u_lead"))->permissions, QStringList{"*"});
}

// Any tenant user with rights to a role or a colleague's document could damage it: the staff sync still
// refreshes everyone else, and the holders of a damaged role get no permission at all.
TEST_F(UsersRepositoryOnEmulator, ADamagedDocumentIsLeftOutAndTheRestRefreshed)
{
    seedStaff();
    const auto holder = [](const char* role) {
        return Map{{"name", Value("Holder")}, {"roleId", Value(role)}, {"active", Value(true)}};
    };
    // Each document has one member of the wrong type. The "manager" one matters most: its
    // permissions are well formed and a built-in role of that name exists, yet neither may be used
    // once the limit is unreadable.
    const struct {
        const char* role;
        Map document;
    } damagedRoles[] = {
        {"limit_as_text", Map{{"permissions", texts({"pos.access"})}, {"discountLimitPercent", Value("ten")}}},
        {"void_as_list", Map{{"permissions", texts({"pos.access"})}, {"voidLimit_piastres", texts({"1"})}}},
        {"permissions_as_text", Map{{"permissions", Value("*")}}},
        {"manager", Map{{"permissions", texts({"*"})}, {"discountLimitPercent", Value(Map{})}}},
    };
    for (const auto& damaged : damagedRoles) {
        put(QStringLiteral("tenants/t1/config/roles/items/") + QString::fromLatin1(damaged.role), damaged.document);
        put(QStringLiteral("tenants/t1/users/u_") + QString::fromLatin1(damaged.role), holder(damaged.role));
    }
    // Damage in a user document, unlike damage in a role, removes the user: neither this one nor
    // the one with branchIds as text appears in the list expected below.
    auto pinAsNumber = holder("cashier");
    pinAsNumber.emplace("pinHash", Value(123456));
    put("tenants/t1/users/u_pin_number", pinAsNumber);
    auto branchesAsText = holder("cashier");
    branchesAsText.emplace("branchIds", Value("b1"));
    put("tenants/t1/users/u_branches_text", branchesAsText);
    put("tenants/t1/users/u_new", Map{{"name", Value("New")}, {"roleId", Value("cashier")}, {"active", Value(true)}});

    const auto b1 = sync(QStringLiteral("b1"));
    EXPECT_EQ(idsOf(b1), (QStringList{"u_blank", "u_custom", "u_ghost", "u_lead", "u_limit_as_text", "u_manager",
                                      "u_mgr", "u_new", "u_permissions_as_text", "u_void_as_list"}));
    // u_mgr was seeded before the damage and shares the manager role, so it loses its rights too.
    // Falling back to the built-in role would give it "*" and fail here.
    for (const char* id : {"u_limit_as_text", "u_void_as_list", "u_permissions_as_text", "u_manager", "u_mgr"}) {
        const auto* user = find(b1, QString::fromLatin1(id));
        ASSERT_TRUE(user) << id;
        EXPECT_TRUE(user->permissions.isEmpty()) << id;
        EXPECT_EQ(user->discountLimitPercent, 0) << id;
    }
    EXPECT_EQ(find(b1, QStringLiteral("u_new"))->permissions, QStringList{"pos.access"});
    // The tenant-wide copy must be rewritten as well, although some documents were unreadable; a
    // user added in the same round proves it.
    const auto tenantCopy = m_test.preferences().string(UsersRepository::tenantShadowKey(QStringLiteral("t1")));
    ASSERT_TRUE(tenantCopy);
    EXPECT_TRUE(tenantCopy->contains(QStringLiteral("u_new")));
    EXPECT_FALSE(tenantCopy->contains(QStringLiteral("u_pin_number")));
}

// A sync writes one copy for the branch and one for the whole tenant. Plain PINs must have become
// hashes in both before they are stored.
TEST_F(UsersRepositoryOnEmulator, CachesBothCopiesWithBcryptHashesOnly)
{
    seedStaff();
    const auto b1 = sync(QStringLiteral("b1"));
    EXPECT_EQ(m_repository->loadShadow(QStringLiteral("b1"), QStringLiteral("t1")), b1);

    const auto tenantText = m_test.preferences().string(UsersRepository::tenantShadowKey(QStringLiteral("t1")));
    ASSERT_TRUE(tenantText);
    const auto tenantCopy = nlohmann::json::parse(tenantText->toStdString());
    QStringList ids;
    for (const auto& entry : tenantCopy) {
        ids.append(QString::fromStdString(entry["id"].get<std::string>()));
        // Counts the members of the JSON object, so adding or dropping a cached field means
        // changing this number. A user without a PIN still has the pinHash key, holding null.
        EXPECT_EQ(entry.size(), 8u);
        if (!entry["pinHash"].is_null()) {
            EXPECT_TRUE(looksLikeBcrypt(QString::fromStdString(entry["pinHash"].get<std::string>()))) << entry.dump();
        }
    }
    // The tenant copy holds active users of every branch, u_b2 and u_blank included, sorted by id.
    // The positions used below follow from this order: 4 is u_lead and 5 is u_mgr.
    EXPECT_EQ(ids, (QStringList{"u_b2", "u_blank", "u_custom", "u_ghost", "u_lead", "u_mgr"}));
    EXPECT_EQ(tenantCopy[4]["roleId"], "cashier");  // the tenant copy keeps the document's own role
    EXPECT_FALSE(tenantText->contains(QStringLiteral("444444")));
    EXPECT_FALSE(
        m_test.preferences().string(UsersRepository::shadowKey("t1", "b1"))->contains(QStringLiteral("444444")));
    EXPECT_EQ(tenantCopy[5]["pinHash"], kHash111111.toStdString());  // a bcrypt value is kept as it is
}

TEST_F(UsersRepositoryOnEmulator, OfflineSignInFindsTheFirstCachedUserWithTheTypedPin)
{
    seedStaff();
    // Sign-in reads the tenant copy only, which this sync writes; the b1 list it returns is not
    // needed.
    sync(QStringLiteral("b1"));
    const auto signIn = [&](const char* pin, const char* tenant = "t1") {
        const auto user =
            test::await(m_repository->offlineSignIn(QString::fromLatin1(pin), QString::fromLatin1(tenant)));
        return user ? user->id : QStringLiteral("none");
    };
    EXPECT_EQ(signIn("444444"), QStringLiteral("u_lead"));  // a plain PIN, now cached as a hash
    EXPECT_EQ(signIn("111111"), QStringLiteral("u_mgr"));
    EXPECT_EQ(signIn("777777"), QStringLiteral("u_b2"));  // the tenant copy ignores branches
    EXPECT_EQ(signIn("888888"), QStringLiteral("none"));  // inactive users are not cached
    EXPECT_EQ(signIn("000000"), QStringLiteral("none"));
    EXPECT_EQ(signIn("444444", "t2"), QStringLiteral("none"));  // nothing cached for that tenant
}

namespace {

// Runs the event loop until the global thread pool has picked up background work (a bcrypt hash or
// check): the moment a coroutine of the repository waits for it. The work takes a good part of a second,
// so the task is still waiting when this returns.
template <class T>
void waitForBackgroundWork(const QCoro::Task<T>& task)
{
    // Also stops when the task finishes early, so a task that never needs the pool fails the
    // assertion below instead of looping forever. Any active pool thread ends the loop, so
    // unrelated work must not be running. Each pass handles events for at most about 5 ms.
    while (QThreadPool::globalInstance()->activeThreadCount() == 0 && !task.isReady()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_FALSE(task.isReady());
}

}  // namespace

// The container owning the repository can close while a staff read or a PIN check is on its way; the
// coroutine then ends with an error, writing neither cached copy nor strike.
TEST_F(UsersRepositoryOnEmulator, ARepositoryClosedWhileItWaitsEndsTheWaitWithoutTouchingIt)
{
    seedStaff();
    const QString tenantCopy = UsersRepository::tenantShadowKey(QStringLiteral("t1"));

    // First wait: the cloud read is pending when the repository is destroyed. The task is held
    // separately, so it can still be awaited and must report the error.
    auto reading = m_repository->syncFromFirestore(QStringLiteral("b1"), QStringLiteral("t1"));
    m_repository.reset();
    EXPECT_THROW(test::await(std::move(reading)), std::runtime_error);
    EXPECT_FALSE(m_test.preferences().string(tenantCopy));

    m_repository = std::make_unique<UsersRepository>(m_cloud->store, m_test.preferences(), m_test.clock());
    // Second wait: the read is done and hashing has begun. The three PINs belong to u_lead, u_b2
    // and u_custom; u_former has one too, but inactive users are dropped before hashing.
    auto hashing = m_repository->syncTenantStaff(QStringLiteral("t1"));  // three plain PINs to hash
    waitForBackgroundWork(hashing);
    m_repository.reset();
    EXPECT_THROW(test::await(std::move(hashing)), std::runtime_error);
    EXPECT_FALSE(m_test.preferences().string(tenantCopy));

    m_repository = std::make_unique<UsersRepository>(m_cloud->store, m_test.preferences(), m_test.clock());
    // Third wait: a full sync supplies the staff first. The PIN 000000 matches nobody, so a check
    // allowed to finish would have recorded a strike.
    const auto staff = sync(QStringLiteral("b1"));
    auto checking = m_repository->verifyManagerPin(QStringLiteral("000000"), QStringLiteral("pos.access"), staff);
    waitForBackgroundWork(checking);
    m_repository.reset();
    EXPECT_THROW(test::await(std::move(checking)), std::runtime_error);
    EXPECT_FALSE(m_test.preferences().string(UsersRepository::kStrikesKey));
    // Lets bcrypt work still in the pool finish before the fixture is torn down.
    QThreadPool::globalInstance()->waitForDone();
}

// Works on cached text written by hand, so it can hold entries a sync would not produce, including
// plain digits in pinHash, which still match a typed PIN.
TEST(OfflineSignIn, TakesTheFirstMatchAndSkipsDamagedEntries)
{
    test::TestContainer test;
    QNetworkAccessManager network;
    cloud::FirestoreDocumentStore unused(cloud::CloudSettings::local("127.0.0.1:1", "127.0.0.1:1", "p"), &network,
                                         nullptr);
    UsersRepository repository(unused, test.preferences(), test.clock());
    const QString key = UsersRepository::tenantShadowKey(QStringLiteral("t"));

    // The number 7 and the entry without an id are skipped. Entries a and b then share a PIN, and
    // the earlier one wins.
    test.preferences().setString(
        key, QStringLiteral(R"([7,{"id":"a","name":"A","roleId":"cashier","pinHash":"123456"},)"
                            R"({"name":"no id"},{"id":"b","name":"B","roleId":"manager","pinHash":"123456"}])"));
    const auto first = test::await(repository.offlineSignIn(QStringLiteral("123456"), QStringLiteral("t")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, QStringLiteral("a"));

    // One entry with a member of the wrong type is left out; everyone else still signs in.
    test.preferences().setString(
        key, QStringLiteral(R"([{"id":"a","name":"A","roleId":"r","pinHash":5},)"
                            R"({"id":"b","name":"B","roleId":"r","permissions":"*","pinHash":"111111"},)"
                            R"({"id":"c","name":"C","roleId":"r","pinHash":"123456"}])"));
    const auto survivor = test::await(repository.offlineSignIn(QStringLiteral("123456"), QStringLiteral("t")));
    ASSERT_TRUE(survivor);
    EXPECT_EQ(survivor->id, QStringLiteral("c"));
    // Entry b holds this very PIN, but its permissions are text instead of a list, so the whole
    // entry is dropped and cannot sign in.
    EXPECT_FALSE(test::await(repository.offlineSignIn(QStringLiteral("111111"), QStringLiteral("t"))));

    // Damage to the copy as a whole is an error, not a "no match": the first text does not parse,
    // and the second is valid JSON but an object where a list is expected.
    for (const char* damaged : {"not json", R"({"id":"a"})"}) {
        test.preferences().setString(key, QString::fromLatin1(damaged));
        EXPECT_ANY_THROW(test::await(repository.offlineSignIn(QStringLiteral("123456"), QStringLiteral("t"))))
            << damaged;
    }
}

namespace {

// A lockout scenario step: a PIN typed for a permission after some time has passed, and what follows.
struct Step {
    std::int64_t afterMs;
    const char* pin;
    const char* permission;
    const char* expected;  // an approver's id, "none", or "locked <seconds>"
    int strikesAfter;
};

}  // namespace

// Runs one repository through a single timeline, so each step depends on the strikes and the
// lockout left by the steps before it. Inserting or reordering steps changes the expected values
// after them.
TEST(ManagerPinCheck, ThreeWrongPinsInARowLockTheDeviceForFiveMinutes)
{
    test::TestContainer test;
    QNetworkAccessManager network;
    cloud::FirestoreDocumentStore unused(cloud::CloudSettings::local("127.0.0.1:1", "127.0.0.1:1", "p"), &network,
                                         nullptr);
    UsersRepository repository(unused, test.preferences(), test.clock());

    auto cashier = *BranchUser::fromJson(
        nlohmann::json::parse(R"({"id":"u_cash","name":"C","roleId":"cashier","pinHash":"222222"})"));
    // The JSON has no permissions, so they are taken from the built-in role; steps 3 and 4 rely on
    // its holding one key and lacking the other.
    cashier.permissions = Role::builtIn(QStringLiteral("cashier"))->permissions;
    auto manager = *BranchUser::fromJson(
        nlohmann::json::parse(R"({"id":"u_mgr","name":"M","roleId":"manager","permissions":["*"]})"));
    manager.pinHash = kHash111111;
    auto nameless = *BranchUser::fromJson(
        nlohmann::json::parse(R"({"id":"","name":"?","roleId":"manager","permissions":["*"],"pinHash":"999999"})"));
    // Seven digits starting with the six typed in step 6: a comparison by prefix would wrongly
    // approve it.
    auto longPin = *BranchUser::fromJson(nlohmann::json::parse(
        R"({"id":"u_long","name":"L","roleId":"manager","permissions":["*"],"pinHash":"3333333"})"));
    const QList<BranchUser> users{cashier, manager, nameless, longPin};

    // The third strike, at step 6, starts the lockout and sets the count back to 0. From there the
    // steps add 0, 1, 1000, 298,988 and 11 ms, together exactly 300,000, so the last one shows
    // that the lockout is already over at the very millisecond it expires. With 11 ms left, the
    // step before still reports 1 second.
    const Step steps[] = {
        {0, "000000", "pos.order.void", "none", 1},
        {10, "000000", "pos.order.void", "none", 2},
        {10, "111111", "pos.price.override", "u_mgr", 0},     // two strikes, then a right PIN: cleared
        {10, "222222", "pos.order.void", "u_cash", 0},        // the built-in cashier role holds this key
        {10, "222222", "pos.price.override", "none", 1},      // but not this one: counted like a wrong PIN
        {10, "999999", "pos.order.void", "none", 2},          // a matching user without an id approves nothing
        {10, "333333", "pos.order.void", "none", 0},          // seven stored digits never match six: third strike
        {0, "111111", "pos.order.void", "locked 300", 0},     // a right PIN is not even compared
        {1, "111111", "pos.order.void", "locked 300", 0},     // 299.999 s, rounded up
        {1000, "000000", "pos.order.void", "locked 299", 0},  // no strike while locked
        {298'988, "111111", "pos.order.void", "locked 1", 0},
        {11, "111111", "pos.order.void", "u_mgr", 0},  // the lockout is over
    };
    int index = 0;
    for (const auto& step : steps) {
        test.clock().advance(step.afterMs);
        QString outcome;
        // Approval, refusal and lockout arrive as a value, an empty result and an exception;
        // turning each into text lets one column of the table describe them all.
        try {
            const auto approval = test::await(repository.verifyManagerPin(QString::fromLatin1(step.pin),
                                                                          QString::fromLatin1(step.permission), users));
            outcome = approval ? approval->userId : QStringLiteral("none");
        } catch (const OverrideLockedOut& locked) {
            outcome = QStringLiteral("locked %1").arg(locked.secondsLeft());
        }
        EXPECT_EQ(outcome, QString::fromLatin1(step.expected)) << "step " << index;
        EXPECT_EQ(repository.strikes(), step.strikesAfter) << "step " << index;
        ++index;
    }
    // An approval removes both keys.
    EXPECT_FALSE(test.preferences().contains(UsersRepository::kStrikesKey));
    EXPECT_FALSE(test.preferences().contains(UsersRepository::kLockoutKey));
}

// The lockout must come from stored preferences and not from the repository object, and a stored
// time far ahead of the clock must not prolong it.
TEST(ManagerPinCheck, TheLockoutHoldsAcrossRestartsAndIsClampedAfterAClockChange)
{
    test::TestContainer test;
    QNetworkAccessManager network;
    cloud::FirestoreDocumentStore unused(cloud::CloudSettings::local("127.0.0.1:1", "127.0.0.1:1", "p"), &network,
                                         nullptr);
    const QList<BranchUser> users{*BranchUser::fromJson(
        nlohmann::json::parse(R"({"id":"u","name":"M","roleId":"manager","permissions":["*"],"pinHash":"123456"})"))};
    {
        UsersRepository first(unused, test.preferences(), test.clock());
        for (int i = 0; i < 3; ++i) {
            // The third wrong PIN still returns an ordinary refusal; the exception comes only with
            // the next attempt.
            test::await(first.verifyManagerPin(QStringLiteral("000000"), QStringLiteral("x"), users));
        }
    }
    // A second Preferences object on the same path has to read what the first one saved. The clock
    // has not moved, so even the right PIN is refused.
    Preferences reopened(test.preferencesPath());
    UsersRepository afterRestart(unused, reopened, test.clock());
    EXPECT_THROW(test::await(afterRestart.verifyManagerPin(QStringLiteral("123456"), QStringLiteral("x"), users)),
                 OverrideLockedOut);

    // The clock was set back a day after the lockout began: still five minutes at most.
    reopened.setString(UsersRepository::kLockoutKey, QString::number(test.clock().nowMs() + 86'400'000));
    try {
        test::await(afterRestart.verifyManagerPin(QStringLiteral("123456"), QStringLiteral("x"), users));
        FAIL() << "not locked";
    } catch (const OverrideLockedOut& locked) {
        EXPECT_EQ(locked.secondsLeft(), 300);
    }
}
