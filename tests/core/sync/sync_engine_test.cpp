// The sync engine against a real queue in a temporary database and the Firestore emulator of the run.
#include "core/sync/sync_engine.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "support/cloud_fixture_support.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/temp_database.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;

const QString kTenant = QStringLiteral("t1");

Json envelope(const char* bodyKey, Json body)
{
    Json payload;
    payload["tenantId"] = kTenant.toStdString();
    payload[bodyKey] = std::move(body);
    return payload;
}

Json tableBody(const QString& id, const char* status, std::int64_t updatedAt)
{
    return Json{
        {"id", id.toStdString()}, {"branchId", "b1"}, {"label", "T1"}, {"status", status}, {"updatedAt", updatedAt}};
}

class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud =
            test::emulatorStore(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run";
        }
        m_auth = std::make_unique<cloud::AuthClient>(m_cloud->settings, &m_cloud->network);
        m_functions = std::make_unique<cloud::FunctionsClient>(m_cloud->settings, &m_cloud->network, m_auth.get());
        m_shifts = std::make_unique<ShiftRemote>(*m_auth, *m_functions);
        m_writer = std::make_unique<FirestoreOpWriter>(m_cloud->store, *m_shifts, [] { return kTenant; });
        m_engine = makeEngine(m_writer->asSyncOpWriter());
        QObject::connect(&m_status, &SyncStatusNotifier::changed,
                         [this] { m_states.push_back(m_status.value().state); });
    }

    void TearDown() override
    {
        if (m_engine) {
            QCoro::waitFor(m_engine->dispose());
        }
    }

    std::unique_ptr<SyncEngine> makeEngine(SyncOpWriter writer)
    {
        return std::make_unique<SyncEngine>(m_db.db, m_status, std::move(writer), m_connectivity, m_clock,
                                            [this] { return m_signedIn; });
    }

    SyncQueueRow enqueue(const QString& operation, const Json& payload)
    {
        SyncQueueRow row = syncop::queueRow(operation, payload, m_clock.nowMs());
        m_db.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        return row;
    }

    std::vector<SyncQueueRow> rows()
    {
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }

    SyncQueueRow row(const QString& id)
    {
        for (const auto& r : rows()) {
            if (r.id == id) {
                return r;
            }
        }
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }

    cloud::DocumentSnapshot document(const QString& collection, const QString& id)
    {
        return QCoro::waitFor(m_cloud->store.get(
            cloud::DocumentPath::parse(QStringLiteral("tenants/%1/%2/%3").arg(kTenant, collection, id))));
    }

    void flush() { QCoro::waitFor(m_engine->flush()); }
    // Moves the clock on and lets the flushes its 30 s ticks started run to their end. Without the
    // wait, a flush asked for next would find a tick's flush still running and return at once, and
    // that flush only sees the clock as it stood at its tick.
    void advanceAndSettle(std::int64_t ms)
    {
        m_clock.advance(ms);
        settle();
    }
    void start() { QCoro::waitFor(m_engine->start()); }
    // Waits until flushes started in the background have ended and the watched counts caught up.
    void settle()
    {
        int quiet = 0;
        for (int i = 0; i < 5000 && quiet < 3; ++i) {
            QCoro::waitFor(m_db.db.run([](Sql&) {}));
            QTest::qWait(2);
            quiet = m_engine->isFlushing() ? 0 : quiet + 1;
        }
    }

    std::unique_ptr<test::EmulatorStore> m_cloud;
    std::unique_ptr<cloud::AuthClient> m_auth;
    std::unique_ptr<cloud::FunctionsClient> m_functions;
    std::unique_ptr<ShiftRemote> m_shifts;
    std::unique_ptr<FirestoreOpWriter> m_writer;
    test::TempDatabase m_db;
    SyncStatusNotifier m_status;
    test::FakeClock m_clock;
    test::FakeConnectivity m_connectivity;
    bool m_signedIn = true;
    std::unique_ptr<SyncEngine> m_engine;
    std::vector<SyncEngineState> m_states;
};

// A writer that refuses every row the way the server refuses invalid data.
SyncOpWriter rejectingWriter(int* calls)
{
    return [calls](const SyncQueueRow&) -> QCoro::Task<void> {
        ++*calls;
        throw cloud::CloudError(QStringLiteral("invalid-argument"), QStringLiteral("bad field"));
        co_return;
    };
}

