// The sync engine against a real queue in a temporary database and the Firestore emulator of the run.
#include "core/sync/sync_engine.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/functions_client.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/cloud/shift_remote.h"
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
    return Json{{"id", id.toStdString()}, {"branchId", "b1"}, {"label", "T1"}, {"status", status}, {"updatedAt", updatedAt}};
}

class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_ = test::emulatorStore(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!cloud_) {
            GTEST_SKIP() << "no local cloud for this run";
        }
        auth_ = std::make_unique<cloud::AuthClient>(cloud_->settings, &cloud_->network);
        functions_ = std::make_unique<cloud::FunctionsClient>(cloud_->settings, &cloud_->network, auth_.get());
        shifts_ = std::make_unique<ShiftRemote>(*auth_, *functions_);
        writer_ = std::make_unique<FirestoreOpWriter>(cloud_->store, *shifts_, [] { return kTenant; });
        engine_ = makeEngine(writer_->asSyncOpWriter());
        QObject::connect(&status_, &SyncStatusNotifier::changed, [this] { states_.push_back(status_.value().state); });
    }

    void TearDown() override
    {
        if (engine_) {
            QCoro::waitFor(engine_->dispose());
        }
    }

    std::unique_ptr<SyncEngine> makeEngine(SyncOpWriter writer)
    {
        return std::make_unique<SyncEngine>(db_.db, status_, std::move(writer), connectivity_, clock_,
                                            [this] { return signedIn_; });
    }

    SyncQueueRow enqueue(const QString& operation, const Json& payload)
    {
        SyncQueueRow row = syncop::queueRow(operation, payload, clock_.nowMs());
        db_.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        return row;
    }

    std::vector<SyncQueueRow> rows()
    {
        return db_.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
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
        return QCoro::waitFor(cloud_->store.get(cloud::DocumentPath::parse(QStringLiteral("tenants/%1/%2/%3").arg(kTenant, collection, id))));
    }

    void flush() { QCoro::waitFor(engine_->flush()); }
    // Moves the clock on and lets the flushes its 30 s ticks started run to their end. Without the
    // wait, a flush asked for next would find a tick's flush still running and return at once, and
    // that flush only sees the clock as it stood at its tick.
    void advanceAndSettle(std::int64_t ms)
    {
        clock_.advance(ms);
        settle();
    }
    void start() { QCoro::waitFor(engine_->start()); }
    // Waits until flushes started in the background have ended and the watched counts caught up.
    void settle()
    {
        int quiet = 0;
        for (int i = 0; i < 5000 && quiet < 3; ++i) {
            QCoro::waitFor(db_.db.run([](Sql&) {}));
            QTest::qWait(2);
            quiet = engine_->isFlushing() ? 0 : quiet + 1;
        }
    }

    std::unique_ptr<test::EmulatorStore> cloud_;
    std::unique_ptr<cloud::AuthClient> auth_;
    std::unique_ptr<cloud::FunctionsClient> functions_;
    std::unique_ptr<ShiftRemote> shifts_;
    std::unique_ptr<FirestoreOpWriter> writer_;
    test::TempDatabase db_;
    SyncStatusNotifier status_;
    test::FakeClock clock_;
    test::FakeConnectivity connectivity_;
    bool signedIn_ = true;
    std::unique_ptr<SyncEngine> engine_;
    std::vector<SyncEngineState> states_;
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
    enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "sent_to_kitchen"}, {"total_piastres", 1500}}));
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
    EXPECT_EQ(status_.value().state, SyncEngineState::idle);
    EXPECT_EQ(status_.value().pendingCount, 0);
    EXPECT_EQ(status_.value().lastSyncedAtUtcMs, clock_.nowMs());
}

