// The floor plan of a 200-table branch must follow a change within a frame. The tables are rows of a real
// database file; the floor is open at 1280 x 800 with every table in one section. Each step is timed until the
// event loop has painted the changed tile into the window's backing store, as the till paints it; one untimed
// round warms the backing store and the caches first, then one round is timed:
// BM_FloorStatusChange: one table's status changes (a different table each step), from the table list's
// emission;
// BM_FloorReadyBadge: one table enters or leaves the READY set, from the set's change;
// BM_FloorDragStep / BM_FloorResizeStep: the floor being arranged, one pointer report of a drag moving a tile
// (by the tile) or resizing it (by its handle), from the report: the dragged tile must follow the pointer
// within a frame.
// Each prints the median and the worst step beside the bound of 16 ms.
#include "core/db/app_database_provider.h"
#include "core/db/daos/tables_dao.h"
#include "features/tables/floor_plan.h"
#include "features/tables/floor_plan_state.h"
#include "features/tables/ui/floor_canvas.h"
#include "features/tables/ui/floor_tile.h"
#include "features/tables/ui/tables_screen.h"
#include "shared/theme/app_theme.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace velbay;
using bench::waitFor;

constexpr int kFloorTables = 200;
constexpr int kFloorRounds = 40;
constexpr double kFloorBoundMs = 16;

TableRow floorBenchTable(int index)
{
    TableRow row;
    row.id = QStringLiteral("tb_%1").arg(index, 3, 10, QLatin1Char('0'));
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("b1");
    row.label = QStringLiteral("T%1").arg(index + 1);
    row.section = QStringLiteral("Hall");
    row.capacity = 4;
    // A 20 x 10 grid, so that every tile is on the floor at once.
    row.posX = (index % 20) * 0.05;
    row.posY = (index / 20) * 0.1;
    row.width = 0.045;
    row.height = 0.09;
    row.sortOrder = index;
    row.updatedAtUtcMs = 1'700'000'000'000;
    return row;
}

struct FloorBench {
    QTemporaryDir folder;
    Container container;
    TablesScreen* screen = nullptr;

    bool open()
    {
        AppTheme::applyLight(*qApp);
        bench::useBenchTill(container, folder.path(), QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("c1"));
        QCoro::waitFor(container.read(appDatabaseProvider).run([](Sql& sql) {
            for (int index = 0; index < kFloorTables; ++index) {
                TablesDao(sql).upsert(floorBenchTable(index));
            }
        }));
        screen = new TablesScreen(container, false, container.read(floorWatchesProvider).make());
        screen->resize(1280, 800);
        screen->show();
        return true;
    }

    bool allShown()
    {
        return waitFor([this] { return screen->canvas()->tileOf(floorBenchTable(kFloorTables - 1).id) != nullptr; });
    }

    ~FloorBench() { delete screen; }
};

double worstOf(const std::vector<double>& rounds)
{
    return rounds.empty() ? 0.0 : *std::max_element(rounds.begin(), rounds.end());
}

// One untimed round of `step` (warming the backing store and the caches), then the timed one.
std::vector<double> warmedRound(const std::function<double(int round)>& step)
{
    for (int round = 0; round < kFloorRounds; ++round) {
        step(round);
    }
    std::vector<double> rounds;
    for (int round = 0; round < kFloorRounds; ++round) {
        rounds.push_back(step(round));
    }
    return rounds;
}

void report(benchmark::State& state, const char* what, const std::vector<double>& rounds)
{
    const double worst = worstOf(rounds);
    state.SetIterationTime(bench::median(rounds) / 1000.0);
    state.counters["tables"] = kFloorTables;
    state.counters["worst_ms"] = worst;
    state.counters["bound_ms"] = kFloorBoundMs;
    std::printf("\n%s on a %d-table floor, %d rounds: median %.2f ms\n", what, kFloorTables,
                static_cast<int>(rounds.size()), bench::median(rounds));
    bench::printVerdict("the worst round", worst, kFloorBoundMs, " ms");
}