TEST_F(SyncEngineTest, DeliversRowsInOrderAndMarksThemDone)
{
    const QString order = QStringLiteral("o1");
    enqueue(syncop::orderCommit,
            envelope("order", Json{{"id", "o1"}, {"status", "sent_to_kitchen"}, {"total_piastres", 1500}}));
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 1)));
    Json update;
    update["tenantId"] = kTenant.toStdString();
    update["orderId"] = "o1";
    update["patch"] = Json{{"status", "voided"}, {"voidReason", "test"}};
    enqueue(syncop::orderUpdate, update);
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "free", 2)));

    start();
    settle();

    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done) << r.operation.toStdString();
        EXPECT_EQ(r.retries, 0);
    }
    const auto orderDoc = document(QStringLiteral("orders"), order);
    EXPECT_EQ(orderDoc.field(QStringLiteral("status"))->stringValue(), QStringLiteral("voided"));
    EXPECT_EQ(orderDoc.field(QStringLiteral("total_piastres"))->intValue(), 1500);
    EXPECT_EQ(document(QStringLiteral("tables"), QStringLiteral("tb1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("free"));
    EXPECT_EQ(m_status.value().state, SyncEngineState::idle);
    EXPECT_EQ(m_status.value().pendingCount, 0);
    EXPECT_EQ(m_status.value().lastSyncedAtUtcMs, m_clock.nowMs());
}

TEST_F(SyncEngineTest, RejectedRowIsRetriedAfter10And30And60SecondsThenBlocked)
{
    int calls = 0;
    m_engine = makeEngine(rejectingWriter(&calls));
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    const std::int64_t t0 = m_clock.nowMs();
    start();
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(row(queued.id).retries, 1);
    EXPECT_EQ(row(queued.id).nextAttemptUtcMs, t0 + 10'000);
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).lastError, QStringLiteral("invalid-argument: bad field"));
    EXPECT_EQ(m_status.value().state, SyncEngineState::idle);  // backing off lasts only until the flush ends
    EXPECT_NE(std::find(m_states.begin(), m_states.end(), SyncEngineState::backingOff), m_states.end());
    EXPECT_EQ(m_status.value().nextAttemptAtUtcMs, t0 + 10'000);

    struct Step {
        std::int64_t at;  // since t0
        int callsAfter;
        const char* status;
        std::int64_t retries;
        std::int64_t nextAttempt;  // since t0
    };
    const Step steps[] = {
        {9'999, 1, "pending", 1, 10'000},   // not due yet
        {10'000, 2, "pending", 2, 40'000},  // 2nd refusal: 30 s
        {39'000, 2, "pending", 2, 40'000},
        {40'000, 3, "pending", 3, 100'000},  // 3rd refusal: 60 s
        {100'000, 4, "terminal_error", 4, 100'000},
        {500'000, 4, "terminal_error", 4, 100'000},  // blocked rows are left alone
    };
    for (const Step& step : steps) {
        m_clock.set(t0 + step.at);
        m_states.clear();
        flush();
        settle();
        const auto now = row(queued.id);
        EXPECT_EQ(calls, step.callsAfter) << step.at;
        EXPECT_EQ(now.status, QString::fromLatin1(step.status)) << step.at;
        EXPECT_EQ(now.retries, step.retries) << step.at;
        EXPECT_EQ(now.nextAttemptUtcMs, t0 + step.nextAttempt) << step.at;
        if (step.at == 100'000) {
            EXPECT_NE(std::find(m_states.begin(), m_states.end(), SyncEngineState::failed), m_states.end());
            EXPECT_EQ(m_status.value().terminalErrorCount, 1);
            EXPECT_EQ(m_status.value().state, SyncEngineState::idle);
        }
    }
}

TEST_F(SyncEngineTest, OutagesKeepTheRowPendingForAMinuteAndNeverBlockIt)
{
    int calls = 0;
    QString code = QStringLiteral("unavailable");
    m_engine = makeEngine([&](const SyncQueueRow&) -> QCoro::Task<void> {
        ++calls;
        if (code == QLatin1String("shift")) {
            throw ShiftOpenException(QStringLiteral("unknown"),
                                     QStringLiteral("openShift returned non-JSON (HTTP 503)."), 503);
        }
        throw cloud::CloudError(code, QStringLiteral("the service is down"));
        co_return;
    });
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    for (const char* failure :
         {"unavailable", "deadline-exceeded", "internal", "unauthenticated", "shift", "unavailable"}) {
        code = QString::fromLatin1(failure);
        advanceAndSettle(60'000);
        const std::int64_t now = m_clock.nowMs();
        flush();
        const auto r = row(queued.id);
        EXPECT_EQ(r.status, SyncStatusText::pending) << failure;
        EXPECT_EQ(r.retries, 0) << failure;
        EXPECT_EQ(r.nextAttemptUtcMs, now + 60'000) << failure;
    }
    EXPECT_EQ(calls, 7);  // the first flush at start, then one per minute
}

TEST_F(SyncEngineTest, AWriterThatNeverAnswersIsAbandonedAfter30Seconds)
{
    int calls = 0;
    m_engine = makeEngine([&](const SyncQueueRow&) -> QCoro::Task<void> {
        ++calls;
        co_await QCoro::sleepFor(std::chrono::hours(1));
    });
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    auto started = m_engine->start();
    // The write is reached only after three trips to the database worker.
    for (int i = 0; i < 5000 && calls == 0; ++i) {
        QTest::qWait(2);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(started.isReady());
    m_clock.advance(29'999);
    test::settle();
    EXPECT_FALSE(started.isReady());
    m_clock.advance(1);
    QCoro::waitFor(std::move(started));
    const auto r = row(queued.id);
    EXPECT_EQ(r.status, SyncStatusText::pending);
    EXPECT_EQ(r.retries, 0);  // a time-out is an outage, not a refusal
    EXPECT_EQ(r.nextAttemptUtcMs, m_clock.nowMs() + 60'000);
    EXPECT_TRUE(r.lastError->contains(QStringLiteral("30 s")));
}

TEST_F(SyncEngineTest, LaterRowsOfAFailedDocumentWaitWhileOtherDocumentsGoOn)
{
    // The first write of the order is refused once; the void behind it must not land first.
    int orderCalls = 0;
    SyncOpWriter real = m_writer->asSyncOpWriter();
    m_engine = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
        if (r.operation == syncop::orderCommit && orderCalls++ == 0) {
            throw cloud::CloudError(QStringLiteral("permission-denied"), QStringLiteral("not now"));
        }
        co_await real(r);
    });
    const auto commit = enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "paid"}}));
    Json voidPatch;
    voidPatch["tenantId"] = kTenant.toStdString();
    voidPatch["orderId"] = "o1";
    voidPatch["patch"] = Json{{"status", "voided"}};
    const auto voided = enqueue(syncop::orderUpdate, voidPatch);
    const auto other = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));

    start();
    EXPECT_EQ(row(commit.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(voided.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(voided.id).lastAttemptUtcMs, std::nullopt);  // never tried
    EXPECT_EQ(row(other.id).status, SyncStatusText::done);
    EXPECT_FALSE(document(QStringLiteral("orders"), QStringLiteral("o1")).exists);

    m_clock.advance(5'000);  // the void is due but its order's first row is not
    flush();
    EXPECT_EQ(row(voided.id).lastAttemptUtcMs, std::nullopt);

    m_clock.advance(5'000);
    flush();
    EXPECT_EQ(row(commit.id).status, SyncStatusText::done);
    EXPECT_EQ(row(voided.id).status, SyncStatusText::done);
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("voided"));
}

TEST_F(SyncEngineTest, FortyFiveRowsGoTwentyAtATime)
{
    for (int i = 0; i < 45; ++i) {
        enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", QStringLiteral("c%1").arg(i).toStdString()}}));
        m_clock.advance(1);
    }
    const auto doneCount = [this] {
        int done = 0;
        for (const auto& r : rows()) {
            done += r.status == SyncStatusText::done ? 1 : 0;
        }
        return done;
    };
    start();
    EXPECT_EQ(doneCount(), 20);
    m_clock.advance(30'000);  // the timer's tick
    settle();
    EXPECT_EQ(doneCount(), 40);
    m_connectivity.set({QStringLiteral("none")});
    m_connectivity.set({QStringLiteral("wifi")});  // back online: a flush at once
    settle();
    EXPECT_EQ(doneCount(), 45);
}

TEST_F(SyncEngineTest, NothingFlowsWhileSignedOutOrOffline)
{
    m_signedIn = false;
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    m_clock.advance(90'000);
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).lastAttemptUtcMs, std::nullopt);

    m_connectivity.set({QStringLiteral("none")});
    EXPECT_EQ(m_status.value().state, SyncEngineState::offline);
    m_signedIn = true;
    m_engine->cloudUserChanged();  // signed in, but offline
    settle();
    EXPECT_EQ(row(queued.id).lastAttemptUtcMs, std::nullopt);

    m_connectivity.set({QStringLiteral("ethernet")});
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c1")).exists);
}

TEST_F(SyncEngineTest, SignInStartsAFlushOfTheWaitingRows)
{
    m_signedIn = false;
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    m_signedIn = true;
    m_engine->cloudUserChanged();
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
}

TEST_F(SyncEngineTest, RetryTerminalRequeuesAndFlushesOnlyWhenOnline)
{
    int calls = 0;
    bool refuse = true;
    SyncOpWriter real = m_writer->asSyncOpWriter();
    m_engine = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
        ++calls;
        if (refuse) {
            throw cloud::CloudError(QStringLiteral("permission-denied"), QStringLiteral("no"));
        }
        co_await real(r);
    });
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    for (std::int64_t delay : {10'000, 30'000, 60'000}) {
        advanceAndSettle(delay);
        flush();
    }
    settle();
    ASSERT_EQ(row(queued.id).status, SyncStatusText::terminalError);
    EXPECT_EQ(m_status.value().terminalErrorCount, 1);

    refuse = false;
    m_connectivity.set({QStringLiteral("none")});
    QCoro::waitFor(m_engine->retryTerminal());
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).retries, 0);
    EXPECT_EQ(row(queued.id).nextAttemptUtcMs, m_clock.nowMs());
    EXPECT_EQ(row(queued.id).lastError, QStringLiteral("permission-denied: no"));  // kept
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(m_status.value().terminalErrorCount, 0);

    // Block it again, then retry while online: delivered at once.
    refuse = true;
    m_connectivity.set({QStringLiteral("wifi")});
    settle();
    for (std::int64_t delay : {10'000, 30'000, 60'000}) {
        advanceAndSettle(delay);
        flush();
    }
    ASSERT_EQ(row(queued.id).status, SyncStatusText::terminalError);
    refuse = false;
    QCoro::waitFor(m_engine->retryTerminal());
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
}

