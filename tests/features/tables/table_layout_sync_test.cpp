// Two tills of one branch on one local cloud: one arranges the floor while the other serves the same tables.
// Each till is its own container and database file, with its own sync engine, live table listener and
// clock; both are signed in as the demo cashier, so the security rules apply.
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/tables_dao.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "features/tables/tables_sync_listener.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <limits>

namespace velbay {
namespace {

using cloud::Map;
using test::await;

const QString kSyncTenant = QStringLiteral("demo");
const QString kSyncBranch = QStringLiteral("br_downtown");
constexpr std::int64_t kSyncHour = 3'600'000;
// Far from the seed's own times, so that only the scenario's changes decide, and behind the cloud's clock,
// which no table's time may pass.
constexpr std::int64_t kSyncStart = 1'600'000'000'000;

// One till: its database, clock, session, tables, queue delivery and listener.
struct LayoutTill {
    test::SignedInUser user;
    test::TestContainer test;
    std::unique_ptr<cloud::FunctionsClient> functions;
    std::unique_ptr<FirestoreOpWriter> writer;
    SyncStatusNotifier status;
    test::FakeConnectivity connectivity;
    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<TablesSyncListener> listener;

    Container& container() { return test.container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    TablesRepository& tables() { return container().read(tablesRepositoryProvider); }
    std::optional<TableRow> row(const QString& id) { return await(db().run(&TablesDao::findById, id)); }
    // Moves the clock on to `timeMs` (never back), firing what falls due on the way.
    void moveTo(std::int64_t timeMs)
    {
        if (timeMs > test.clock().nowMs()) {
            test.clock().advance(timeMs - test.clock().nowMs());
        }
    }
};

TableLayout syncLayoutAt(double x)
{
    return {.posX = x, .posY = x / 2, .width = 0.2, .height = 0.15};
}

class TableLayoutSyncTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (LayoutTill* till : {&m_a, &m_b}) {
            setUpTill(*till);
        }
    }

    void TearDown() override
    {
        for (LayoutTill* till : {&m_a, &m_b}) {
            till->listener.reset();
            if (till->engine) {
                await(till->engine->dispose());
            }
        }
        LocalBackendTest::TearDown();
    }

    void setUpTill(LayoutTill& till)
    {
        till.user = signIn(kSyncTenant, QStringLiteral("222222"));
        cloud::AuthClient* auth = till.user.auth.get();
        till.container().overrideProvider(
            cloudSettingsProvider, [this](Container&) { return std::make_unique<cloud::CloudSettings>(settings()); });
        till.container().overrideProvider(firestoreProvider,
                                          [this, auth](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                              return std::make_unique<cloud::FirestoreDocumentStore>(
                                                  settings(), &network(), auth, &c.read(clockProvider));
                                          });
        till.test.clock().set(kSyncStart);
        till.functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), auth);
        till.writer = std::make_unique<FirestoreOpWriter>(
            till.container().read(firestoreProvider), ShiftRemote(*auth, *till.functions), [] { return kSyncTenant; });
        till.engine = std::make_unique<SyncEngine>(till.db(), till.status, *till.writer, till.connectivity,
                                                   till.test.clock(), [] { return true; });
        await(till.engine->start());
        PosSessionNotifier& session = till.container().read(posSessionProvider);
        session.setTenant(kSyncTenant);
        session.setCashier(
            {{}, QStringLiteral("u_cashier"), QStringLiteral("Cashier"), {}, QStringLiteral("cashier"), kSyncTenant});
        session.selectBranch(kSyncBranch, kSyncBranch);
        till.listener = std::make_unique<TablesSyncListener>(till.container());
    }

    cloud::DocumentSnapshot cloudTable(const QString& id)
    {
        return await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/") + id)));
    }

    // Sends what the till has queued, as its engine does when online: a flush, and another whenever the
    // engine is idle with rows left, since one that had started before a row was queued did not take it. A
    // row that met an outage of the cloud (a stalled emulator on a loaded machine) waits for its next
    // attempt, which the till's clock is moved to, as its flush timer would reach it; the outage is told.
    void deliver(LayoutTill& till)
    {
        const auto undelivered = [&till] {
            const auto readQueue = [](Sql& sql) { return sql.select<SyncQueueRow>(R"(WHERE "status" != 'done')"); };
            return await(till.db().run(readQueue));
        };
        QStringList outages;
        const bool delivered = test::waitUntil([&] {
            if (till.engine->isFlushing()) {
                return false;
            }
            const std::vector<SyncQueueRow> rows = undelivered();
            if (rows.empty()) {
                return true;
            }
            std::int64_t due = std::numeric_limits<std::int64_t>::max();
            for (const SyncQueueRow& row : rows) {
                if (row.status == SyncStatusText::pending) {
                    due = std::min(due, row.nextAttemptUtcMs);
                }
                if (row.lastError && !outages.contains(*row.lastError)) {
                    outages.append(*row.lastError);
                }
            }
            if (due != std::numeric_limits<std::int64_t>::max()) {
                till.moveTo(due);
            }
            await(till.engine->flush());
            return false;
        });
        if (!outages.isEmpty()) {
            std::cerr << "delivered after: " << outages.join(QStringLiteral(" / ")).toStdString() << '\n';
        }
        ASSERT_TRUE(delivered) << undelivered().front().lastError.value_or(QString()).toStdString();
    }

    // Lets the till's listener poll until its row of the table is the cloud's.
    void catchUp(LayoutTill& till, const QString& id)
    {
        const auto caughtUp = [&] {
            const cloud::DocumentSnapshot document = cloudTable(id);
            return document.exists &&
                   till.row(id) == TablesRepository::rowFromDoc(id, document.data, kSyncTenant, kSyncBranch, 0);
        };
        const std::int64_t step = settings().pollIntervals.standard.count();
        ASSERT_TRUE(test::pollUntil(till.test.clock(), step, caughtUp)) << id.toStdString();
    }

    LayoutTill m_a;
    LayoutTill m_b;
};

