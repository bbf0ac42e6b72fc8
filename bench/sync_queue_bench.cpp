// The sync engine flushes every 30 s and the status bar watches the pending count, while delivered rows
// stay in the queue for the life of the file. Both must stay cheap on a long history: 200,000 rows of
// which 50 are due; a flush must stay cheap on a long backlog of unfinished rows; and draining a backlog
// with the application's delivery hook must never keep a cashier's read waiting (below).
#include "core/cloud/value.h"
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/repositories/orders_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "support/process_memory.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace velbay;

constexpr int historyRows = 200'000;
constexpr int dueRows = 50;
constexpr std::int64_t now = 1'800'000'000'000;

class LongQueue {
public:
    LongQueue() : db(dir.path())
    {
        QCoro::waitFor(db.transaction([](Sql& sql) {
            SyncQueueDao queue(sql);
            SyncQueueRow row;
            row.operation = QStringLiteral("order.commit");
            row.payload = QStringLiteral(R"({"tenantId":"t1","order":{"id":"x","totalPiastres":12500}})");
            for (int i = 0; i < historyRows; ++i) {
                row.id = QStringLiteral("op%1").arg(i, 7, 10, QLatin1Char('0'));
                row.createdAtUtcMs = now - historyRows + i;
                const bool due = i >= historyRows - dueRows;
                const bool waiting = !due && i >= historyRows - 2 * dueRows;  // pending, retried later
                row.status = due || waiting ? SyncStatusText::pending : SyncStatusText::done;
                row.nextAttemptUtcMs = waiting ? now + 60'000 : row.createdAtUtcMs;
                queue.enqueue(row);
            }
        }));
    }

    QTemporaryDir dir;
    AppDatabase db;
};

// The flush's read of the due rows and the status bar's count, both every few seconds: within 1 ms each.
constexpr double kQueryBoundMs = 1;

LongQueue& queue()
{
    static LongQueue instance;
    return instance;
}

void BM_DueOps(benchmark::State& state)
{
    AppDatabase& db = queue().db;
    const bench::PerIteration timer;
    for (auto _ : state) {
        const auto due = QCoro::waitFor(db.run(&SyncQueueDao::dueOps, now));
        if (due.size() != SyncQueueDao::dueBatchSize) {
            state.SkipWithError("unexpected number of due rows");
        }
        benchmark::DoNotOptimize(due);
    }
    bench::labelVerdict(state, "due rows in", timer.ms(state), kQueryBoundMs, " ms");
}
BENCHMARK(BM_DueOps)->Unit(benchmark::kMicrosecond);

void BM_PendingCount(benchmark::State& state)
{
    AppDatabase& db = queue().db;
    const bench::PerIteration timer;
    for (auto _ : state) {
        const auto pending = QCoro::waitFor(db.run(&SyncQueueDao::pendingCount));
        if (pending != 2 * dueRows) {
            state.SkipWithError("unexpected pending count");
        }
        benchmark::DoNotOptimize(pending);
    }
    bench::labelVerdict(state, "counted in", timer.ms(state), kQueryBoundMs, " ms");
}
BENCHMARK(BM_PendingCount)->Unit(benchmark::kMicrosecond);

// A week offline leaves a long backlog, and every flush must stay cheap on it: 100,000 unfinished rows with
// their payloads. The writer answers at once, so the figures are the engine's own work per flush: reading
// the queue a page at a time, choosing the rows, and recording their outcomes.
constexpr int backlogRows = 100'000;
constexpr double flushBoundMs = 100;
constexpr double heldFlushBoundMs = 1'000;
constexpr double peakBoundMb = 16;

class AlwaysOnline final : public Connectivity {
public:
    QStringList current() const override { return {QStringLiteral("ethernet")}; }
};

