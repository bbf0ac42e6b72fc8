// Order requests at the size of a large tenant.
// BM_OrderConsumption: the branch's consumption over 50,000 movements of 500 items, once as the till computes
// it (after the read) and once as a bare loop summing the same deltas per item; prints both and their ratio
// (target <= 3).
// BM_OrderBuilderStep: the builder of a 500-line request open at 1280 x 800; one step of the buffer slider
// (every quantity recomputed and shown) up to the lines' next paint into the window's backing store, worst of 20
// steps beside the bound of 16 ms.
#include "features/supply/branch_consumption.h"
#include "features/supply/ui/order_request_builder_screen.h"
#include "features/supply/ui/order_suggestion_controls.h"
#include "shared/theme/app_theme.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

using namespace velbay;

// 50,000 movements over 500 items give 100 movements an item. Raising the items alone leaves fewer
// per item, which shifts the work from summing towards the map lookups.
constexpr int kOrderItems = 500;
constexpr int kOrderMovements = 50'000;
constexpr int kOrderRounds = 7;
constexpr int kBuilderSteps = 20;
constexpr double kBuilderBoundMs = 16;
constexpr double kConsumptionTarget = 3;

// Pads to three digits, so 7 becomes "ii_007" and the 500 ids have equal length. The builder's
// lines take their ids from here as well.
QString orderBenchItem(int index)
{
    return QStringLiteral("ii_%1").arg(index, 3, 10, QLatin1Char('0'));
}