// What a table ends as on both tills and in the cloud.
struct LayoutOutcome {
    QString status;
    std::optional<QString> orderId;
    std::optional<std::int64_t> seatedAtMs;
    TableLayout layout;
};

struct LayoutScenario {
    const char* name;
    bool startsOccupied;
    // The steps, from `base` on (each till's clock only moves forward).
    std::function<void(LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base)> steps;
    std::function<LayoutOutcome(std::int64_t base)> expected;
};

TEST_F(TableLayoutSyncTest, ASeatAndADragOnTwoTillsBothLandAndTwoOfOneKindEndWithTheLater)
{
    const TableLayout placed = syncLayoutAt(0.1);
    const auto seatOn = [](LayoutTill& till, const QString& id, std::int64_t at) {
        till.moveTo(at);
        await(till.tables().seat(id, QStringLiteral("o_b")));
    };
    const auto dragOn = [](LayoutTill& till, const QString& id, std::int64_t at, TableLayout layout) {
        till.moveTo(at);
        await(till.tables().saveLayout(id, layout));
    };
    const auto offline = [](LayoutTill& till) { till.connectivity.set({}); };
    const auto online = [](LayoutTill& till) { till.connectivity.set({QStringLiteral("wifi")}); };

    const std::vector<LayoutScenario> scenarios = {
        {"B seats, then A drags from a copy that still shows the table free", false,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             seatOn(b, id, base + kSyncHour);
             deliver(b);
             dragOn(a, id, base + 2 * kSyncHour, syncLayoutAt(0.6));
             deliver(a);
         },
         [](std::int64_t base) {
             return LayoutOutcome{"occupied", "o_b", base + kSyncHour, syncLayoutAt(0.6)};
         }},
        {"A drags, then B seats from a copy with the old placement", false,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             dragOn(a, id, base + kSyncHour, syncLayoutAt(0.6));
             deliver(a);
             seatOn(b, id, base + 2 * kSyncHour);
             deliver(b);
         },
         [](std::int64_t base) {
             return LayoutOutcome{"occupied", "o_b", base + 2 * kSyncHour, syncLayoutAt(0.6)};
         }},
        {"B seats offline, A drags, B comes back", false,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             offline(b);
             seatOn(b, id, base + kSyncHour);
             dragOn(a, id, base + 2 * kSyncHour, syncLayoutAt(0.6));
             deliver(a);
             catchUp(a, id);
             online(b);
             deliver(b);
         },
         [](std::int64_t base) {
             return LayoutOutcome{"occupied", "o_b", base + kSyncHour, syncLayoutAt(0.6)};
         }},
        // A freed the table it knew; B's order, which A never saw, would be lost from the floor.
        {"A frees while B, offline, seats an order earlier: B's order keeps the table", true,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             offline(b);
             seatOn(b, id, base + kSyncHour);
             a.moveTo(base + 2 * kSyncHour);
             await(a.tables().markFree(id));
             deliver(a);
             online(b);
             deliver(b);
         },
         [&](std::int64_t base) {
             return LayoutOutcome{"occupied", "o_b", base + kSyncHour, placed};
         }},
        {"two drags, the later one delivered first", false,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             dragOn(a, id, base + kSyncHour, syncLayoutAt(0.3));
             dragOn(b, id, base + 2 * kSyncHour, syncLayoutAt(0.7));
             deliver(b);
             deliver(a);
         },
         [&](std::int64_t) {
             return LayoutOutcome{"free", std::nullopt, std::nullopt, syncLayoutAt(0.7)};
         }},
        {"two drags, the later one delivered last", false,
         [&](LayoutTill& a, LayoutTill& b, const QString& id, std::int64_t base) {
             dragOn(a, id, base + kSyncHour, syncLayoutAt(0.3));
             dragOn(b, id, base + 2 * kSyncHour, syncLayoutAt(0.7));
             deliver(a);
             deliver(b);
         },
         [&](std::int64_t) {
             return LayoutOutcome{"free", std::nullopt, std::nullopt, syncLayoutAt(0.7)};
         }},
    };

    int index = 0;
    for (const LayoutScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const QString id = QStringLiteral("t_arrange_%1").arg(++index);
        const std::int64_t base = kSyncStart + index * 10 * kSyncHour;
        // The table as the restaurant's tools write it: without versions of its own.
        Map table{{"id", id},
                  {"tenantId", kSyncTenant},
                  {"branchId", kSyncBranch},
                  {"label", id.toUpper()},
                  {"capacity", 4},
                  {"status", "free"},
                  {"posX", placed.posX},
                  {"posY", placed.posY},
                  {"width", placed.width},
                  {"height", placed.height},
                  {"sortOrder", 90 + index},
                  {"updatedAt", base}};
        if (scenario.startsOccupied) {
            table["status"] = cloud::Value("occupied");
            table["currentOrderId"] = cloud::Value("o_first");
            table["seatedAt"] = cloud::Value(base - 1);
        }
        await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/tables/") + id), table));
        for (LayoutTill* till : {&m_a, &m_b}) {
            till->moveTo(base);
            catchUp(*till, id);
        }

        scenario.steps(m_a, m_b, id, base);
        for (LayoutTill* till : {&m_a, &m_b}) {
            deliver(*till);
            catchUp(*till, id);
        }

        const LayoutOutcome expected = scenario.expected(base);
        const cloud::DocumentSnapshot document = cloudTable(id);
        const std::optional<TableRow> onA = m_a.row(id);
        ASSERT_TRUE(onA);
        EXPECT_EQ(onA->status, expected.status);
        EXPECT_EQ(onA->currentOrderId, expected.orderId);
        EXPECT_EQ(onA->seatedAtUtcMs, expected.seatedAtMs);
        EXPECT_EQ(onA->posX, expected.layout.posX);
        EXPECT_EQ(onA->posY, expected.layout.posY);
        EXPECT_EQ(onA->width, expected.layout.width);
        EXPECT_EQ(onA->height, expected.layout.height);
        EXPECT_EQ(onA->label, id.toUpper());
        EXPECT_EQ(m_b.row(id), onA);
        EXPECT_EQ(TablesRepository::rowFromDoc(id, document.data, kSyncTenant, kSyncBranch, 0), onA);
    }
}

}  // namespace
}  // namespace velbay