// Turns rows into their merges; takes every commit at once and writes nothing.
class InstantWriter final : public SyncOpWriter {
public:
    std::optional<DocumentWrite> documentWrite(const SyncQueueRow& row) override
    {
        const auto kind = syncop::documentKind(row.operation);
        const nlohmann::json payload = nlohmann::json::parse(row.payload.toStdString());
        const nlohmann::json& body = payload[kind->bodyKey];
        return DocumentWrite{
            cloud::Write::merge(cloud::CollectionPath::root(QStringLiteral("tenants"))
                                    .document(QString::fromStdString(payload["tenantId"].get<std::string>()))
                                    .collection(kind->collection)
                                    .document(QString::fromStdString(body["id"].get<std::string>())),
                                cloud::mapFromJson(body)),
            kind->readable, kind->createdHere};
    }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override
    {
        return m_nothing.commit(std::move(writes), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths,
                                                     cloud::Deadline deadline) override
    {
        return m_nothing.read(std::move(paths), deadline);
    }
    QCoro::Task<void> deliverAlone(SyncQueueRow row) override { return m_nothing.deliverAlone(std::move(row)); }

private:
    NullSyncOpWriter m_nothing;
};

// `held`: every row waits behind a blocked first row of its document, so each flush reads the whole
// backlog and delivers nothing; otherwise every row is due and each flush delivers 500.
void flushBacklog(benchmark::State& state, bool held, double boundMs)
{
    QTemporaryDir dir;
    AppDatabase db(dir.path());
    SystemClock clock;
    const std::int64_t queuedFrom = clock.nowMs() - backlogRows - 1'000;  // every row is due now
    QCoro::waitFor(db.transaction([held, queuedFrom](Sql& sql) {
        SyncQueueDao queue(sql);
        SyncQueueRow row;
        row.operation = QStringLiteral("order.commit");
        for (int i = 0; i < backlogRows; ++i) {
            const QString id = held ? QStringLiteral("o1") : QStringLiteral("o%1").arg(i);
            row.id = QStringLiteral("op%1").arg(i, 7, 10, QLatin1Char('0'));
            row.payload =
                QStringLiteral(R"({"tenantId":"t1","order":{"id":"%1","branchId":"b1","status":"paid",)"
                               R"("items":[{"id":"l1","productId":"p1","quantity":2,"unitPrice_piastres":2500}],)"
                               R"("total_piastres":5000,"createdAt":%2}})")
                    .arg(id)
                    .arg(queuedFrom + i);
            row.createdAtUtcMs = queuedFrom + i;
            row.status = held && i == 0 ? SyncStatusText::terminalError : SyncStatusText::pending;
            row.nextAttemptUtcMs = row.createdAtUtcMs;
            queue.enqueue(row);
        }
    }));
    AlwaysOnline online;
    SyncStatusNotifier status;
    InstantWriter writer;
    SyncEngine engine(db, status, writer, online, clock, [] { return true; });
    QCoro::waitFor(engine.start());

    std::vector<double> times;
    double peakGrowthMb = 0;
    for (auto _ : state) {
        const std::optional<double> before = bench::processStatusKb("VmRSS");
        bench::resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(engine.flush());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        const std::optional<double> peak = bench::processStatusKb("VmHWM");
        if (before && peak) {
            peakGrowthMb = std::max(peakGrowthMb, (*peak - *before) / 1024);
        }
        state.SetIterationTime(times.back() / 1000);
    }
    QCoro::waitFor(engine.dispose());
    std::sort(times.begin(), times.end());
    const double medianMs = times[times.size() / 2];
    const double pending = static_cast<double>(QCoro::waitFor(db.run(&SyncQueueDao::pendingCount)));
    state.counters["flush_ms"] = medianMs;
    state.counters["peak_growth_mb"] = peakGrowthMb;
    state.counters["pending_after"] = pending;
    std::printf(
        "%s backlog of %d rows: median flush %.1f ms (bound %.0f ms: %s), peak memory growth %.1f MB (bound "
        "%.0f MB: %s)\n",
        held ? "held" : "due", backlogRows, medianMs, boundMs, medianMs <= boundMs ? "met" : "missed", peakGrowthMb,
        peakBoundMb, peakGrowthMb <= peakBoundMb ? "met" : "missed");
}

void BM_FlushOfADueBacklog(benchmark::State& state)
{
    flushBacklog(state, false, flushBoundMs);
}
BENCHMARK(BM_FlushOfADueBacklog)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FlushOfAHeldBacklog(benchmark::State& state)
{
    flushBacklog(state, true, heldFlushBoundMs);
}
BENCHMARK(BM_FlushOfAHeldBacklog)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A till back online after a busy offline evening drains its orders and their payments while the cashier
// keeps selling. The application's delivery hook runs inside each flush's write transaction, so it decides
// how long a cashier's one-row read waits; the drain is measured with the hook and without it.
constexpr int drainOrders = 10'000;  // an "order.commit" and a "payment.capture" each: 20,000 rows
constexpr double readWaitBoundMs = 100;
constexpr double hookRatioBound = 2;

// The longest wait of a one-row read issued every few milliseconds on the event loop, as a screen does.
struct ReadProbe {
    bool reading = false;
    double longestMs = 0;
    int reads = 0;
};

QCoro::Task<void> probeOneRead(AppDatabase& db, ReadProbe& probe)
{
    probe.reading = true;
    QElapsedTimer timer;
    timer.start();
    const auto readOne = [](Sql& sql) {
        return sql.selectOne<SyncQueueRow>("WHERE \"id\" = ?", QStringLiteral("pay1"));
    };
    co_await db.run(readOne);
    probe.longestMs = std::max(probe.longestMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    ++probe.reads;
    probe.reading = false;
}

struct DrainFigures {
    double drainMs = 0;
    double medianFlushMs = 0;
    double longestReadMs = 0;
    int flushes = 0;
};

DrainFigures drainOrdersAndPayments(bool withHook)
{
    QTemporaryDir dir;
    AppDatabase db(dir.path());
    SystemClock clock;
    const std::int64_t queuedFrom = clock.nowMs() - 2 * drainOrders - 1'000;
    QCoro::waitFor(db.transaction([queuedFrom](Sql& sql) {
        SyncQueueDao queue(sql);
        for (int i = 0; i < drainOrders; ++i) {
            const std::int64_t at = queuedFrom + 2 * i;
            nlohmann::ordered_json order;
            order["tenantId"] = "t1";
            order["order"] = {
                {"id", QStringLiteral("o%1").arg(i).toStdString()},
                {"branchId", "b1"},
                {"status", "paid"},
                {"items", {{{"id", "l1"}, {"productId", "p1"}, {"quantity", 2}, {"unitPrice_piastres", 2500}}}},
                {"total_piastres", 5000},
                {"createdAt", at}};
            queue.enqueue(syncop::queueRow(syncop::orderCommit, order, at));
            nlohmann::ordered_json payment;
            payment["tenantId"] = "t1";
            payment["payment"] = {{"id", QStringLiteral("pay%1").arg(i).toStdString()},
                                  {"orderId", QStringLiteral("o%1").arg(i).toStdString()},
                                  {"method", "cash"},
                                  {"amount_piastres", 5000},
                                  {"createdAt", at + 1}};
            queue.enqueue(syncop::queueRow(syncop::paymentCapture, payment, at + 1));
        }
    }));
    AlwaysOnline online;
    SyncStatusNotifier status;
    InstantWriter writer;
    SyncEngine engine(db, status, writer, online, clock, [] { return true; });
    if (withHook) {
        engine.setDeliveryHook(&OrdersRepository::markSyncedAfterDelivery);
    }
    QCoro::waitFor(engine.start());

    ReadProbe probe;
    QTimer reader;
    reader.setInterval(5);
    QObject::connect(&reader, &QTimer::timeout, [&db, &probe] {
        if (!probe.reading) {
            probeOneRead(db, probe);
        }
    });
    reader.start();
    std::vector<double> flushes;
    QElapsedTimer drain;
    drain.start();
    while (QCoro::waitFor(db.run(&SyncQueueDao::pendingCount)) > 0 && flushes.size() < 1'000) {
        QElapsedTimer flush;
        flush.start();
        QCoro::waitFor(engine.flush());
        flushes.push_back(static_cast<double>(flush.nsecsElapsed()) / 1e6);
    }
    DrainFigures figures;
    figures.drainMs = static_cast<double>(drain.nsecsElapsed()) / 1e6;
    reader.stop();
    while (probe.reading) {  // the read in flight still writes into `probe`
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoro::waitFor(engine.dispose());
    std::sort(flushes.begin(), flushes.end());
    figures.flushes = static_cast<int>(flushes.size());
    figures.medianFlushMs = flushes.empty() ? 0 : flushes[flushes.size() / 2];
    figures.longestReadMs = probe.longestMs;
    return figures;
}

// Without the hook first, so that the run with it can print their ratio.
double drainWithoutHookMs = 0;

void BM_DrainOfOrdersAndPayments(benchmark::State& state)
{
    const bool withHook = state.range(0) == 1;
    DrainFigures figures;
    for (auto _ : state) {
        figures = drainOrdersAndPayments(withHook);
        state.SetIterationTime(figures.drainMs / 1000);
    }
    state.counters["drain_ms"] = figures.drainMs;
    state.counters["flush_ms"] = figures.medianFlushMs;
    state.counters["flushes"] = figures.flushes;
    state.counters["longest_read_ms"] = figures.longestReadMs;
    if (!withHook) {
        drainWithoutHookMs = figures.drainMs;
        std::printf(
            "drain of %d rows without the delivery hook: %.0f ms in %d flushes (median %.1f ms), longest "
            "one-row read %.1f ms\n",
            2 * drainOrders, figures.drainMs, figures.flushes, figures.medianFlushMs, figures.longestReadMs);
        return;
    }
    const double ratio = drainWithoutHookMs > 0 ? figures.drainMs / drainWithoutHookMs : 0;
    state.counters["hook_ratio"] = ratio;
    std::printf(
        "drain of %d rows with the delivery hook: %.0f ms in %d flushes (median %.1f ms), longest one-row "
        "read %.1f ms (bound %.0f ms: %s), %.2fx the drain without it (bound %.0fx: %s)\n",
        2 * drainOrders, figures.drainMs, figures.flushes, figures.medianFlushMs, figures.longestReadMs,
        readWaitBoundMs, figures.longestReadMs <= readWaitBoundMs ? "met" : "missed", ratio, hookRatioBound,
        ratio <= hookRatioBound ? "met" : "missed");
}
BENCHMARK(BM_DrainOfOrdersAndPayments)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
