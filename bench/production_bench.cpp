// Booking a production report must cost little more than the commit it makes: a report of 20 produced
// lines with 5 raw materials each (242 writes) goes through submitProductionReport, and the same writes
// go through one bare DocumentStore::commit, in the same run. Target: the report within 1.5x of the bare
// commit (the transaction adds its begin and read round trips).
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/platform/clock.h"
#include "core/utils/ids.h"
#include "features/supply/supply_repository.h"
#include "support/bench_cloud.h"
#include "support/verdict.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace velbay;
using bench::BenchCloud;

// These two set the size of the commit. A produced line costs 12 writes, two for itself and two
// for each of its 5 raw materials; 20 lines make 240, and the report and the order bring it to
// 242.
constexpr int kLines = 20;
constexpr int kRawPerLine = 5;
const QString kTenant = QStringLiteral("bench");
// Serves as both factory and warehouse, so raw materials leave and products arrive at the same
// location.
const QString kPlant = QStringLiteral("wh_bench");

// Both runs build their report here, so they book the same items and quantities and differ only in
// the order id. The designated initialisers must keep the order in which the model declares its
// fields.
ProductionReportModel benchReport(const QString& orderId)
{
    ProductionReportModel report{.tenantId = kTenant,
                                 .productionOrderId = orderId,
                                 .factoryLocationId = kPlant,
                                 .warehouseId = kPlant,
                                 .createdBy = QString(),
                                 .createdAtMs = 0,
                                 .lines = {},
                                 .totalVarianceFlag = false};
    for (int line = 0; line < kLines; ++line) {
        ProductionReportLineModel made{.itemId = QStringLiteral("p_%1").arg(line),
                                       .itemName = QStringLiteral("Product %1").arg(line),
                                       .unit = QStringLiteral("pcs"),
                                       .confirmedQty = 10,
                                       .actualProducedQty = 10,
                                       .rawMaterials = {}};
        for (int raw = 0; raw < kRawPerLine; ++raw) {
            made.rawMaterials.append(
                ProductionReportRawModel{.rawItemId = QStringLiteral("raw_%1_%2").arg(line).arg(raw),
                                         .rawItemName = QStringLiteral("Raw"),
                                         .unit = QStringLiteral("kg"),
                                         .expectedConsumed = 1.5,
                                         .actualConsumed = 1.6,
                                         .variance = 0.1});
        }
        report.lines.append(std::move(made));
    }
    return report;
}

// Takes the collection from SupplyRepository instead of spelling out the path, so the bench stores
// its orders where the repository's own function places them.
cloud::DocumentPath orderPath(const QString& orderId)
{
    return SupplyRepository::productionOrdersCollection(kTenant).document(orderId);
}

// Waits until the order is stored, so the timed part of either run starts with the document in
// place and does not pay for this write.
void putOrderInProgress(cloud::DocumentStore& store, const QString& orderId)
{
    QCoro::waitFor(store.set(orderPath(orderId), {{QStringLiteral("tenantId"), kTenant},
                                                  {QStringLiteral("warehouseId"), kPlant},
                                                  {QStringLiteral("status"), QStringLiteral("in_progress")}}));
}

