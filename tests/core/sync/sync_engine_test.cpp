// The sync engine against a real queue in a temporary database and the Firestore emulator of the run.
#include "core/sync/sync_engine.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_policy.h"
#include "core/sync/sync_status.h"
#include "support/cloud_fixture_support.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fault_proxy.h"
#include "support/temp_database.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QSet>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>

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

// A shift document: merged in a commit shared with other documents (a table is weighed alone instead).
Json shiftBody(const char* status, std::int64_t updatedAt)
{
    return Json{{"id", "s1"}, {"branchId", "b1"}, {"status", status}, {"updatedAt", updatedAt}};
}

// The real writer with faults put in front of it: a hook may fail or hold a commit, or a row sent alone.
class ScriptedWriter final : public SyncOpWriter {
public:
    explicit ScriptedWriter(SyncOpWriter& real) : m_real(real) {}

    std::optional<DocumentWrite> documentWrite(const SyncQueueRow& row) override { return m_real.documentWrite(row); }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override
    {
        commitSizes.append(writes.size());
        if (beforeCommit) {
            co_await beforeCommit(writes);
        }
        co_return co_await m_real.commit(std::move(writes), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths,
                                                     cloud::Deadline deadline) override
    {
        ++reads;
        return m_real.read(std::move(paths), deadline);
    }
    QCoro::Task<void> deliverAlone(SyncQueueRow row) override
    {
        aloneSizes.append(1);
        if (beforeAlone) {
            co_await beforeAlone(row);
        }
        co_await m_real.deliverAlone(row);
    }
    bool deliversTogether(const SyncQueueRow& row) const override { return m_real.deliversTogether(row); }
    QCoro::Task<void> deliverTogether(QList<SyncQueueRow> rows) override
    {
        aloneSizes.append(rows.size());
        if (beforeAlone) {
            for (const SyncQueueRow& row : rows) {
                co_await beforeAlone(row);
            }
        }
        co_await m_real.deliverTogether(std::move(rows));
    }

    std::function<QCoro::Task<void>(const QList<cloud::Write>&)> beforeCommit;
    std::function<QCoro::Task<void>(const SyncQueueRow&)> beforeAlone;
    QList<qsizetype> commitSizes;
    QList<qsizetype> aloneSizes;  // rows per delivery without a commit
    int reads = 0;

private:
    SyncOpWriter& m_real;
};

// Whether one of the writes is to the document at `path` ("customers/c1", under the test's tenant).
bool writesTo(const QList<cloud::Write>& writes, const QString& path)
{
    return std::any_of(writes.begin(), writes.end(), [&path](const cloud::Write& write) {
        return write.path.toString() == QStringLiteral("tenants/%1/%2").arg(kTenant, path);
    });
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
        m_scripted = std::make_unique<ScriptedWriter>(*m_writer);
        m_engine = makeEngine(*m_scripted);
        QObject::connect(&m_status, &SyncStatusNotifier::changed,
                         [this] { m_states.push_back(m_status.value().state); });
    }

    void TearDown() override
    {
        if (m_engine) {
            QCoro::waitFor(m_engine->dispose());
        }
    }

    std::unique_ptr<SyncEngine> makeEngine(SyncOpWriter& writer)
    {
        return std::make_unique<SyncEngine>(m_db.db, m_status, writer, m_connectivity, m_clock,
                                            [this] { return m_signedIn; });
    }

    SyncQueueRow enqueue(const QString& operation, const Json& payload)
    {
        SyncQueueRow row = syncop::queueRow(operation, payload, m_clock.nowMs());
        m_db.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        return row;
    }

