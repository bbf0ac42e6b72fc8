// The sync engine asks for due rows every 30 s and the status bar watches the pending count, while
// delivered rows stay in the queue for the life of the file. Both must stay cheap on a long history:
// 200,000 rows of which 50 are due.
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

LongQueue& queue()
{
    static LongQueue instance;
    return instance;
}

void BM_DueOps(benchmark::State& state)
{
    AppDatabase& db = queue().db;
    for (auto _ : state) {
        const auto due = QCoro::waitFor(db.run(&SyncQueueDao::dueOps, now));
        if (due.size() != SyncQueueDao::dueBatchSize) {
            state.SkipWithError("unexpected number of due rows");
        }
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_DueOps)->Unit(benchmark::kMicrosecond);

void BM_PendingCount(benchmark::State& state)
{
    AppDatabase& db = queue().db;
    for (auto _ : state) {
        const auto pending = QCoro::waitFor(db.run(&SyncQueueDao::pendingCount));
        if (pending != 2 * dueRows) {
            state.SkipWithError("unexpected pending count");
        }
        benchmark::DoNotOptimize(pending);
    }
}
BENCHMARK(BM_PendingCount)->Unit(benchmark::kMicrosecond);

}  // namespace