TEST_F(SyncEngineTest, ARowLeftInFlightIsWrittenAgainAtTheNextStart)
{
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    m_db.run([id = queued.id](Sql& sql) {
        SyncQueueDao dao(sql);
        dao.markInFlight(id, 1);
        dao.incrementRetries(id);
        dao.incrementRetries(id);
    });
    start();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
    EXPECT_EQ(row(queued.id).retries, 2);
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c1")).exists);
}

TEST_F(SyncEngineTest, ABatchCutShortByTheProgramsEndIsWrittenAgainAtTheNextStart)
{
    // The batch's outcomes are stored at its end: the program ends while the second write hangs.
    int calls = 0;
    SyncOpWriter real = m_writer->asSyncOpWriter();
    m_engine = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
        if (++calls == 2) {
            co_await QCoro::sleepFor(std::chrono::hours(1));
        }
        co_await real(r);
    });
    const auto first = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"name", "A"}}));
    const auto second = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}}));
    auto started = m_engine->start();
    for (int i = 0; i < 5000 && calls < 2; ++i) {
        QTest::qWait(2);
    }
    ASSERT_EQ(calls, 2);
    QCoro::waitFor(m_engine->dispose());
    m_engine.reset();
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c1")).exists);
    for (const auto& id : {first.id, second.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::pending);
        EXPECT_EQ(row(id).retries, 0);
    }

    m_engine = makeEngine(m_writer->asSyncOpWriter());
    start();
    EXPECT_EQ(row(first.id).status, SyncStatusText::done);
    EXPECT_EQ(row(second.id).status, SyncStatusText::done);
    EXPECT_EQ(document(QStringLiteral("customers"), QStringLiteral("c1")).field(QStringLiteral("name"))->stringValue(),
              QStringLiteral("A"));
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c2")).exists);
}

TEST_F(SyncEngineTest, OfflineAtStartReportsOfflineAndFlushesWhenTheNetworkReturns)
{
    m_connectivity.set({QStringLiteral("none")});
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    EXPECT_EQ(m_status.value().state, SyncEngineState::offline);
    m_clock.advance(30'000);
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    m_connectivity.set({QStringLiteral("wifi")});
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
    // A change between two connection kinds while online starts nothing.
    const auto second = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}}));
    m_connectivity.set({QStringLiteral("ethernet")});
    settle();
    EXPECT_EQ(row(second.id).status, SyncStatusText::pending);
}

TEST_F(SyncEngineTest, EachTickOfAnEmptyQueueReportsSyncingThenIdle)
{
    start();
    settle();
    for (int tick = 1; tick <= 2; ++tick) {
        m_states.clear();
        m_clock.advance(30'000);
        settle();
        const std::vector<SyncEngineState> expected = {SyncEngineState::syncing, SyncEngineState::idle};
        EXPECT_EQ(m_states, expected) << tick;
        EXPECT_EQ(m_status.value().lastSyncedAtUtcMs, m_clock.nowMs());
        EXPECT_EQ(m_status.value().lastError, std::nullopt);
    }
}

}  // namespace
}  // namespace velbay