    // Order "o1" created, then sent to the kitchen (a row delivered alone), then paid.
    struct OrderRows {
        SyncQueueRow created;
        SyncQueueRow sent;
        SyncQueueRow paid;
    };
    OrderRows enqueueOrderCreatedSentAndPaid()
    {
        OrderRows rows;
        rows.created = enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "open"}}));
        Json send = envelope("order", Json{{"id", "o1"}, {"status", "sent"}});
        send[syncop::kAppendItemsKey] = true;
        rows.sent = enqueue(syncop::orderCommit, send);
        Json payment;
        payment["tenantId"] = kTenant.toStdString();
        payment["orderId"] = "o1";
        payment["patch"] = Json{{"status", "paid"}};
        rows.paid = enqueue(syncop::orderUpdate, payment);
        return rows;
    }

    // Rows of `count` distinct customers ("c0", "c1", ...), all due once the clock has moved past them.
    void queueDueCustomers(int count)
    {
        std::vector<SyncQueueRow> backlog;
        for (int i = 0; i < count; ++i) {
            backlog.push_back(syncop::queueRow(
                syncop::customerUpsert, envelope("customer", Json{{"id", QStringLiteral("c%1").arg(i).toStdString()}}),
                m_clock.nowMs() + i));
        }
        m_db.run([backlog](Sql& sql) {
            for (const SyncQueueRow& r : backlog) {
                SyncQueueDao(sql).enqueue(r);
            }
        });
        m_clock.advance(count);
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
    std::unique_ptr<ScriptedWriter> m_scripted;
    test::TempDatabase m_db;
    SyncStatusNotifier m_status;
    test::FakeClock m_clock;
    test::FakeConnectivity m_connectivity;
    bool m_signedIn = true;
    std::unique_ptr<SyncEngine> m_engine;
    std::vector<SyncEngineState> m_states;
};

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
    // Refused the way the server refuses invalid data.
    int calls = 0;
    m_scripted->beforeCommit = [&calls](const QList<cloud::Write>&) -> QCoro::Task<void> {
        ++calls;
        throw cloud::CloudError(QStringLiteral("invalid-argument"), QStringLiteral("bad field"));
        co_return;
    };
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
    // A row of a commit and a row delivered alone (a replayed shift opening) meet the same outages.
    int calls = 0;
    QString code = QStringLiteral("unavailable");
    const std::function<void()> fail = [&] {
        ++calls;
        if (code == QLatin1String("shift")) {
            throw ShiftOpenException(QStringLiteral("unknown"),
                                     QStringLiteral("openShift returned non-JSON (HTTP 503)."), 503);
        }
        throw cloud::CloudError(code, QStringLiteral("the service is down"));
    };
    m_scripted->beforeCommit = [&fail](const QList<cloud::Write>&) -> QCoro::Task<void> {
        fail();
        co_return;
    };
    m_scripted->beforeAlone = [&fail](const SyncQueueRow&) -> QCoro::Task<void> {
        fail();
        co_return;
    };
    Json opening;
    opening["tenantId"] = kTenant.toStdString();
    opening["shiftId"] = "s1";
    opening["branchId"] = "b1";
    opening["cashierId"] = "u1";
    const auto queued = {enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}})).id,
                         enqueue(syncop::shiftRegister, opening).id};
    start();
    for (const char* failure :
         {"unavailable", "deadline-exceeded", "internal", "unauthenticated", "shift", "unavailable"}) {
        code = QString::fromLatin1(failure);
        advanceAndSettle(60'000);
        const std::int64_t now = m_clock.nowMs();
        flush();
        for (const QString& id : queued) {
            const auto r = row(id);
            EXPECT_EQ(r.status, SyncStatusText::pending) << failure;
            EXPECT_EQ(r.retries, 0) << failure;
            EXPECT_EQ(r.nextAttemptUtcMs, now + 60'000) << failure;
        }
    }
    EXPECT_EQ(calls, 14);  // both rows at the first flush at start, then once a minute
}

TEST_F(SyncEngineTest, AWriterThatNeverAnswersIsAbandonedAfter30Seconds)
{
    int calls = 0;
    m_scripted->beforeCommit = [&calls](const QList<cloud::Write>&) -> QCoro::Task<void> {
        ++calls;
        co_await QCoro::sleepFor(std::chrono::hours(1));
    };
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
    // The first write of the order is refused for a while; the void behind it must not land first.
    bool refuseOrder = true;
    m_scripted->beforeCommit = [&refuseOrder](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        if (refuseOrder && writesTo(writes, QStringLiteral("orders/o1"))) {
            throw cloud::CloudError(QStringLiteral("permission-denied"), QStringLiteral("not now"));
        }
        co_return;
    };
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

    refuseOrder = false;
    m_clock.advance(5'000);
    flush();
    EXPECT_EQ(row(commit.id).status, SyncStatusText::done);
    EXPECT_EQ(row(commit.id).retries, 1);
    EXPECT_EQ(row(other.id).retries, 0);  // refused only together with the order, never alone
    EXPECT_EQ(row(voided.id).status, SyncStatusText::done);
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("voided"));
}

// The network holds the first write of a shift past the engine's limit and delivers it after the shift's
// next row landed: the late copy fails on its precondition instead of putting the shift back.
TEST_F(SyncEngineTest, AWriteHeldPastItsLimitAndDeliveredLateNeverOverwritesANewerRow)
{
    test::FaultProxy proxy(m_cloud->settings.firestoreOrigin);
    cloud::CloudSettings throughProxy = m_cloud->settings;
    throughProxy.firestoreOrigin = proxy.origin();
    cloud::FirestoreDocumentStore store(throughProxy, &m_cloud->network, &m_cloud->admin);
    FirestoreOpWriter writer(store, *m_shifts, [] { return kTenant; });
    m_engine = makeEngine(writer);
    proxy.holdNext(
        [](const test::FaultProxy::Request& r) {
            return r.path.endsWith(":commit") && r.body.contains("/shifts/s1") && r.body.contains("\"open\"");
        },
        std::chrono::seconds(5));

    const auto occupied = enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("open", 1)));
    auto started = m_engine->start();
    ASSERT_TRUE(test::waitUntil([&proxy] { return proxy.held() == 1; }));
    m_clock.advance(30'000);  // the engine's limit passes while the network holds the write
    QCoro::waitFor(std::move(started));
    EXPECT_EQ(row(occupied.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(occupied.id).retries, 0);

    // A minute later the row goes again and lands; then the shift is closed.
    advanceAndSettle(60'000);
    const auto freed = enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("closed", 2)));
    flush();
    EXPECT_EQ(row(occupied.id).status, SyncStatusText::done);
    EXPECT_EQ(row(freed.id).status, SyncStatusText::done);
    ASSERT_EQ(proxy.delivered(), 0) << "the held write reached the server too early for this test";

    // Now the held write reaches the server.
    ASSERT_TRUE(test::waitUntil([&proxy] { return proxy.delivered() == 1; }));
    QTest::qWait(500);
    const auto shift = document(QStringLiteral("shifts"), QStringLiteral("s1"));
    EXPECT_EQ(shift.field(QStringLiteral("status"))->stringValue(), QStringLiteral("closed"));
    EXPECT_EQ(shift.field(QStringLiteral("updatedAt"))->intValue(), 2);
}