// The report through the repository. Answers milliseconds.
double reportRun(BenchCloud& emulator, SupplyRepository& supply)
{
    // A new order for each run, because a run completes the one it books and could not start from
    // the same state again.
    const QString orderId = QStringLiteral("prod_") + newId();
    putOrderInProgress(emulator.store, orderId);
    const ProductionReportModel report = benchReport(orderId);
    // Started after the order is stored and the report built. The time covers the whole of
    // submitProductionReport, including the preparation of its writes.
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(supply.submitProductionReport(kTenant, report));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The same documents as one plain commit. Answers milliseconds.
double bareRun(BenchCloud& emulator)
{
    const QString orderId = QStringLiteral("prod_") + newId();
    putOrderInProgress(emulator.store, orderId);
    const ProductionReportModel report = benchReport(orderId);
    const cloud::DocumentPath tenant = cloud::CollectionPath::root(QStringLiteral("tenants")).document(kTenant);
    // The list opens with the report document, under a new id each time, so a run never replaces
    // the report of an earlier one.
    QList<cloud::Write> writes{cloud::Write::replace(
        tenant.collection(QStringLiteral("production_reports")).document(QStringLiteral("prep_") + newId()),
        report.toFirestore())};
    // Adds the two writes of one stock change: the item's level at kPlant and a movement recording
    // the same delta. It appends to the captured list, so calls must come before the commit.
    const auto move = [&writes, &tenant](const QString& itemId, double delta) {
        // The level's id joins plant and item, as in "wh_bench_raw_3_2", so repeated runs meet the
        // same document. A merge suits both cases: it creates a missing level and leaves the other
        // fields of an existing one alone.
        cloud::Write level = cloud::Write::merge(
            tenant.collection(QStringLiteral("inventory")).document(kPlant + QLatin1Char('_') + itemId),
            {{QStringLiteral("tenantId"), kTenant},
             {QStringLiteral("branchId"), kPlant},
             {QStringLiteral("itemId"), itemId},
             {QStringLiteral("updatedAt"), 1}});
        // An increment rather than a computed quantity, so no read of the level is needed first.
        // This keeps the bare side to a single commit.
        level.increment({QStringLiteral("onHand")}, delta);
        writes.append(level);
        writes.append(
            cloud::Write::create(tenant.collection(QStringLiteral("stock_movements")).document(cloud::newAutoId()),
                                 {{QStringLiteral("itemId"), itemId},
                                  {QStringLiteral("delta"), delta},
                                  {QStringLiteral("branchId"), kPlant}}));
    };
    for (const ProductionReportLineModel& line : report.lines) {
        for (const ProductionReportRawModel& raw : line.rawMaterials) {
            // Consumption is booked as a negative delta and production below as a positive one: a
            // line takes 1.6 of each raw material and adds 10 of its product.
            move(raw.rawItemId, -raw.actualConsumed);
        }
        move(line.itemId, line.actualProducedQty);
    }
    // The last of the 242 writes. Merging only the status keeps the tenant and warehouse stored by
    // putOrderInProgress.
    writes.append(cloud::Write::merge(orderPath(orderId), {{QStringLiteral("status"), QStringLiteral("completed")}}));
    // Started once the list is complete, so the bare figure is the commit alone, without the cost
    // of building the writes.
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(emulator.store.commit(writes));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The emulator and the machine are shared: the two runs interleave, each goes first in every other round (the
// second of a pair finds the emulator warmer), and the median of the per-round ratios counts.
constexpr int kRounds = 8;
constexpr double kBound = 1.5;

void BM_ProductionReportAgainstBareCommit(benchmark::State& state)
{
    // Unset and empty count alike. The return comes before any connection is made, and the
    // benchmark is reported as an error rather than as a result.
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    BenchCloud emulator(firestore, QStringLiteral("bench-production-"));
    SystemClock clock;
    // Keeps a pointer to the emulator's store, so the emulator must be declared before it and
    // thereby destroyed after it.
    SupplyRepository supply(clock, &emulator.store);
    reportRun(emulator, supply);  // warms the emulator's project and the connection
    bareRun(emulator);
    for (auto _ : state) {
        std::vector<double> reports;
        std::vector<double> bare;
        for (int round = 0; round < kRounds; ++round) {
            // Even rounds, printed as 1, 3, 5 and 7, start with the bare commit and the other four
            // with the report. An odd kRounds would give one side an extra turn at going first.
            const bool bareFirst = round % 2 == 0;
            if (bareFirst) {
                bare.push_back(bareRun(emulator));
            }
            reports.push_back(reportRun(emulator, supply));
            // Whichever goes first, a round adds exactly one figure to each list, so equal
            // positions stay a pair for ratiosOf.
            if (!bareFirst) {
                bare.push_back(bareRun(emulator));
            }
            std::printf("round %d (%s first): report %.0f ms, bare commit %.0f ms, ratio %.3f\n", round + 1,
                        bareFirst ? "bare" : "report", reports.back(), bare.back(), reports.back() / bare.back());
        }
        const bench::Spread reportMs = bench::spreadOf(reports);
        const bench::Spread bareMs = bench::spreadOf(bare);
        const bench::Spread ratio = bench::spreadOf(bench::ratiosOf(reports, bare));
        state.SetIterationTime(reportMs.median / 1000.0);
        state.counters["report_ms"] = reportMs.median;
        state.counters["bare_ms"] = bareMs.median;
        state.counters["ratio"] = ratio.median;
        std::printf(
            "\n%d lines x %d raw materials (%d writes), %d interleaved rounds: report %.0f ms (%.0f-%.0f), "
            "bare commit %.0f ms (%.0f-%.0f)\n",
            kLines, kRawPerLine, 2 + 2 * kLines * kRawPerLine + 2 * kLines, kRounds, reportMs.median, reportMs.min,
            reportMs.max, bareMs.median, bareMs.min, bareMs.max);
        bench::printVerdict("report / bare commit, median of the per-round ratios", ratio, kBound);
    }
}
BENCHMARK(BM_ProductionReportAgainstBareCommit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
