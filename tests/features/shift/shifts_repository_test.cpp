// The cashier's open shifts from the cloud or the till's own record, and the session's active shift, on a
// real database file.
#include "core/repositories/shifts_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/daos/shifts_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "core/utils/datetime.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/fake_connectivity.h"
#include "support/http_stub.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/test_container.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// The defaults describe an open shift of cashier c1 at tenant t1, the pair the listing tests ask
// for, so a caller names just the column in which its row differs. The closing columns stay unset
// even when the status passed is closed.
ShiftRow localShift(const QString& id, const QString& branch, const QString& cashier = QStringLiteral("c1"),
                    const QString& tenant = QStringLiteral("t1"), const QString& status = ShiftStatus::open)
{
    ShiftRow row;
    row.id = id;
    row.tenantId = tenant;
    row.branchId = branch;
    row.cashierId = cashier;
    row.openedAtUtcMs = 1'000;
    row.openingCashPiastres = 50'000;
    row.status = status;
    row.updatedAtUtcMs = 1'000;
    return row;
}

// An upsert: storing a row whose id is already there replaces it, which is how a test closes a
// shift it stored as open.
void store(AppDatabase& db, const ShiftRow& row)
{
    test::await(db.run(&ShiftsDao::upsert, row));
}

// Takes the rows by value and sorts that copy, so the comparison does not depend on the order of
// the listing and the caller's vector keeps its own order.
QStringList idsOf(std::vector<ShiftRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const ShiftRow& a, const ShiftRow& b) { return a.id < b.id; });
    QStringList ids;
    for (const ShiftRow& row : rows) {
        ids.append(row.id);
    }
    return ids;
}

// The till's own shifts: rows of other tenants, cashiers and closed shifts that must never be listed.
void storeLocalShifts(AppDatabase& db)
{
    // l1 and l2 are the rows a listing for c1 at t1 must give. Each of the other three differs
    // from l1 in a single filter column: l3 in status, l4 in cashier, l5 in tenant. A filter that
    // is dropped therefore shows up as one extra id.
    store(db, localShift(QStringLiteral("l1"), QStringLiteral("b1")));
    store(db, localShift(QStringLiteral("l2"), QStringLiteral("b2")));
    store(db, localShift(QStringLiteral("l3"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("t1"),
                         ShiftStatus::closed));
    store(db, localShift(QStringLiteral("l4"), QStringLiteral("b1"), QStringLiteral("c2")));
    store(db, localShift(QStringLiteral("l5"), QStringLiteral("b1"), QStringLiteral("c1"), QStringLiteral("t2")));
}

// A container whose cloud cannot be reached: nothing listens on this port.
class ShiftsRepositoryOfflineTest : public ::testing::Test {
protected:
    ShiftsRepositoryOfflineTest()
    {
        const QString nowhere = QStringLiteral("127.0.0.1:1");
        // The clients are replaced in the constructor, before a test reads a provider, so that the
        // repository is built on the unreachable cloud.
        test::useCloudClients(m_test.container(), cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("p")),
                              m_network);
    }

    Container& container() { return m_test.container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    ShiftsRepository& repository() { return container().read(shiftsRepositoryProvider); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }

    // Sets both halves of the session the active shift depends on: the cashier, at tenant t1, and
    // then the branch.
    void signIn(const QString& cashier, const QString& branch)
    {
        session().setCashier(
            {{}, cashier, QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), QStringLiteral("t1")});
        session().selectBranch(branch, branch);
    }

private:
    // Members are destroyed in reverse order of declaration, so m_test has to stay declared after
    // this one.
    QNetworkAccessManager m_network;  // outlives the container's store
    test::TestContainer m_test;
};

TEST_F(ShiftsRepositoryOfflineTest, UnreachableCloudListsTheLocalOpenShiftsOfEveryBranch)
{
    storeLocalShifts(db());
    // No branch is passed: the cashier's open shifts at b1 and b2 both come back, which lets them
    // be found before a branch is chosen.
    const auto rows = test::await(repository().openShiftsForCashier(QStringLiteral("c1"), QStringLiteral("t1")));
    EXPECT_EQ(idsOf(rows), (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}));
    // A cashier without shifts gets an empty list, not an error, even though the cloud failed.
    EXPECT_TRUE(test::await(repository().openShiftsForCashier(QStringLiteral("c9"), QStringLiteral("t1"))).empty());
}