TEST_F(SyncEngineTest, ARefusedRowIsFoundByHalvesAndOnlyItsRefusalCounts)
{
    m_scripted->beforeCommit = [](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        if (writesTo(writes, QStringLiteral("customers/c3"))) {
            throw cloud::CloudError(QStringLiteral("invalid-argument"), QStringLiteral("bad field"));
        }
        co_return;
    };
    std::vector<QString> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(enqueue(syncop::customerUpsert,
                              envelope("customer", Json{{"id", QStringLiteral("c%1").arg(i).toStdString()}}))
                          .id);
    }
    start();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row(ids[i]).status, i == 3 ? SyncStatusText::pending : SyncStatusText::done) << i;
        EXPECT_EQ(row(ids[i]).retries, i == 3 ? 1 : 0) << i;
    }
    EXPECT_EQ(row(ids[3]).lastError, QStringLiteral("invalid-argument: bad field"));
    // All six, then halves: the first lands, the second is halved again down to the refused row.
    EXPECT_EQ(m_scripted->commitSizes, (QList<qsizetype>{6, 3, 3, 1, 2}));
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c5")).exists);
    EXPECT_FALSE(document(QStringLiteral("customers"), QStringLiteral("c3")).exists);
}

// Another till changed a table after this one wrote it, and created a customer this one never saw (the
// rules let a till write customers, not read them): the engine learns both again and lands its rows.
TEST_F(SyncEngineTest, DocumentsChangedElsewhereAreLearntAgainAndNeverCountAgainstARow)
{
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 1)));
    start();
    const auto at = [](const QString& path) {
        return cloud::DocumentPath::parse(QStringLiteral("tenants/%1/%2").arg(kTenant, path));
    };
    QCoro::waitFor(
        m_cloud->store.merge(at(QStringLiteral("tables/tb1")), {{QStringLiteral("capacity"), cloud::Value(6)}}));
    QCoro::waitFor(m_cloud->store.merge(at(QStringLiteral("customers/c1")),
                                        {{QStringLiteral("name"), cloud::Value(QStringLiteral("Elsewhere"))}}));

    m_clock.advance(1);
    const std::vector<QString> ids = {
        enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "free", 2))).id,
        enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"phone", "0100"}})).id,
        enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}})).id,
    };
    flush();
    for (const QString& id : ids) {
        EXPECT_EQ(row(id).status, SyncStatusText::done) << row(id).lastError.value_or(QString()).toStdString();
        EXPECT_EQ(row(id).retries, 0);
    }
    const auto table = document(QStringLiteral("tables"), QStringLiteral("tb1"));
    EXPECT_EQ(table.field(QStringLiteral("status"))->stringValue(), QStringLiteral("free"));
    EXPECT_EQ(table.field(QStringLiteral("capacity"))->intValue(), 6);
    const auto customer = document(QStringLiteral("customers"), QStringLiteral("c1"));
    EXPECT_EQ(customer.field(QStringLiteral("name"))->stringValue(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(customer.field(QStringLiteral("phone"))->stringValue(), QStringLiteral("0100"));
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c2")).exists);
}

TEST_F(SyncEngineTest, AFlushDeliversItsShareInCommitsOfFiveHundredAndTheTimerTheRest)
{
    // A backlog of distinct documents goes out in commits of many rows, never a commit per row.
    const int share = sync::kRowsPerFlush;
    queueDueCustomers(2 * share + 1);
    const auto doneCount = [this] {
        int done = 0;
        for (const auto& r : rows()) {
            done += r.status == SyncStatusText::done ? 1 : 0;
        }
        return done;
    };
    start();
    EXPECT_EQ(doneCount(), share);
    m_clock.advance(30'000);  // the timer's tick
    settle();
    EXPECT_EQ(doneCount(), 2 * share);
    m_connectivity.set({QStringLiteral("none")});
    m_connectivity.set({QStringLiteral("wifi")});  // back online: a flush at once
    settle();
    EXPECT_EQ(doneCount(), 2 * share + 1);
    QList<qsizetype> commits(2 * share / sync::kWritesPerCommit, sync::kWritesPerCommit);
    commits.append(1);
    EXPECT_EQ(m_scripted->commitSizes, commits);
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c%1").arg(2 * share)).exists);
}

TEST_F(SyncEngineTest, AReadIssuedWhileAFlushIsRecordedRunsBeforeItsLastRowIsRecorded)
{
    // A cashier's read issued while a long bookkeeping runs (a slow delivery hook) waits for a slice of
    // it, not for all.
    queueDueCustomers(500);  // one flush, one commit
    std::atomic<int> recorded{0};
    int recordedWhenRead = -1;
    std::optional<QCoro::Task<void>> read;
    const auto readOne = [&recorded, &recordedWhenRead](Sql& sql) {
        recordedWhenRead = recorded.load();
        sql.selectOne<SyncQueueRow>("WHERE \"id\" = ?", QStringLiteral("x"));
    };
    const auto issueRead = [this, &read, &readOne] { read.emplace(m_db.db.run(readOne)); };
    m_engine->setDeliveryHook([this, &recorded, &issueRead](Sql&, const QString&, const QString&) {
        if (recorded++ == 0) {  // on the worker: the screen's read is issued from the event loop
            QMetaObject::invokeMethod(&m_db.db, issueRead, Qt::QueuedConnection);
        }
        QThread::msleep(1);
    });
    start();
    ASSERT_TRUE(read.has_value());
    QCoro::waitFor(*read);
    EXPECT_EQ(recorded.load(), 500);
    EXPECT_GT(recordedWhenRead, 0);
    EXPECT_LT(recordedWhenRead, 500);
}

TEST_F(SyncEngineTest, AFlushWhoseRecordingStopsHalfwayLeavesTheRestPendingForTheNextFlush)
{
    // A stop while a long bookkeeping is stored (a slow delivery hook) keeps the slices stored before it;
    // the rest stay pending and due, never in flight, and the next flush delivers them without counting a
    // retry.
    queueDueCustomers(500);  // one flush, one commit
    int recorded = 0;
    m_engine->setDeliveryHook([&recorded](Sql&, const QString&, const QString&) {
        if (++recorded == 300) {
            throw std::runtime_error("stopped");
        }
        QThread::msleep(1);
    });
    EXPECT_THROW(test::await(m_engine->start()), std::runtime_error);
    std::map<QString, int> byStatus;
    for (const auto& r : rows()) {
        ++byStatus[r.status];
        EXPECT_EQ(r.retries, 0);
    }
    EXPECT_EQ(byStatus[SyncStatusText::inFlight], 0);
    EXPECT_GT(byStatus[SyncStatusText::done], 0);
    EXPECT_EQ(byStatus[SyncStatusText::done] + byStatus[SyncStatusText::pending], 500);

    m_engine->setDeliveryHook(nullptr);
    flush();
    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done);
        EXPECT_EQ(r.retries, 0);
    }
    EXPECT_TRUE(document(QStringLiteral("customers"), QStringLiteral("c499")).exists);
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
    EXPECT_EQ(m_status.value().state, SyncEngineState::waitingForSignIn) << "not syncing with nobody signed in";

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
    m_scripted->beforeCommit = [&](const QList<cloud::Write>&) -> QCoro::Task<void> {
        ++calls;
        if (refuse) {
            throw cloud::CloudError(QStringLiteral("permission-denied"), QStringLiteral("no"));
        }
        co_return;
    };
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

TEST_F(SyncEngineTest, AFlushCutShortByTheProgramsEndIsWrittenAgainAtTheNextStart)
{
    // The flush's outcomes are stored at its end: the program ends while the second commit hangs, after
    // the first commit and a send to the kitchen (delivered alone between the two) landed.
    int calls = 0;
    m_scripted->beforeCommit = [&calls](const QList<cloud::Write>&) -> QCoro::Task<void> {
        if (++calls == 2) {
            co_await QCoro::sleepFor(std::chrono::hours(1));
        }
    };
    const auto [first, sent, paid] = enqueueOrderCreatedSentAndPaid();
    auto started = m_engine->start();
    for (int i = 0; i < 5000 && calls < 2; ++i) {
        QTest::qWait(2);
    }
    ASSERT_EQ(calls, 2);
    QCoro::waitFor(m_engine->dispose());
    m_engine.reset();
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("sent"));
    for (const auto& id : {first.id, sent.id, paid.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::pending);
        EXPECT_EQ(row(id).retries, 0);
    }

    // The next run knows no update time: it finds the document there and writes the three rows on it, in
    // order.
    m_engine = makeEngine(*m_writer);
    start();
    for (const auto& id : {first.id, sent.id, paid.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::done);
        EXPECT_EQ(row(id).retries, 0);
    }
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("paid"));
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

