// Two costs of the inventory. A stock adjustment (product read, stock update, movement and queue row in
// one transaction) through InventoryRepository::adjustStock, against the same statements through the
// sqlite3 C API on an equal file; target: within 1.3x. And the copy of a 5,000-item catalogue from the
// Firestore emulator into the mirror, with the number of times a watched list of the mirror emitted
// because of it (target: at most 2, the list as it was and the list after the copy).
//
// The copy needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database.h"
#include "core/db/daos/products_dao.h"
#include "core/platform/clock.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"
#include "features/inventory/inventory_repository.h"
#include "support/bench_cloud.h"
#include "support/raw_sqlite.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace velbay;

// Adjustments in one timed run. Both sides loop over this count and the per-adjustment figures
// divide by it, so one constant must serve them both.
constexpr int kAdjustments = 500;
constexpr int kAdjustRounds = 8;
constexpr double kAdjustBound = 1.3;
constexpr int kItems = 5'000;
// The raw side also spells this tenant out as a literal "bench", in its JSON payload and in the
// target document path, so a new value has to be changed there too.
const QString kBenchTenant = QStringLiteral("bench");

// A database file with the till's schema and one product, opened and closed so no run pays for it.
void createInventoryFile(const QString& folder)
{
    AppDatabase db(folder);
    ProductRow product;
    product.id = QStringLiteral("p1");
    product.tenantId = kBenchTenant;
    product.branchId = QStringLiteral("b1");
    // Enough stock for a whole run: 500 adjustments of -1 take it from 1,000 down to 500, so it
    // stays above zero.
    product.stockQty = 1'000;
    QCoro::waitFor(db.run([product](Sql& sql) { ProductsDao(sql).upsertMirror(product); }));
}

// Milliseconds for kAdjustments adjustments through the repository.
double repositoryRun()
{
    // A new folder for every run, so the movement and queue tables start without rows from an
    // earlier round. It is declared before the database, so it is destroyed after it.
    QTemporaryDir folder;
    createInventoryFile(folder.path());
    AppDatabase db(folder.path());
    SystemClock clock;
    InventoryRepository inventory(db, clock);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAdjustments; ++i) {
        // Waited for before the next call starts, so the adjustments run strictly one after
        // another, as they do on the raw side.
        QCoro::waitFor(inventory.adjustStock({.branchId = QStringLiteral("b1"),
                                              .productId = QStringLiteral("p1"),
                                              .reason = StockReason::waste,
                                              .tenantId = kBenchTenant,
                                              .userId = QStringLiteral("u1"),
                                              .delta = -1}));
    }
    // Read before the locals are destroyed, so closing the database and deleting the folder stay
    // out of the figure.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same statements and payloads through the C API, each adjustment its own transaction.