void BM_FloorStatusChange(benchmark::State& state)
{
    FloorBench floor;
    floor.open();
    QElapsedTimer sinceEmission;
    // Connected before the screen starts, so it runs first on every emission of the list.
    QObject::connect(&floor.screen->floorState(), &FloorPlanState::tablesChanged,
                     [&sinceEmission] { sinceEmission.start(); });
    floor.screen->start();
    if (!floor.allShown()) {
        state.SkipWithError("the floor did not show its tables");
        return;
    }
    bool failed = false;
    // Counted over both rounds, so that every step changes a table the other steps left alone.
    int steps = 0;
    const auto step = [&](int) {
        const int index = steps++;
        TableRow changed = floorBenchTable((index * 7) % kFloorTables);
        changed.status = index % 2 == 0 ? QStringLiteral("occupied") : QStringLiteral("reserved");
        FloorTile* tile = floor.screen->canvas()->tileOf(changed.id);
        bench::PaintWatch painted(tile);
        QCoro::waitFor(
            floor.container.read(appDatabaseProvider).run([changed](Sql& sql) { TablesDao(sql).upsert(changed); }));
        failed = failed || !waitFor([&] { return tile->table().status == changed.status && painted.paints() > 0; });
        return static_cast<double>(sinceEmission.nsecsElapsed()) / 1e6;
    };
    for (auto _ : state) {
        const std::vector<double> rounds = warmedRound(step);
        if (failed) {
            state.SkipWithError("the change did not reach the floor");
            return;
        }
        report(state, "a status change", rounds);
    }
}
BENCHMARK(BM_FloorStatusChange)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FloorReadyBadge(benchmark::State& state)
{
    FloorBench floor;
    floor.open();
    floor.screen->start();
    if (!floor.allShown()) {
        state.SkipWithError("the floor did not show its tables");
        return;
    }
    FloorCanvas* canvas = floor.screen->canvas();
    QSet<QString> ready;
    const auto step = [&](int round) {
        const QString id = floorBenchTable((round / 2 * 11) % kFloorTables).id;
        return bench::timedPaint([canvas, &id] { return static_cast<QWidget*>(canvas->tileOf(id)); },
                                 [canvas, &ready, &id, round] {
                                     if (round % 2 == 0) {
                                         ready.insert(id);
                                     } else {
                                         ready.remove(id);
                                     }
                                     canvas->showReady(ready);
                                 });
    };
    for (auto _ : state) {
        report(state, "a READY badge", warmedRound(step));
    }
}
BENCHMARK(BM_FloorReadyBadge)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Rounds of one drag of a tile in the middle of the floor, back and forth so that it stays on the floor.
void arrangeSteps(benchmark::State& state, bool byHandle, const char* what)
{
    FloorBench floor;
    floor.open();
    floor.screen->start();
    if (!floor.allShown()) {
        state.SkipWithError("the floor did not show its tables");
        return;
    }
    floor.screen->floorState().setArranging(true);
    FloorCanvas* canvas = floor.screen->canvas();
    const QString id = floorBenchTable(kFloorTables / 2 + 10).id;
    QWidget* tile = canvas->tileOf(id);
    bool followed = true;
    const auto step = [&](int round) {
        const double towards = (round / 10) % 2 == 0 ? 6.0 : -6.0;
        const QRect before = canvas->geometryFor(id);
        const double ms =
            bench::timedPaint([tile] { return tile; }, [&] { canvas->dragBy(id, QPointF(towards, towards / 2)); });
        followed = followed && canvas->geometryFor(id) != before;
        return ms;
    };
    for (auto _ : state) {
        canvas->startDrag(id, byHandle);
        const std::vector<double> rounds = warmedRound(step);
        canvas->endDrag(id);
        if (!followed) {
            state.SkipWithError("the tile did not follow the drag");
            return;
        }
        report(state, what, rounds);
    }
}

void BM_FloorDragStep(benchmark::State& state)
{
    arrangeSteps(state, false, "a drag step");
}
BENCHMARK(BM_FloorDragStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FloorResizeStep(benchmark::State& state)
{
    arrangeSteps(state, true, "a resize step");
}
BENCHMARK(BM_FloorResizeStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