// A sale, its payment and a stock movement are documents the till itself makes: written as new, no read.
TEST_F(SyncEngineTest, DocumentsTheTillCreatedAreWrittenAsNewWithoutARead)
{
    QList<cloud::Write> sent;
    m_scripted->beforeCommit = [&sent](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        sent.append(writes);
        co_return;
    };
    enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "paid"}}));
    enqueue(syncop::paymentCapture, envelope("payment", Json{{"id", "p1"}, {"orderId", "o1"}}));
    enqueue(syncop::stockMovement, envelope("movement", Json{{"id", "sm1"}, {"delta", -1.0}}));
    start();
    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done) << r.operation.toStdString();
    }
    EXPECT_EQ(m_scripted->reads, 0);
    ASSERT_EQ(sent.size(), 3);
    for (const cloud::Write& write : sent) {
        EXPECT_EQ(write.mustExist, std::optional<bool>(false)) << write.path.toString().toStdString();
    }
    EXPECT_TRUE(document(QStringLiteral("orders"), QStringLiteral("o1")).exists);
}

// The first flush delivered the sale but stopped before storing that (the program ended): the next run
// takes the order as new, the cloud says it is there, and one read of it lets the commit land, once.
TEST_F(SyncEngineTest, ACreationDeliveredByAnInterruptedFlushIsReadAndLandsOnce)
{
    const auto first = enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "open"}}));
    m_engine->setDeliveryHook([](Sql&, const QString&, const QString&) { throw std::runtime_error("stopped"); });
    EXPECT_THROW(test::await(m_engine->start()), std::runtime_error);
    ASSERT_EQ(row(first.id).status, SyncStatusText::pending);
    ASSERT_TRUE(document(QStringLiteral("orders"), QStringLiteral("o1")).exists);
    QCoro::waitFor(m_engine->dispose());

    m_clock.advance(1);
    const auto paid = enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "paid"}}));
    const auto other = enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o2"}, {"status", "paid"}}));
    m_scripted->commitSizes.clear();
    m_engine = makeEngine(*m_scripted);
    start();
    for (const QString& id : {first.id, paid.id, other.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::done);
        EXPECT_EQ(row(id).retries, 0);
    }
    EXPECT_EQ(m_scripted->reads, 1);
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("paid"));
    EXPECT_TRUE(document(QStringLiteral("orders"), QStringLiteral("o2")).exists);
}