double rawRun()
{
    QTemporaryDir folder;
    createInventoryFile(folder.path());
    bench::RawSqlite raw(QDir(folder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
    // The four statements are prepared once, before the timer starts, and reused for every
    // adjustment; the raw time therefore holds binding and stepping but no SQL parsing.
    sqlite3_stmt* read = raw.prepare("SELECT stock_qty FROM products WHERE id = ?");
    sqlite3_stmt* update = raw.prepare("UPDATE products SET stock_qty = ?, updated_at_utc_ms = ? WHERE id = ?");
    sqlite3_stmt* movement = raw.prepare(
        "INSERT INTO stock_movements (id, tenant_id, branch_id, product_id, delta_qty, reason, ref_type, ref_id, "
        "user_id, notes, created_at_utc_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Six placeholders beside the fixed values: id, operation, payload, created_at, next_attempt
    // and target_document, in the order the run call below passes them.
    sqlite3_stmt* queue = raw.prepare(
        "INSERT INTO sync_queue (id, operation, payload, retries, max_retries, status, last_error, created_at_utc_ms, "
        "last_attempt_utc_ms, next_attempt_utc_ms, target_document) VALUES (?, ?, ?, 0, 9, 'pending', NULL, ?, NULL, "
        "?, ?)");
    SystemClock clock;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAdjustments; ++i) {
        const std::int64_t now = clock.nowMs();
        const QString id = newId();
        raw.exec("BEGIN");
        // SQLITE_STATIC lets SQLite keep the pointer without copying the text, which holds here
        // because a string literal outlives the statement.
        sqlite3_bind_text(read, 1, "p1", -1, SQLITE_STATIC);
        if (sqlite3_step(read) != SQLITE_ROW) {
            throw std::runtime_error("no product");
        }
        const double stock = sqlite3_column_double(read, 0) - 1;
        // The column has to be read before this reset, which ends its validity. Without the reset
        // the second adjustment would step past the single row, get no SQLITE_ROW and throw.
        sqlite3_reset(read);
        raw.run(update, {stock, now, QStringLiteral("p1")});
        raw.run(movement, {id, kBenchTenant, QStringLiteral("b1"), QStringLiteral("p1"), -1.0, QStringLiteral("waste"),
                           QStringLiteral("manual"), nullptr, QStringLiteral("u1"), nullptr, now});
        // ordered_json keeps the keys in the order written here, where plain json would sort them.
        // Building and dumping it happens inside the timed loop, so the raw side pays for
        // serialising too.
        const nlohmann::ordered_json payload{{"tenantId", "bench"},
                                             {"movement",
                                              {{"id", id.toStdString()},
                                               {"tenantId", "bench"},
                                               {"branchId", "b1"},
                                               {"productId", "p1"},
                                               {"delta", -1.0},
                                               {"reason", "waste"},
                                               {"refType", "manual"},
                                               {"refId", nullptr},
                                               {"userId", "u1"},
                                               {"notes", nullptr},
                                               {"createdAt", now}}}};
        // The queue row gets an id of its own, while the movement's id ends the target path and
        // also stands in the payload. Created and next attempt share one timestamp.
        raw.run(queue, {newId(), syncop::stockMovement, QString::fromStdString(payload.dump()), now, now,
                        QStringLiteral("tenants/bench/stock_movements/") + id});
        raw.exec("COMMIT");
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Both sides append once per round, whichever runs first, so the same index in the two vectors is
// the same round. The ratios rely on that pairing: a slow spell of the machine that covers a whole
// round weighs on both of its figures.
void BM_AdjustStockAgainstRawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> engine;
        std::vector<double> bare;
        for (int round = 0; round < kAdjustRounds; ++round) {
            // Each side goes first in every other round.
            if (round % 2 == 0) {
                bare.push_back(rawRun());
            }
            engine.push_back(repositoryRun());
            if (round % 2 == 1) {
                bare.push_back(rawRun());
            }
        }
        const double engineMs = bench::spreadOf(engine).median;
        const double rawMs = bench::spreadOf(bare).median;
        const bench::Spread ratio = bench::spreadOf(bench::ratiosOf(engine, bare));
        // Manual time is given in seconds, hence the division, and covers the repository side
        // only.
        state.SetIterationTime(engineMs / 1000.0);
        // Milliseconds per run to microseconds per adjustment: a 50 ms run gives 50 * 1000 / 500 =
        // 100 us.
        state.counters["engine_us"] = engineMs * 1000.0 / kAdjustments;
        state.counters["raw_us"] = rawMs * 1000.0 / kAdjustments;
        state.counters["ratio"] = ratio.median;
        std::printf("\n%d adjustments, %d interleaved rounds: adjustStock %.1f us, C API %.1f us each (medians)\n",
                    kAdjustments, kAdjustRounds, engineMs * 1000.0 / kAdjustments, rawMs * 1000.0 / kAdjustments);
        bench::printVerdict("adjustStock / C API, median of the per-round ratios", ratio, kAdjustBound);
    }
}
BENCHMARK(BM_AdjustStockAgainstRawSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writes the catalogue in commits of up to 500 items, ten for 5,000, each finished before the next
// is built. The std::min shortens the last batch if kItems stops being a multiple of 500.
void seedCatalogue(cloud::DocumentStore& store)
{
    const cloud::CollectionPath items =
        cloud::tenantDocument(kBenchTenant).collection(QStringLiteral("inventory_items"));
    for (int first = 0; first < kItems; first += 500) {
        QList<cloud::Write> writes;
        for (int i = first; i < std::min(first + 500, kItems); ++i) {
            writes.append(cloud::Write::replace(
                items.document(QStringLiteral("ii%1").arg(i, 5, 10, QLatin1Char('0'))),
                {{QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                 {QStringLiteral("name_ar"), QStringLiteral("صنف %1").arg(i)},
                 {QStringLiteral("unit"), i % 2 == 0 ? QStringLiteral("kg") : QStringLiteral("pcs")},
                 {QStringLiteral("category"), QStringLiteral("cat %1").arg(i % 20)},
                 {QStringLiteral("costPrice_piastres"), 100 + i},
                 {QStringLiteral("purchaseCycle"), QStringLiteral("weekly")},
                 {QStringLiteral("updatedAt"), std::int64_t{1'700'000'000'000} + i}}));
        }
        QCoro::waitFor(store.commit(writes));
    }
}

void BM_CatalogueCopyOf5000Items(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    bench::BenchCloud cloud(firestore, QStringLiteral("bench-inventory-"));
    seedCatalogue(cloud.store);
    for (auto _ : state) {
        // The mirror starts empty in a new folder, while the seeding above the loop stays outside
        // the measured time.
        QTemporaryDir folder;
        AppDatabase db(folder.path());
        SystemClock clock;
        InventoryRepository inventory(db, clock, &cloud.store);
        auto watched = inventory.watchInventoryItemsWithConfig(kBenchTenant);
        int emissions = 0;
        // Connected before the copy starts, so an emission of the still empty list is counted as
        // well.
        QObject::connect(watched.get(), &WatchedQuery::changed, [&emissions] { ++emissions; });
        QElapsedTimer timer;
        timer.start();
        // This wait runs the event loop, so emissions can be delivered while the copy is still
        // going on, and handling them is then part of copy_ms.
        QCoro::waitFor(inventory.syncInventoryItemsFromFirestore(kBenchTenant));
        const double copyMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Whatever the watcher still has to say about the copy arrives within this wait.
        QElapsedTimer settle;
        settle.start();
        // Goes on until both hold: 500 ms have passed and the list has its 5,000 rows. A list
        // complete after 120 ms is still watched until 500 ms, so that a late extra emission is
        // counted.
        while (settle.elapsed() < 500 || watched->value().size() != static_cast<std::size_t>(kItems)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // Gives up after 10 seconds if the list stays short; the figures are still reported,
            // and the printed item count shows how far it got.
            if (settle.elapsed() > 10'000) {
                break;
            }
        }
        state.SetIterationTime(copyMs / 1000.0);
        state.counters["copy_ms"] = copyMs;
        state.counters["emissions"] = emissions;
        std::printf("\n%zu items copied in %.0f ms\n", watched->value().size(), copyMs);
        bench::printVerdict("emissions of the watched list", emissions, 2);
    }
}
BENCHMARK(BM_CatalogueCopyOf5000Items)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