TEST_F(ShiftsRepositoryOfflineTest, ActiveShiftFollowsTheSessionAndTheTable)
{
    using Active = AsyncValue<std::optional<ShiftRow>>;
    // The same provider is observed through the whole test, so each later value has to arrive
    // through the session or the table, not through a new read of the provider.
    auto& active = container().read(activeShiftProvider);
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));  // signed out

    // Stored before the sign-in at b1: an open shift of the right cashier at the wrong branch must
    // not become the active one. The branch switch further down then finds it.
    store(db(), localShift(QStringLiteral("other-branch"), QStringLiteral("b2")));
    signIn(QStringLiteral("c1"), QStringLiteral("b1"));
    // After a sign-in the value passes through a state that is not ready while the table is read,
    // so it has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); })) << active.value().error.toStdString();
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));

    const ShiftRow opened = localShift(QStringLiteral("s1"), QStringLiteral("b1"));
    store(db(), opened);
    // Nothing asks for a refresh here: the write to the table alone has to bring the new row to
    // the provider.
    ASSERT_TRUE(test::waitUntil([&] { return active.value() == Active::ready(opened); }));

    ShiftRow closed = opened;
    closed.status = ShiftStatus::closed;
    closed.closedAtUtcMs = 2'000;
    // Same id, so the open row is replaced and no open shift is left at b1.
    store(db(), closed);
    ASSERT_TRUE(test::waitUntil([&] { return active.value() == Active::ready(std::nullopt); }));

    // Another branch of the same cashier is another session's shift.
    session().selectBranch(QStringLiteral("b2"), QStringLiteral("b2"));
    ASSERT_TRUE(test::waitUntil([&] { return active.value().isReady(); }));
    ASSERT_TRUE(active.value().data->has_value());
    EXPECT_EQ((*active.value().data)->id, QStringLiteral("other-branch"));

    session().signOut();
    // Checked without waiting: signing out must clear the shift at once, with no trip to the
    // database.
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));
    // A write after the sign-out reaches no ended watch.
    store(db(), localShift(QStringLiteral("s2"), QStringLiteral("b2")));
    EXPECT_EQ(active.value(), Active::ready(std::nullopt));
}

class ShiftsRepositoryCloudTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // code below would go on to use a cloud that was not set up.
        if (IsSkipped()) {
            return;
        }
        // Listing never calls a function: the functions client points where nothing answers.
        Container& c = m_cloud->container();
        // The overrides come before the first read of the repository. Both factories use
        // m_network, so the container must not outlive this fixture's members.
        c.overrideProvider(authClientProvider, [this](Container&) {
            return std::make_unique<cloud::AuthClient>(m_cloud->settings(), &m_network);
        });
        // The authentication client is taken from the container, so the functions client shares
        // the one instance the other users of the provider get.
        c.overrideProvider(functionsClientProvider, [this](Container& c) {
            return std::make_unique<cloud::FunctionsClient>(test::withBackendDown(m_cloud->settings()), &m_network,
                                                            &c.read(authClientProvider));
        });
        // Local rows exist here as well, so an answer that came from the till instead of the cloud
        // shows itself by the ids l1 and l2.
        storeLocalShifts(m_cloud->container().read(appDatabaseProvider));
    }

    std::vector<ShiftRow> openShifts()
    {
        auto& repository = m_cloud->container().read(shiftsRepositoryProvider);
        return test::await(repository.openShiftsForCashier(QStringLiteral("c1"), QStringLiteral("t1")));
    }

    // The container goes before the network its clients use.
    void TearDown() override { m_cloud.reset(); }

    // A member of the derived class is destroyed before the base's m_cloud, so declaration order
    // cannot help here and TearDown has to drop the container first.
    QNetworkAccessManager m_network;
};

