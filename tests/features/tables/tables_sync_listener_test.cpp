// The live table listener against the local cloud with the demo seed, reading as the demo cashier (the
// security rules apply) and merging into a real database file.
#include "features/tables/tables_sync_listener.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/daos/tables_dao.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using test::await;

const QString kDowntown = QStringLiteral("br_downtown");
const QString kMall = QStringLiteral("br_mall");

class TablesSyncListenerTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_user = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
        container().overrideProvider(cloudSettingsProvider,
                                     [this](Container&) { return std::make_unique<cloud::CloudSettings>(settings()); });
        container().overrideProvider(firestoreProvider, [this](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(settings(), &network(), m_user.auth.get(),
                                                                   &c.read(clockProvider));
        });
        // The seed's versions are the local cloud's own clock.
        clock().set(QDateTime::currentMSecsSinceEpoch());
        session().setTenant(QStringLiteral("demo"));
    }

    Container& container() { return m_test.container(); }
    test::FakeClock& clock() { return m_test.clock(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    std::chrono::milliseconds pollInterval() { return container().read(cloudSettingsProvider).pollIntervals.standard; }

    void signInAt(const QString& branchId)
    {
        session().setCashier({{},
                              QStringLiteral("u_cashier"),
                              QStringLiteral("Cashier"),
                              {},
                              QStringLiteral("cashier"),
                              QStringLiteral("demo")});
        session().selectBranch(branchId, branchId);
    }

    std::vector<TableRow> localTables(const QString& branchId)
    {
        AppDatabase& db = container().read(appDatabaseProvider);
        return await(db.run(&TablesDao::listForBranch, branchId, QStringLiteral("demo")));
    }
    std::optional<TableRow> localTable(const QString& id)
    {
        return await(container().read(appDatabaseProvider).run(&TablesDao::findById, id));
    }
    // Whether a live query runs: its poller waits on the clock between two polls. The clock is moved on
    // first, so that the last wait of a stopped poller ends. A running query shows itself once its read is
    // in, however long that takes; a stopped one is given a moment and must show nothing.
    bool queryRuns()
    {
        clock().advance(pollInterval().count());
        return test::waitUntil([this] { return clock().activeTimers() > 0; });
    }
    bool noQueryRuns()
    {
        clock().advance(pollInterval().count());
        return !test::waitUntil([this] { return clock().activeTimers() > 0; }, 1'500);
    }
    // Moves the listener's clock on until `condition` holds (each step is one poll).
    bool pollUntil(const std::function<bool()>& condition)
    {
        return test::pollUntil(clock(), pollInterval().count(), condition);
    }

    test::SignedInUser m_user;
    test::TestContainer m_test;
};

TEST_F(TablesSyncListenerTest, MergesTheSessionBranchsTablesAsTheyChange)
{
    TablesSyncListener listener(container());
    EXPECT_TRUE(noQueryRuns());  // nobody signed in

    signInAt(kDowntown);
    ASSERT_TRUE(pollUntil([&] { return localTables(kDowntown).size() == 7; }));
    EXPECT_TRUE(queryRuns());
    EXPECT_EQ(localTable(QStringLiteral("t_dt_4"))->status, QStringLiteral("reserved"));
    EXPECT_EQ(localTable(QStringLiteral("t_dt_7"))->currentOrderId, QStringLiteral("ord_seed_t7"));
    EXPECT_EQ(localTable(QStringLiteral("t_dt_old")), std::nullopt);
    EXPECT_TRUE(localTables(kMall).empty());

    // A table seated on another till shows here; an older document changes nothing.
    const std::int64_t seatedAt = clock().nowMs() + 1'000;
    await(adminStore().merge(
        cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/t_dt_2")),
        Map{{"status", "occupied"}, {"currentOrderId", "o_remote"}, {"seatedAt", seatedAt}, {"updatedAt", seatedAt}}));
    await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/t_dt_3")),
                             Map{{"status", "occupied"}, {"updatedAt", 1'000}}));
    ASSERT_TRUE(pollUntil([&] { return localTable(QStringLiteral("t_dt_2"))->status == QStringLiteral("occupied"); }));
    const TableRow seated = *localTable(QStringLiteral("t_dt_2"));
    EXPECT_EQ(seated.currentOrderId, QStringLiteral("o_remote"));
    EXPECT_EQ(seated.updatedAtUtcMs, seatedAt);
    EXPECT_EQ(localTable(QStringLiteral("t_dt_3"))->status, QStringLiteral("free"));

    // Another branch is another query.
    session().selectBranch(kMall, kMall);
    ASSERT_TRUE(pollUntil([&] { return localTables(kMall).size() == 3; }));

    // Signed out: no query, and later changes stay in the cloud.
    session().signOut();
    EXPECT_TRUE(noQueryRuns());
    await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/t_ml_1")),
                             Map{{"status", "occupied"}, {"updatedAt", clock().nowMs() + 5'000}}));
    EXPECT_TRUE(noQueryRuns());
    EXPECT_EQ(localTable(QStringLiteral("t_ml_1"))->status, QStringLiteral("free"));

    const auto readQueue = [](Sql& sql) { return sql.select<SyncQueueRow>(""); };
    const auto queue = await(container().read(appDatabaseProvider).run(readQueue));
    EXPECT_TRUE(queue.empty());  // nothing from the cloud is sent back
}

TEST_F(TablesSyncListenerTest, NoQueryWithoutBranchOrCloud)
{
    {
        TablesSyncListener withoutCloud(session(), container().read(tablesRepositoryProvider), nullptr, pollInterval());
        signInAt(kDowntown);
        EXPECT_TRUE(noQueryRuns());
    }
    session().signOut();
    TablesSyncListener listener(container());
    session().setCashier({{},
                          QStringLiteral("u_cashier"),
                          QStringLiteral("Cashier"),
                          {},
                          QStringLiteral("cashier"),
                          QStringLiteral("demo")});
    EXPECT_TRUE(noQueryRuns());  // signed in, no branch chosen yet
    session().selectBranch(kDowntown, kDowntown);
    EXPECT_TRUE(queryRuns());
}

}  // namespace
}  // namespace velbay