TEST_F(SyncEngineTest, RejectedRowIsRetriedAfter10And30And60SecondsThenBlocked)
{
    int calls = 0;
    engine_ = makeEngine(rejectingWriter(&calls));
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    const std::int64_t t0 = clock_.nowMs();
    start();
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(row(queued.id).retries, 1);
    EXPECT_EQ(row(queued.id).nextAttemptUtcMs, t0 + 10'000);
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).lastError, QStringLiteral("invalid-argument: bad field"));
    EXPECT_EQ(status_.value().state, SyncEngineState::idle);  // backing off lasts only until the flush ends
    EXPECT_NE(std::find(states_.begin(), states_.end(), SyncEngineState::backingOff), states_.end());
    EXPECT_EQ(status_.value().nextAttemptAtUtcMs, t0 + 10'000);

    struct Step {
        std::int64_t at;           // since t0
        int callsAfter;
        const char* status;
        std::int64_t retries;
        std::int64_t nextAttempt;  // since t0
    };
    const Step steps[] = {
        {9'999, 1, "pending", 1, 10'000},     // not due yet
        {10'000, 2, "pending", 2, 40'000},    // 2nd refusal: 30 s
        {39'000, 2, "pending", 2, 40'000},
        {40'000, 3, "pending", 3, 100'000},   // 3rd refusal: 60 s
        {100'000, 4, "terminal_error", 4, 100'000},
        {500'000, 4, "terminal_error", 4, 100'000},  // blocked rows are left alone
    };
    for (const Step& step : steps) {
        clock_.set(t0 + step.at);
        states_.clear();
        flush();
        settle();
        const auto now = row(queued.id);
        EXPECT_EQ(calls, step.callsAfter) << step.at;
        EXPECT_EQ(now.status, QString::fromLatin1(step.status)) << step.at;
        EXPECT_EQ(now.retries, step.retries) << step.at;
        EXPECT_EQ(now.nextAttemptUtcMs, t0 + step.nextAttempt) << step.at;
        if (step.at == 100'000) {
            EXPECT_NE(std::find(states_.begin(), states_.end(), SyncEngineState::failed), states_.end());
            EXPECT_EQ(status_.value().terminalErrorCount, 1);
            EXPECT_EQ(status_.value().state, SyncEngineState::idle);
        }
    }
}