TEST_F(ShiftsRepositoryCloudTest, CloudAnswerListsTheOpenDocumentsAsRows)
{
    // openedAt is a fractional number on purpose: 1'700.9 has to become 1'700 in the row. The null
    // closedAt has to read as not closed, not as an unreadable field.
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s1"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("branchId"), Value(QStringLiteral("b1"))},
                                                          {QStringLiteral("openedAt"), Value(1'700.9)},
                                                          {QStringLiteral("openingFloat_piastres"), Value(25'000)},
                                                          {QStringLiteral("closedAt"), Value(cloud::Null{})},
                                                          {QStringLiteral("updatedAt"), Value(1'800)}});
    // Holds the bare minimum: branch, opening float and updatedAt are missing and have to be
    // filled in by the mapping.
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s2"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))},
                                                          {QStringLiteral("openedAt"), Value(500)}});
    // s3 fails on status alone and s4 on the cashier alone, so each checks one condition of the
    // cloud listing.
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s3"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("closed"))},
                                                          {QStringLiteral("branchId"), Value(QStringLiteral("b1"))}});
    m_cloud->put(QStringLiteral("tenants/t1/shifts/s4"), {{QStringLiteral("cashierId"), Value(QStringLiteral("c2"))},
                                                          {QStringLiteral("status"), Value(QStringLiteral("open"))}});

    auto rows = openShifts();
    // The local l1 and l2 are absent: an answer from the cloud replaces the till's own list and is
    // not merged with it.
    ASSERT_EQ(idsOf(rows), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    // idsOf sorted its own copy, so the rows are sorted again before they are compared by index.
    std::sort(rows.begin(), rows.end(), [](const ShiftRow& a, const ShiftRow& b) { return a.id < b.id; });
    ShiftRow first = localShift(QStringLiteral("s1"), QStringLiteral("b1"));
    first.openedAtUtcMs = 1'700;
    first.openingCashPiastres = 25'000;
    first.updatedAtUtcMs = 1'800;
    EXPECT_EQ(rows[0], first);
    ShiftRow second = localShift(QStringLiteral("s2"), QString());  // no branch named: the picker's empty id
    second.openedAtUtcMs = 500;
    // A missing float counts as 0, and a missing updatedAt takes the opening time, 500.
    second.openingCashPiastres = 0;
    second.updatedAtUtcMs = 500;
    EXPECT_EQ(rows[1], second);
}

TEST_F(ShiftsRepositoryCloudTest, UnreadableCloudDocumentFallsBackToTheLocalShifts)
{
    // Each round spoils one field with a value of the wrong type. The path stays the same, so the
    // rounds do not pile up several bad documents.
    for (const auto& [member, value] :
         std::vector<std::pair<QString, Value>>{{QStringLiteral("branchId"), Value(7)},
                                                {QStringLiteral("openedAt"), Value(QStringLiteral("yesterday"))},
                                                {QStringLiteral("status"), Value(true)}}) {
        Map shift{{QStringLiteral("cashierId"), Value(QStringLiteral("c1"))},
                  {QStringLiteral("status"), Value(QStringLiteral("open"))}};
        // status is already in the map, and a plain insert would leave "open" in place; this call
        // overwrites it.
        shift.insert_or_assign(member, value);
        m_cloud->put(QStringLiteral("tenants/t1/shifts/bad"), shift);
        // One unreadable document discards the whole cloud answer, so the cashier sees the till's
        // complete list instead of a cloud list with a gap.
        EXPECT_EQ(idsOf(openShifts()), (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}))
            << member.toStdString();
    }
}

// A till of the demo restaurant on the local cloud: the demo cashier at Downtown, the till's own clock
// standing still until a test moves it.
class ShiftsRepositoryTest : public test::LocalBackendTest {
protected:
    using Json = nlohmann::ordered_json;

    // A container whose clients talk to `cloud`; signed in to it only when asked.
    void startTill(const cloud::CloudSettings& cloud, bool signedIn)
    {
        // Every call builds a new container, so a test that starts several tills in turn begins
        // each with its own empty tables.
        m_till = std::make_unique<test::TestContainer>();
        test::useCloudClients(container(), cloud, network());
        if (signedIn) {
            const QString token =
                QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
            test::await(container().read(authClientProvider).signInWithCustomToken(token));
        }
        // The session's cashier is set whether or not there is a cloud user. With signedIn false
        // this gives the state after an offline sign-in: a cashier at the till, nobody known to
        // the cloud.
        container()
            .read(posSessionProvider)
            .setCashier({{},
                         QStringLiteral("u_cashier"),
                         QStringLiteral("Demo Cashier"),
                         {},
                         QStringLiteral("cashier"),
                         QStringLiteral("demo")});
        container().read(posSessionProvider).selectBranch(QStringLiteral("br_downtown"), QStringLiteral("Downtown"));
    }

    void TearDown() override
    {
        // A request may still be open, as after a close that gave up on a silent cloud. It is
        // ended before the container that holds the clients goes.
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    test::FakeClock& clock() { return m_till->clock(); }
    ShiftsRepository& repository() { return container().read(shiftsRepositoryProvider); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    PosSession session() { return container().read(posSessionProvider).value(); }

    ShiftRow open(std::int64_t openingFloat = 20'000)
    {
        return test::await(repository().openShift(QStringLiteral("dev-1"), openingFloat, session()));
    }

    // Reads the whole table without a filter, in the order of insertion, so a stray or
    // half-written shift shows up in the comparison too.
    std::vector<ShiftRow> localShifts()
    {
        return test::await(db().run([](Sql& sql) { return sql.select<ShiftRow>("ORDER BY rowid"); }));
    }
    std::vector<SyncQueueRow> queue()
    {
        return test::await(db().run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); }));
    }

    // Reads through the admin store, not the till's clients, so it also works when the till has no
    // cloud user or a stopped back end. A missing document comes back with exists false.
    cloud::DocumentSnapshot cloudShift(const QString& id)
    {
        return test::await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/") + id)));
    }

    std::unique_ptr<test::TestContainer> m_till;
};

TEST_F(ShiftsRepositoryTest, AnOnlineOpeningTakesTheServersTimeAndQueuesNothing)
{
    startTill(settings(), true);
    const ShiftRow row = open();
    const auto document = cloudShift(row.id);
    ASSERT_TRUE(document.exists);
    EXPECT_EQ(document.field(QStringLiteral("openedAt"))->intValue(), row.openedAtUtcMs);
    // The till's clock stands still at its own time, so equal values would mean that the opening
    // had used the till's time.
    EXPECT_NE(row.openedAtUtcMs, clock().nowMs());  // the server's clock, not the till's
    EXPECT_EQ(document.field(QStringLiteral("cashierName"))->stringValue(), QStringLiteral("Demo Cashier"));
    EXPECT_EQ(document.field(QStringLiteral("deviceId"))->stringValue(), QStringLiteral("dev-1"));

    ShiftRow expected;
    expected.id = row.id;
    expected.tenantId = QStringLiteral("demo");
    expected.branchId = QStringLiteral("br_downtown");
    expected.cashierId = QStringLiteral("u_cashier");
    expected.openedAtUtcMs = row.openedAtUtcMs;
    expected.openingCashPiastres = 20'000;
    expected.status = ShiftStatus::open;
    expected.updatedAtUtcMs = row.openedAtUtcMs;
    EXPECT_EQ(row, expected);
    EXPECT_EQ(localShifts(), std::vector<ShiftRow>{expected});
    // The cloud already has the shift, so a queued registration would send it a second time.
    EXPECT_TRUE(queue().empty());
}

TEST_F(ShiftsRepositoryTest, AnUnreachableCloudOpensOnTheTillAndQueuesTheRegistration)
{
    struct Case {
        const char* name;
        bool backendUp;
        bool signedIn;
    };
    const Case cases[] = {
        {"the back end stopped", false, true},
        {"no cloud user (an offline sign-in)", true, false},
    };
    for (const Case& c : cases) {
        // The two cases fail at different points: one till has a user but no back end, the other a
        // back end but no user. Both must end in the same local opening.
        startTill(c.backendUp ? settings() : test::withBackendDown(settings()), c.signedIn);
        // Read before the opening, so that the provider has to notice the new row by itself.
        auto& active = container().read(activeShiftProvider);
        const ShiftRow row = open(15'000);
        // With no answer from a server the till's clock gives both times.
        EXPECT_EQ(row.openedAtUtcMs, clock().nowMs()) << c.name;
        EXPECT_EQ(row.updatedAtUtcMs, clock().nowMs()) << c.name;
        EXPECT_EQ(localShifts(), std::vector<ShiftRow>{row}) << c.name;
        EXPECT_FALSE(cloudShift(row.id).exists) << c.name;

        const auto queued = queue();
        ASSERT_EQ(queued.size(), 1u) << c.name;
        EXPECT_EQ(queued[0].operation, syncop::shiftRegister) << c.name;
        EXPECT_EQ(queued[0].status, SyncStatusText::pending) << c.name;
        // The payload is compared as text and ordered_json keeps insertion order, so the keys have
        // to be added here in the order the repository writes them.
        Json payload;
        payload["tenantId"] = "demo";
        payload["shiftId"] = row.id.toStdString();
        payload["branchId"] = "br_downtown";
        payload["cashierId"] = "u_cashier";
        payload["cashierName"] = "Demo Cashier";
        payload["openingFloatPiastres"] = 15'000;
        payload["openedAt"] = clock().nowMs();
        payload["deviceId"] = "dev-1";
        EXPECT_EQ(queued[0].payload.toStdString(), payload.dump()) << c.name;

        EXPECT_TRUE(test::waitUntil([&] { return active.value() == AsyncValue<std::optional<ShiftRow>>::ready(row); }))
            << c.name;
    }
}

TEST_F(ShiftsRepositoryTest, AShiftChangeWhoseQueueRowCannotBeStoredIsNotStoredEither)
{
    startTill(test::withBackendDown(settings()), true);
    const ShiftRow opened = open();
    // The trigger makes every insert into the queue fail. It is created after the first opening,
    // whose registration therefore got in.
    test::await(db().run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER queue_full BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }));
    EXPECT_ANY_THROW(open());
    // The shift row and its queue row have to be written in one transaction. A close kept without
    // its queue row would never be sent to the cloud.
    EXPECT_ANY_THROW(test::await(repository().closeShift(opened, 1'000, QStringLiteral("demo"))));
    EXPECT_EQ(localShifts(), std::vector<ShiftRow>{opened});  // still open, and alone
    EXPECT_EQ(queue().size(), 1u);                            // the first opening's registration
}

TEST_F(ShiftsRepositoryTest, ARefusedOpeningStoresAndQueuesNothing)
{
    startTill(settings(), true);
    const ShiftRow first = open();
    // Caught by hand because the test needs the exception's code, not just its type.
    try {
        open();
        ADD_FAILURE() << "a second shift was opened";
    } catch (const ShiftOpenException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("already_open"));
    }
    // A refusal is an answer and not an outage: opening locally after it would leave the till with
    // a second shift the cloud has turned down.
    EXPECT_EQ(localShifts(), std::vector<ShiftRow>{first});
    EXPECT_TRUE(queue().empty());
}

TEST_F(ShiftsRepositoryTest, AnOnlineCloseLeavesTheCloudDocumentClosed)
{
    startTill(settings(), true);
    const ShiftRow opened = open();
    // One hour, so that the closing time cannot be mistaken for the time at which the till was
    // started.
    clock().advance(3'600'000);
    const ShiftRow closed = test::await(repository().closeShift(opened, 31'500, QStringLiteral("demo")));
    EXPECT_EQ(closed.status, ShiftStatus::closed);
    EXPECT_EQ(closed.closedAtUtcMs, clock().nowMs());
    EXPECT_EQ(closed.closingCashPiastres, 31'500);
    EXPECT_EQ(localShifts(), std::vector<ShiftRow>{closed});

    const auto document = cloudShift(opened.id);
    EXPECT_EQ(document.field(QStringLiteral("status"))->stringValue(), QStringLiteral("closed"));
    // Closing takes the till's clock, unlike the online opening, so row and document must carry
    // the same till time.
    EXPECT_EQ(document.field(QStringLiteral("closedAt"))->intValue(), clock().nowMs());
    EXPECT_EQ(document.field(QStringLiteral("closingFloat_piastres"))->intValue(), 31'500);
    EXPECT_EQ(document.field(QStringLiteral("updatedAt"))->intValue(), clock().nowMs());
    // The close must leave the opening time set by the server as it was.
    EXPECT_EQ(document.field(QStringLiteral("openedAt"))->intValue(), opened.openedAtUtcMs);
    auto& active = container().read(activeShiftProvider);
    EXPECT_TRUE(
        test::waitUntil([&] { return active.value() == AsyncValue<std::optional<ShiftRow>>::ready(std::nullopt); }));
}

TEST_F(ShiftsRepositoryTest, AnOfflineCloseReturnsAfterSixSecondsWithItsCloseQueued)
{
    // The stub accepts the request and stays silent, so the close can end only by its time limit,
    // not by a connection error.
    test::HttpStub silentCloud;
    silentCloud.neverAnswer();
    cloud::CloudSettings silent = settings();
    silent.firestoreOrigin = silentCloud.origin();
    startTill(silent, false);

    // Stored directly instead of through open(), which would queue a registration of its own; this
    // way the close is the single row in the queue.
    ShiftRow opened;
    opened.id = QStringLiteral("s-offline");
    opened.tenantId = QStringLiteral("demo");
    opened.branchId = QStringLiteral("br_downtown");
    opened.cashierId = QStringLiteral("u_cashier");
    opened.openedAtUtcMs = clock().nowMs() - 1'000;
    opened.openingCashPiastres = 20'000;
    opened.status = ShiftStatus::open;
    opened.updatedAtUtcMs = opened.openedAtUtcMs;
    test::await(db().run(&ShiftsDao::upsert, opened));

    std::optional<ShiftRow> closed;
    // The close runs beside the test, because the test itself has to move the clock. The lambda is
    // kept in a variable: its captures live in the lambda object, which must outlast the suspended
    // coroutine.
    auto closing = [&]() -> QCoro::Task<void> {
        closed = co_await repository().closeShift(opened, 18'000, QStringLiteral("demo"));
    };
    auto running = closing();
    // The clock may move only once the request is out, that is, when the close is already waiting
    // on the cloud.
    ASSERT_TRUE(test::waitUntil([&] { return !silentCloud.requests().isEmpty(); }));
    // Taken before the clock moves: the shift has to carry the time at which the cashier closed
    // it, not the later time at which the wait ended.
    const std::int64_t closedAt = clock().nowMs();
    clock().advance(ShiftsRepository::kCloudCloseLimitMs - 1);
    // The fake clock does not run the event loop. These 50 real milliseconds give a close that
    // ends too early the chance to show itself.
    QTest::qWait(50);
    EXPECT_FALSE(closed.has_value());
    // The last millisecond reaches the limit exactly, so the limit itself already counts as
    // expired.
    clock().advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(closed->closedAtUtcMs, closedAt);
    EXPECT_EQ(localShifts(), std::vector<ShiftRow>{*closed});

    const auto queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    // The queued operation carries the whole shift, so it can be written to the cloud even if no
    // document exists there yet.
    EXPECT_EQ(queued[0].operation, syncop::shiftUpsert);
    EXPECT_EQ(queued[0].status, SyncStatusText::pending);
    // Compared as text, so key order matters here too. closedAt and updatedAt both hold the time
    // of the close, and the tenant stands once inside the shift and once beside it.
    Json body;
    body["id"] = "s-offline";
    body["tenantId"] = "demo";
    body["branchId"] = "br_downtown";
    body["cashierId"] = "u_cashier";
    body["openedAt"] = opened.openedAtUtcMs;
    body["closedAt"] = closedAt;
    body["openingFloat_piastres"] = 20'000;
    body["closingFloat_piastres"] = 18'000;
    body["status"] = "closed";
    body["updatedAt"] = closedAt;
    EXPECT_EQ(queued[0].payload.toStdString(), (Json{{"tenantId", "demo"}, {"shift", body}}).dump());
}

// A cashier who opened her shift offline and signed out before the till came back online lost its record:
// the replay under the next cashier was refused. It is registered as hers; one she closed meanwhile is
// recorded closed by its queued close, not registered open under a cashier who alone could close it.
class HostileColleagueShiftTest : public ShiftsRepositoryTest {
protected:
    // The till's own sign-in of `pin`, online on this till ("dev-1"): the cloud user and the session's cashier.
    void signInOnline(const QString& pin, const QString& cashierId, const QString& cashierName)
    {
        // The token is asked for with the device id, the same "dev-1" that the offline openings
        // were queued with.
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), pin, QStringLiteral("dev-1")).value("token", ""));
        test::await(container().read(authClientProvider).signInWithCustomToken(token));
        // Cloud user and session cashier are set together, so that the queue is delivered under
        // one consistent identity.
        container()
            .read(posSessionProvider)
            .setCashier({{}, cashierId, cashierName, {}, QStringLiteral("cashier"), QStringLiteral("demo")});
        container().read(posSessionProvider).selectBranch(QStringLiteral("br_downtown"), QStringLiteral("Downtown"));
    }

    // The till's queue delivered by its sync engine under whoever is signed in, with the writer the
    // application builds.
    void deliverQueue()
    {
        AppDatabase& database = db();
        // The last callback lets the writer look in the till's own table whether a shift waiting
        // for registration has been closed since. It holds a reference to the database, which has
        // to outlive the writer.
        FirestoreOpWriter writer(
            container().read(firestoreProvider),
            ShiftRemote(container().read(authClientProvider), container().read(functionsClientProvider)),
            [] { return QStringLiteral("demo"); },
            [&database](QString shiftId) { return ShiftsRepository::closedOnTill(database, std::move(shiftId)); });
        SyncStatusNotifier status;
        test::FakeConnectivity online;
        SyncEngine engine(database, status, writer, online, clock(), [] { return true; });
        test::await(engine.start());
        // The engine works on the local objects above, so it is disposed and awaited before they
        // go out of scope.
        test::await(engine.dispose());
    }
};

TEST_F(HostileColleagueShiftTest, OfflineOpeningOfASignedOutCashierIsRegisteredAsHers)
{
    startTill(settings(), false);  // the demo cashier signed in offline: no cloud user
    // Opened and closed without a cloud user, so the queue holds a registration and, after it, the
    // close of the same shift.
    const ShiftRow closedOffline = open(11'000);
    test::await(repository().closeShift(closedOffline, 12'500, QStringLiteral("demo")));
    // Possible because the first shift is closed by now. Its registration is the one that has to
    // reach the cloud as an open shift.
    const ShiftRow stillOpen = open(15'000);
    // Signing out leaves the queued rows in place; they are delivered later under another user.
    container().read(posSessionProvider).signOut();

    // Her till beats at Downtown; the shift lead signs in on it once the network is back.
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/devices/dev-1")),
                                 {{QStringLiteral("branchId"), Value(QStringLiteral("br_downtown"))},
                                  {QStringLiteral("lastSeenAt"), Value(nowMs())}}));
    signInOnline(QStringLiteral("444444"), QStringLiteral("u_lead"), QStringLiteral("Demo Shift Lead"));
    deliverQueue();

    // Every row must end as done, the registration of the closed shift included: if it were
    // refused, its status and last error would be printed here.
    for (const SyncQueueRow& row : queue()) {
        EXPECT_EQ(row.status, SyncStatusText::done)
            << row.operation.toStdString() << " " << row.lastError.value_or(QString()).toStdString();
    }
    const auto registered = cloudShift(stillOpen.id);
    ASSERT_TRUE(registered.exists);
    // The cashier comes from the queued payload, while openedByUid below names the shift lead
    // whose sign-in delivered it.
    EXPECT_EQ(registered.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_cashier"));
    EXPECT_EQ(registered.field(QStringLiteral("status"))->stringValue(), QStringLiteral("open"));
    // The time and float of the offline opening are kept; the moment of delivery does not replace
    // them.
    EXPECT_EQ(registered.field(QStringLiteral("openedAt"))->intValue(), stillOpen.openedAtUtcMs);
    EXPECT_EQ(registered.field(QStringLiteral("openingFloat_piastres"))->intValue(), 15'000);
    EXPECT_EQ(registered.field(QStringLiteral("deviceId"))->stringValue(), QStringLiteral("dev-1"));
    EXPECT_EQ(registered.field(QStringLiteral("openedOffline"))->boolValue(), true);
    EXPECT_EQ(registered.field(QStringLiteral("openedByUid"))->stringValue(), QStringLiteral("u_lead"));

    const auto closed = cloudShift(closedOffline.id);
    ASSERT_TRUE(closed.exists);
    EXPECT_EQ(closed.field(QStringLiteral("cashierId"))->stringValue(), QStringLiteral("u_cashier"));
    // Had the registration been replayed as open, the shift could have stayed open under a cashier
    // who has left. The closing float shows that the queued close wrote the document.
    EXPECT_EQ(closed.field(QStringLiteral("status"))->stringValue(), QStringLiteral("closed"));
    EXPECT_EQ(closed.field(QStringLiteral("closingFloat_piastres"))->intValue(), 12'500);
}

}  // namespace
}  // namespace velbay