// Two tables (each weighed alone) and a customer (a commit) are different documents: their requests are
// on their way at once, not one after another.
TEST_F(SyncEngineTest, WritesOfDifferentDocumentsAreInFlightTogether)
{
    int inFlight = 0;
    int most = 0;
    const std::function<QCoro::Task<void>()> hold = [&inFlight, &most]() -> QCoro::Task<void> {
        most = std::max(most, ++inFlight);
        // Each waits for the others to start; done one after another, the first would wait its whole limit.
        for (int i = 0; i < 2000 && most < 3; ++i) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        --inFlight;
    };
    m_scripted->beforeCommit = [&hold](const QList<cloud::Write>&) { return hold(); };
    m_scripted->beforeAlone = [&hold](const SyncQueueRow&) { return hold(); };
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 1)));
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb2"), "occupied", 1)));
    enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    start();
    EXPECT_EQ(most, 3);
    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done) << r.operation.toStdString();
    }
}

// The order's first write meets an outage while a table's goes at the same time: the table lands, the
// order's later rows (a send weighed alone, then a payment) wait behind the first, and the next flush
// writes all three in their order.
TEST_F(SyncEngineTest, AFailedCommitBesideAnotherKeepsItsDocumentsWritesInOrder)
{
    bool outage = true;
    QStringList orderWrites;
    m_scripted->beforeCommit = [&outage, &orderWrites](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        if (writesTo(writes, QStringLiteral("orders/o1"))) {
            orderWrites.append(QStringLiteral("commit"));
            if (std::exchange(outage, false)) {
                throw cloud::CloudError(QStringLiteral("unavailable"), QStringLiteral("down"));
            }
        }
        co_return;
    };
    m_scripted->beforeAlone = [&orderWrites](const SyncQueueRow& row) -> QCoro::Task<void> {
        if (row.targetDocument.endsWith(QStringLiteral("/orders/o1"))) {
            orderWrites.append(QStringLiteral("alone"));
        }
        co_return;
    };
    const auto [created, sent, paid] = enqueueOrderCreatedSentAndPaid();
    const auto table = enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 1)));
    start();
    EXPECT_EQ(row(table.id).status, SyncStatusText::done);
    EXPECT_EQ(row(created.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(created.id).retries, 0);
    for (const QString& id : {sent.id, paid.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::pending);
        EXPECT_EQ(row(id).lastAttemptUtcMs, std::nullopt);
    }

    advanceAndSettle(60'000);
    flush();
    for (const QString& id : {created.id, sent.id, paid.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::done);
    }
    EXPECT_EQ(orderWrites, (QStringList{QStringLiteral("commit"), QStringLiteral("commit"), QStringLiteral("alone"),
                                        QStringLiteral("commit")}));
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("paid"));
}