QList<cloud::DocumentSnapshot> orderBenchMovements()
{
    const char* reasons[] = {"sale", "transfer_in", "waste", "adjustment"};
    QList<cloud::DocumentSnapshot> movements;
    movements.reserve(kOrderMovements);
    for (int index = 0; index < kOrderMovements; ++index) {
        cloud::DocumentSnapshot movement;
        movement.exists = true;
        // 500 is divisible by 4, so an item meets the same reason throughout: item 1 comes back at
        // index 501, and both leave a remainder of 1, "transfer_in". That remainder also picks the
        // positive delta below, which keeps sign and reason in agreement. The other deltas run
        // from -0.25 to -1.75.
        const char* reason = reasons[index % 4];
        movement.data = {{QStringLiteral("branchId"), QStringLiteral("br1")},
                         {QStringLiteral("itemId"), orderBenchItem(index % kOrderItems)},
                         {QStringLiteral("delta"), index % 4 == 1 ? 5.0 : -0.25 * (index % 7 + 1)},
                         {QStringLiteral("reason"), QString::fromLatin1(reason)},
                         {QStringLiteral("createdAt"), 1'700'000'000'000LL + index * 1'000LL}};
        movements.append(std::move(movement));
    }
    return movements;
}

// The floor of the comparison: per item, the sum of the deltas, with nothing read but the two members.
double bareSums(const QList<cloud::DocumentSnapshot>& movements)
{
    // A missing item starts at 0 through operator[], so the first movement needs no separate
    // insert.
    std::unordered_map<QString, double> sums;
    const QString itemKey = QStringLiteral("itemId");
    const QString deltaKey = QStringLiteral("delta");
    for (const cloud::DocumentSnapshot& movement : movements) {
        // The dereferences are unchecked: a movement must hold itemId as a string and delta as a
        // double, as orderBenchMovements builds them.
        sums[*movement.field(itemKey)->stringValue()] += *movement.field(deltaKey)->doubleValue();
    }
    // Folding the sums into one returned number makes the result depend on the whole map, so the
    // caller can keep the work alive with a single DoNotOptimize. The deltas are multiples of
    // 0.25, which a double holds exactly, so the map's unspecified order does not change the
    // total.
    double total = 0;
    for (const auto& [item, sum] : sums) {
        total += sum;
    }
    return total;
}

void BM_OrderConsumption(benchmark::State& state)
{
    // Built once and outside the timers, so both sides read the same list and its construction is
    // in neither figure.
    const QList<cloud::DocumentSnapshot> movements = orderBenchMovements();
    for (auto _ : state) {
        std::vector<double> tillMs;
        std::vector<double> bareMs;
        for (int round = 0; round < kOrderRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            // The window from 0 to 1,800,000,000,000 spans the whole list, whose last createdAt is
            // 1,700,049,999,000. A narrower window would let the till skip movements that bareSums
            // still adds.
            const auto consumption = branchConsumption(movements, 0, 1'800'000'000'000LL);
            tillMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(consumption.size());
            // Restarts the same timer. The consumption result stays alive until the round ends, so
            // freeing it falls in neither timing.
            timer.start();
            const double total = bareSums(movements);
            bareMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(total);
        }
        const double till = bench::median(tillMs);
        const double bare = bench::median(bareMs);
        // SetIterationTime takes seconds, hence the division of milliseconds by 1000.
        state.SetIterationTime(till / 1000.0);
        state.counters["till_ms"] = till;
        state.counters["bare_ms"] = bare;
        // This counter divides the two medians, while the verdict below takes the median of the
        // per-round ratios, and the two can differ. With till 2, 4, 9 and bare 1, 4, 3 the counter
        // shows 4 / 3 = 1.33, but the ratios 2, 1, 3 have the median 2.
        state.counters["ratio"] = till / bare;
        state.counters["target"] = kConsumptionTarget;
        std::printf(
            "\nconsumption of %d movements of %d items, %d interleaved rounds: till %.2f ms, bare loop %.2f ms\n",
            kOrderMovements, kOrderItems, kOrderRounds, till, bare);
        bench::printVerdict("till / bare loop, median of the per-round ratios",
                            bench::spreadOf(bench::ratiosOf(tillMs, bareMs)), kConsumptionTarget);
    }
}
BENCHMARK(BM_OrderConsumption)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OrderBuilderStep(benchmark::State& state)
{
    // Dereferences qApp, so the application object must exist before this benchmark runs.
    AppTheme::applyLight(*qApp);
    QTemporaryDir folder;
    Container container;
    bench::useBenchTill(container, folder.path(), QStringLiteral("t1"), QStringLiteral("br1"), QStringLiteral("c1"));
    OrderRequestModel request;
    request.id = QStringLiteral("or_bench");
    request.bufferPct = 20;
    for (int index = 0; index < kOrderItems; ++index) {
        OrderRequestLineModel line;
        line.itemId = orderBenchItem(index);
        line.itemName = QStringLiteral("Item %1").arg(index);
        line.unit = QStringLiteral("kg");
        line.onHand = index % 5;
        // The cycles of 5, 11 and 13 have no common factor, so a combination comes back only after
        // 715 lines and the 500 lines differ from one another. Index 12 gets 4 by recipe, 14.5
        // actual and a variance of 10.5; index 0 gets a negative one, -0.5.
        line.recipeCons = 3.0 + index % 11;
        line.actualCons = 2.5 + index % 13;
        line.variance = line.actualCons - line.recipeCons;
        request.lines.append(line);
    }
    auto* screen = new OrderRequestBuilderScreen(container, request, true);
    screen->resize(1280, 800);
    screen->show();
    screen->retranslate();
    QSlider* slider = screen->suggestion()->slider();
    for (auto _ : state) {
        std::vector<double> steps;
        for (int step = 0; step < kBuilderSteps; ++step) {
            steps.push_back(
                bench::timedPaint([screen] { return screen->lineList()->viewport(); },
                                  [slider] { slider->setValue((slider->value() + 1) % (slider->maximum() + 1)); }));
        }
        // Dereferencing max_element needs at least one step, so kBuilderSteps must stay above 0.
        const double worst = *std::max_element(steps.begin(), steps.end());
        // The reported time is the median step; the verdict judges the worst one.
        state.SetIterationTime(bench::median(steps) / 1000.0);
        state.counters["lines"] = kOrderItems;
        state.counters["worst_ms"] = worst;
        state.counters["bound_ms"] = kBuilderBoundMs;
        std::printf("\na buffer step of a %d-line builder, %d steps: median %.2f ms\n", kOrderItems, kBuilderSteps,
                    bench::median(steps));
        bench::printVerdict("the worst buffer step up to its painted lines", worst, kBuilderBoundMs, " ms");
    }
    // Deleted by hand because it has no parent, and before the return destroys the container it
    // was built on.
    delete screen;
}
BENCHMARK(BM_OrderBuilderStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
