// A backlog must reach the cloud far faster than a write per row could: 2,000 (and 20,000) queued rows of
// mixed kinds go to the Firestore emulator through the engine and its writer, and the same documents go
// through the bare document store one request each, in the same run. Target: the engine within 0.1x of
// the bare store's time (10x faster). --benchmark_filter=/2000 runs the short backlog alone.
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "core/utils/ids.h"
#include "support/bench_cloud.h"
#include "support/verdict.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace velbay;
using Json = nlohmann::ordered_json;
using bench::BenchCloud;

const QString kTenant = QStringLiteral("bench");

class AlwaysOnline final : public Connectivity {
public:
    QStringList current() const override { return {QStringLiteral("ethernet")}; }
};

// Mixed kinds in the proportions of a day of sales: orders with their payments, table changes, and the
// rarer customers, cash movements, stock movements and audit entries.
std::vector<std::pair<QString, Json>> mixedOperations(const QString& tenant, int rows)
{
    std::vector<std::pair<QString, Json>> operations;
    for (int i = 0; operations.size() < static_cast<std::size_t>(rows); ++i) {
        const std::string n = std::to_string(i);
        const auto add = [&](const QString& operation, const char* key, Json body) {
            Json payload;
            payload["tenantId"] = tenant.toStdString();
            payload[key] = std::move(body);
            operations.emplace_back(operation, std::move(payload));
        };
        Json items = Json::array();
        for (int line = 0; line < 3; ++line) {
            items.push_back(Json{{"id", "l" + n + "_" + std::to_string(line)},
                                 {"productId", "p" + std::to_string(line)},
                                 {"quantity", 1 + line},
                                 {"unitPrice_piastres", 2500},
                                 {"modifiers", Json::array()},
                                 {"kitchenPrinterIds", Json::array({"k1"})},
                                 {"kitchenPrinted", true},
                                 {"notes", nullptr}});
        }
        add(syncop::orderCommit, "order",
            Json{{"id", "o" + n},
                 {"branchId", "b1"},
                 {"status", "paid"},
                 {"type", "takeaway"},
                 {"items", items},
                 {"subtotal_piastres", 15000},
                 {"total_piastres", 15000},
                 {"createdAt", 1'700'000'000'000 + i}});
        add(syncop::paymentCapture, "payment",
            Json{{"id", "pay" + n},
                 {"orderId", "o" + n},
                 {"method", "cash"},
                 {"amount_piastres", 15000},
                 {"cashLike", true}});
        add(syncop::tableUpsert, "table",
            Json{{"id", "t" + std::to_string(i % 12)},
                 {"label", "T"},
                 {"status", i % 2 ? "free" : "occupied"},
                 {"posX", 0.25},
                 {"updatedAt", i}});
        switch (i % 4) {
        case 0:
            add(syncop::customerUpsert, "customer", Json{{"id", "c" + n}, {"name", "Guest"}, {"phone", "0100" + n}});
            break;
        case 1:
            add(syncop::cashMovementCreate, "movement",
                Json{{"id", "cm" + n}, {"type", "expense"}, {"amount_piastres", 500}});
            break;
        case 2:
            add(syncop::stockMovement, "movement", Json{{"id", "sm" + n}, {"productId", "p1"}, {"delta", -1.0}});
            break;
        default:
            add(syncop::auditLog, "entry",
                Json{{"id", "a" + n}, {"action", "discount.apply"}, {"payload", Json{{"percent", 10}}}});
            break;
        }
    }
    operations.resize(static_cast<std::size_t>(rows));
    return operations;
}

// The engine: rows queued in a real database file, delivered by its flushes. Answers milliseconds.
double engineRun(const QString& firestore, int rows)
{
    BenchCloud emulator(firestore, QStringLiteral("bench-sync-"));
    QTemporaryDir folder;
    AppDatabase db(folder.path());
    std::vector<SyncQueueRow> backlog;
    for (const auto& [operation, payload] : mixedOperations(kTenant, rows)) {
        backlog.push_back(syncop::queueRow(operation, payload, 1));
    }
    QCoro::waitFor(db.transaction([&backlog](Sql& sql) {
        for (const SyncQueueRow& row : backlog) {
            SyncQueueDao(sql).enqueue(row);
        }
    }));
    SystemClock clock;
    AlwaysOnline online;
    SyncStatusNotifier status;
    cloud::AuthClient auth(emulator.settings, &emulator.network);
    cloud::FunctionsClient functions(emulator.settings, &emulator.network, &auth);
    ShiftRemote shifts(auth, functions);  // no row of the mix replays a shift opening
    FirestoreOpWriter writer(emulator.store, shifts, [] { return kTenant; });
    SyncEngine engine(db, status, writer, online, clock, [] { return true; });
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(engine.start());
    while (QCoro::waitFor(db.run([](Sql& sql) { return SyncQueueDao(sql).pendingCount(); })) > 0) {
        QCoro::waitFor(engine.flush());
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QCoro::waitFor(engine.dispose());
    return ms;
}

// The bare store: the same documents, one merge after another. Answers milliseconds.
double bareRun(const QString& firestore, int rows)
{
    BenchCloud emulator(firestore, QStringLiteral("bench-bare-"));
    const auto operations = mixedOperations(kTenant, rows);
    QElapsedTimer timer;
    timer.start();
    for (const auto& [operation, payload] : operations) {
        const auto kind = syncop::documentKind(operation);
        const auto& body = payload[kind->bodyKey];
        QCoro::waitFor(
            emulator.store.merge(cloud::CollectionPath::root(QStringLiteral("tenants"))
                                     .document(QString::fromStdString(payload["tenantId"].get<std::string>()))
                                     .collection(kind->collection)
                                     .document(QString::fromStdString(body["id"].get<std::string>())),
                                 cloud::mapFromJson(nlohmann::json::parse(body.dump()))));
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The emulator and the machine are shared, so one pass of each can differ by tens of per cent for
// reasons of their own: the two runs alternate, and the median of the per-round ratios counts.
constexpr int kRounds = 5;
constexpr double kBound = 0.1;

void BM_SyncEngineAgainstBareStore(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<double> engine;
        std::vector<double> bare;
        for (int round = 0; round < kRounds; ++round) {
            bare.push_back(bareRun(firestore, rows));
            engine.push_back(engineRun(firestore, rows));
            std::printf("round %d: engine %.0f ms, bare store %.0f ms, ratio %.3f\n", round + 1, engine.back(),
                        bare.back(), engine.back() / bare.back());
        }
        const bench::Spread engineMs = bench::spreadOf(engine);
        const bench::Spread bareMs = bench::spreadOf(bare);
        const bench::Spread ratio = bench::spreadOf(bench::ratiosOf(engine, bare));
        state.SetIterationTime(engineMs.median / 1000.0);
        state.counters["engine_ms"] = engineMs.median;
        state.counters["bare_ms"] = bareMs.median;
        state.counters["ratio"] = ratio.median;
        std::printf("\n%d rows, %d interleaved rounds: engine %.0f ms (%.0f-%.0f), bare store %.0f ms (%.0f-%.0f)\n",
                    rows, kRounds, engineMs.median, engineMs.min, engineMs.max, bareMs.median, bareMs.min, bareMs.max);
        bench::printVerdict("engine / bare store, median of the per-round ratios", ratio, kBound);
    }
}
BENCHMARK(BM_SyncEngineAgainstBareStore)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