// A shift changed three times and an order created then voided, among other documents: each document's
// writes go in the one commit, in queue order, and only its first carries a precondition.
TEST_F(SyncEngineTest, ADocumentsWritesGoTogetherInOneCommitInTheirOrder)
{
    QList<cloud::Write> sent;
    m_scripted->beforeCommit = [&sent](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        sent.append(writes);
        co_return;
    };
    enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("open", 1)));
    enqueue(syncop::orderCommit, envelope("order", Json{{"id", "o1"}, {"status", "open"}}));
    enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("closing", 2)));
    Json voidPatch;
    voidPatch["tenantId"] = kTenant.toStdString();
    voidPatch["orderId"] = "o1";
    voidPatch["patch"] = Json{{"status", "voided"}};
    enqueue(syncop::orderUpdate, voidPatch);
    enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("closed", 3)));
    start();
    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done) << r.operation.toStdString();
    }
    EXPECT_EQ(m_scripted->commitSizes, (QList<qsizetype>{6}));

    // In the commit: the shift's three, then the order's two, in the order they were queued.
    QStringList shiftStates;
    QStringList orderStates;
    QSet<QString> seen;
    for (const cloud::Write& write : sent) {
        const QString path = write.path.toString();
        const bool first = !seen.contains(path);
        seen.insert(path);
        EXPECT_EQ(write.mustExist.has_value() || write.mustHaveUpdateTime.has_value(), first) << path.toStdString();
        const auto field = write.data.find(QStringLiteral("status"));
        const QString status = field == write.data.end() ? QString() : field->second.stringValue().value_or(QString());
        if (path.endsWith(QStringLiteral("/shifts/s1"))) {
            shiftStates.append(status);
        } else if (path.endsWith(QStringLiteral("/orders/o1"))) {
            orderStates.append(status);
        }
    }
    EXPECT_EQ(shiftStates, (QStringList{QStringLiteral("open"), QStringLiteral("closing"), QStringLiteral("closed")}));
    EXPECT_EQ(orderStates, (QStringList{QStringLiteral("open"), QStringLiteral("voided")}));
    EXPECT_EQ(document(QStringLiteral("shifts"), QStringLiteral("s1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("closed"));
    EXPECT_EQ(document(QStringLiteral("orders"), QStringLiteral("o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("voided"));

    // The next change of the shift carries the time its last write in that commit left.
    sent.clear();
    m_clock.advance(1);
    enqueue(syncop::shiftUpsert, envelope("shift", shiftBody("open", 4)));
    flush();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front().mustHaveUpdateTime.has_value());
    EXPECT_EQ(m_scripted->reads, 1);  // the shift, once, before the first commit
}

// The second of a customer's three writes is refused: the first lands, only the refused one counts, and
// the third waits untouched behind it while another customer lands; then both land in their order.
TEST_F(SyncEngineTest, ARefusedWriteAmongItsDocumentsWritesHoldsBackOnlyTheLaterOnes)
{
    bool refuse = true;
    m_scripted->beforeCommit = [&refuse](const QList<cloud::Write>& writes) -> QCoro::Task<void> {
        for (const cloud::Write& write : writes) {
            const auto name = write.data.find(QStringLiteral("name"));
            if (refuse && name != write.data.end() && name->second.stringValue() == QStringLiteral("bad")) {
                throw cloud::CloudError(QStringLiteral("invalid-argument"), QStringLiteral("bad field"));
            }
        }
        co_return;
    };
    const auto first = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"name", "one"}}));
    const auto bad = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"name", "bad"}}));
    const auto third = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}, {"name", "three"}}));
    const auto other = enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c2"}, {"name", "two"}}));
    start();
    EXPECT_EQ(row(first.id).status, SyncStatusText::done);
    EXPECT_EQ(row(bad.id).status, SyncStatusText::pending);
    EXPECT_EQ(row(bad.id).retries, 1);
    EXPECT_EQ(row(third.id).lastAttemptUtcMs, std::nullopt);
    EXPECT_EQ(row(other.id).status, SyncStatusText::done);
    EXPECT_EQ(row(other.id).retries, 0);
    // All four, then halves: the customer's first lands, its second is refused alone, and its third is
    // left out of the other half.
    EXPECT_EQ(m_scripted->commitSizes, (QList<qsizetype>{4, 2, 1, 1, 1}));
    EXPECT_EQ(document(QStringLiteral("customers"), QStringLiteral("c1")).field(QStringLiteral("name"))->stringValue(),
              QStringLiteral("one"));

    refuse = false;
    m_clock.advance(10'000);
    flush();
    for (const QString& id : {bad.id, third.id}) {
        EXPECT_EQ(row(id).status, SyncStatusText::done);
    }
    EXPECT_EQ(document(QStringLiteral("customers"), QStringLiteral("c1")).field(QStringLiteral("name"))->stringValue(),
              QStringLiteral("three"));
}