TEST_F(SyncEngineTest, OutagesKeepTheRowPendingForAMinuteAndNeverBlockIt)
{
    int calls = 0;
    QString code = QStringLiteral("unavailable");
    engine_ = makeEngine([&](const SyncQueueRow&) -> QCoro::Task<void> {
        ++calls;
        if (code == QLatin1String("shift")) {
            throw ShiftOpenException(QStringLiteral("unknown"), QStringLiteral("openShift returned non-JSON (HTTP 503)."), 503);
        }
        throw cloud::CloudError(code, QStringLiteral("the service is down"));
        co_return;
    });
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    for (const char* failure : {"unavailable", "deadline-exceeded", "internal", "unauthenticated", "shift", "unavailable"}) {
        code = QString::fromLatin1(failure);
        advanceAndSettle(60'000);
        const std::int64_t now = clock_.nowMs();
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
    engine_ = makeEngine([&](const SyncQueueRow&) -> QCoro::Task<void> {
        ++calls;
        co_await QCoro::sleepFor(std::chrono::hours(1));
    });
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    auto started = engine_->start();
    // The write is reached only after three trips to the database worker.
    for (int i = 0; i < 5000 && calls == 0; ++i) {
        QTest::qWait(2);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(started.isReady());
    clock_.advance(29'999);
    test::settle();
    EXPECT_FALSE(started.isReady());
    clock_.advance(1);
    QCoro::waitFor(std::move(started));
    const auto r = row(queued.id);
    EXPECT_EQ(r.status, SyncStatusText::pending);
    EXPECT_EQ(r.retries, 0);  // a time-out is an outage, not a refusal
    EXPECT_EQ(r.nextAttemptUtcMs, clock_.nowMs() + 60'000);
    EXPECT_TRUE(r.lastError->contains(QStringLiteral("30 s")));
}

TEST_F(SyncEngineTest, LaterRowsOfAFailedDocumentWaitWhileOtherDocumentsGoOn)
{
    // The first write of the order is refused once; the void behind it must not land first.
    int orderCalls = 0;
    SyncOpWriter real = writer_->asSyncOpWriter();
    engine_ = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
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

    clock_.advance(5'000);  // the void is due but its order's first row is not
    flush();
    EXPECT_EQ(row(voided.id).lastAttemptUtcMs, std::nullopt);

    clock_.advance(5'000);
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
        clock_.advance(1);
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
    clock_.advance(30'000);  // the timer's tick
    settle();
    EXPECT_EQ(doneCount(), 40);
    connectivity_.set({QStringLiteral("none")});
    connectivity_.set({QStringLiteral("wifi")});  // back online: a flush at once
    settle();
    EXPECT_EQ(doneCount(), 45);
}

TEST_F(SyncEngineTest, NothingFlowsWhileSignedOutOrOffline)
{
    signedIn_ = false;
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    clock_.advance(90'000);
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).lastAttemptUtcMs, std::nullopt);

    connectivity_.set({QStringLiteral("none")});
    EXPECT_EQ(status_.value().state, SyncEngineState::offline);
    signedIn_ = true;
    engine_->cloudUserChanged();  // signed in, but offline
    settle();
    EXPECT_EQ(row(queued.id).lastAttemptUtcMs, std::nullopt);

    connectivity_.set({QStringLiteral("ethernet")});
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c1")).exists);
}

TEST_F(SyncEngineTest, SignInStartsAFlushOfTheWaitingRows)
{
    signedIn_ = false;
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    signedIn_ = true;
    engine_->cloudUserChanged();
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
}

TEST_F(SyncEngineTest, RetryTerminalRequeuesAndFlushesOnlyWhenOnline)
{
    int calls = 0;
    bool refuse = true;
    SyncOpWriter real = writer_->asSyncOpWriter();
    engine_ = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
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
    EXPECT_EQ(status_.value().terminalErrorCount, 1);

    refuse = false;
    connectivity_.set({QStringLiteral("none")});
    QCoro::waitFor(engine_->retryTerminal());
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(queued.id).retries, 0);
    EXPECT_EQ(row(queued.id).nextAttemptUtcMs, clock_.nowMs());
    EXPECT_EQ(row(queued.id).lastError, QStringLiteral("permission-denied: no"));  // kept
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(status_.value().terminalErrorCount, 0);

    // Block it again, then retry while online: delivered at once.
    refuse = true;
    connectivity_.set({QStringLiteral("wifi")});
    settle();
    for (std::int64_t delay : {10'000, 30'000, 60'000}) {
        advanceAndSettle(delay);
        flush();
    }
    ASSERT_EQ(row(queued.id).status, SyncStatusText::terminalError);
    refuse = false;
    QCoro::waitFor(engine_->retryTerminal());
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
}

TEST_F(SyncEngineTest, ARowLeftInFlightIsWrittenAgainAtTheNextStart)
{
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    db_.run([id = queued.id](Sql& sql) {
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
    SyncOpWriter real = writer_->asSyncOpWriter();
    engine_ = makeEngine([&](const SyncQueueRow& r) -> QCoro::Task<void> {
        if (++calls == 2) {
            co_await QCoro::sleepFor(std::chrono::hours(1));
        }
        co_await real(r);
    });
    const auto first = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"name", "A"}}));
    const auto second = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}}));
    auto started = engine_->start();
    for (int i = 0; i < 5000 && calls < 2; ++i) {
        QTest::qWait(2);
    }
    ASSERT_EQ(calls, 2);
    QCoro::waitFor(engine_->dispose());
    engine_.reset();
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c1")).exists);
    for (const auto& id : {first.id, second.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::pending);
        EXPECT_EQ(row(id).retries, 0);
    }

    engine_ = makeEngine(writer_->asSyncOpWriter());
    start();
    EXPECT_EQ(row(first.id).status, SyncStatusText::done);
    EXPECT_EQ(row(second.id).status, SyncStatusText::done);
    EXPECT_EQ(document(QStringLiteral("customers"), QStringLiteral("c1")).field(QStringLiteral("name"))->stringValue(),
              QStringLiteral("A"));
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c2")).exists);
}

TEST_F(SyncEngineTest, OfflineAtStartReportsOfflineAndFlushesWhenTheNetworkReturns)
{
    connectivity_.set({QStringLiteral("none")});
    const auto queued = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    EXPECT_EQ(status_.value().state, SyncEngineState::offline);
    clock_.advance(30'000);
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::pending);
    connectivity_.set({QStringLiteral("wifi")});
    settle();
    EXPECT_EQ(row(queued.id).status, SyncStatusText::done);
    // A change between two connection kinds while online starts nothing.
    const auto second = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}}));
    connectivity_.set({QStringLiteral("ethernet")});
    settle();
    EXPECT_EQ(row(second.id).status, SyncStatusText::pending);
}

TEST_F(SyncEngineTest, EachTickOfAnEmptyQueueReportsSyncingThenIdle)
{
    start();
    settle();
    for (int tick = 1; tick <= 2; ++tick) {
        states_.clear();
        clock_.advance(30'000);
        settle();
        const std::vector<SyncEngineState> expected = {SyncEngineState::syncing, SyncEngineState::idle};
        EXPECT_EQ(states_, expected) << tick;
        EXPECT_EQ(status_.value().lastSyncedAtUtcMs, clock_.nowMs());
        EXPECT_EQ(status_.value().lastError, std::nullopt);
    }
}

}  // namespace
}  // namespace velbay