// A table seated, dragged and freed while offline, among other rows: its changes go in one transaction,
// weighed in their order; another table's alone beside it. Then a run of three whose second is refused:
// one at a time, the first lands, only the second counts, and the third waits behind it.
TEST_F(SyncEngineTest, ATablesChangesGoTogetherInOneTransactionInTheirOrder)
{
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 1)));
    enqueue(syncop::customerUpsert, envelope("customer", Json{{"id", "c1"}}));
    enqueue(syncop::tableUpsert,
            envelope("table",
                     Json{{"id", "tb1"}, {"posX", 0.5}, {"posY", 0.25}, {"layoutUpdatedAt", 2}, {"updatedAt", 2}}));
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb2"), "occupied", 1)));
    enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "free", 3)));
    start();
    for (const auto& r : rows()) {
        EXPECT_EQ(r.status, SyncStatusText::done) << r.operation.toStdString();
    }
    QList<qsizetype> sizes = m_scripted->aloneSizes;
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 3}));
    const auto table = document(QStringLiteral("tables"), QStringLiteral("tb1"));
    EXPECT_EQ(table.field(QStringLiteral("status"))->stringValue(), QStringLiteral("free"));
    EXPECT_EQ(table.field(QStringLiteral("posX"))->doubleValue(), 0.5);
    EXPECT_EQ(table.field(QStringLiteral("stateUpdatedAt"))->intValue(), 3);

    const auto refusedAt = [](const SyncQueueRow& row) {
        return Json::parse(row.payload.toStdString())["table"]["updatedAt"] == 5;
    };
    m_scripted->beforeAlone = [&refusedAt](const SyncQueueRow& row) -> QCoro::Task<void> {
        if (refusedAt(row)) {
            throw cloud::CloudError(QStringLiteral("invalid-argument"), QStringLiteral("bad field"));
        }
        co_return;
    };
    m_scripted->aloneSizes.clear();
    m_clock.advance(1);
    const auto seated =
        enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "occupied", 4)));
    const auto refused = enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "free", 5)));
    const auto after = enqueue(syncop::tableUpsert, envelope("table", tableBody(QStringLiteral("tb1"), "free", 6)));
    flush();
    EXPECT_EQ(m_scripted->aloneSizes, (QList<qsizetype>{3, 1, 1}));
    EXPECT_EQ(row(seated.id).status, SyncStatusText::done);
    EXPECT_EQ(row(refused.id).retries, 1);
    EXPECT_EQ(row(after.id).lastAttemptUtcMs, std::nullopt);
    EXPECT_EQ(document(QStringLiteral("tables"), QStringLiteral("tb1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("occupied"));
}

}  // namespace
}  // namespace velbay
