// The menu pane of a branch with a very long menu must keep up with the cashier: every keystroke in the
// search field and every change of category redraws the grid within one frame. 20,000 and 100,000 products
// over 200 categories in three levels (20 top, 60 below them, 120 leaves), with English and Arabic names
// and barcodes, are written to a real SQLite file through the DAOs and shown in the pane at 1280 x 800;
// both lists are loaded before the clock starts. Each step is timed from the change of state until the
// event loop has painted the grid into the window's backing store, as the till paints it; one untimed
// round warms the backing store and the caches first, then five rounds are timed:
//   BM_MenuKeystroke        "chicken shawarma" typed a character at a time, then deleted the same way;
//   BM_MenuCategorySwitch   every top-level chip, then 30 drill-downs and back.
// Prints each round's median and worst step, and the median of the rounds' worst beside the bound of
// 16 ms. The availability overrides and the kitchen stations are read from the emulator:
// eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/categories_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "features/pos/menu_state.h"
#include "features/pos/ui/menu_grid.h"
#include "features/pos/ui/menu_pane.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "support/bench_cloud.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace velbay;
using bench::BenchCloud;
using bench::waitFor;

constexpr int kRounds = 5;
constexpr int kTop = 20;
constexpr int kMiddle = 60;   // three under each top-level category
constexpr int kLeaves = 120;  // two under each middle one
constexpr double kBoundMs = 16;
const QString kTenant = QStringLiteral("bench");
const QString kBranch = QStringLiteral("b1");
const char* const kDishes[] = {"Chicken shawarma", "Beef burger", "Falafel wrap", "Mango juice", "Espresso",
                               "Koshari",          "Molokhia",    "Fattah",       "Hawawshi",    "Basbousa"};

QString categoryId(int index)
{
    return QStringLiteral("cat_%1").arg(index, 3, 10, QLatin1Char('0'));
}

void writeMenu(AppDatabase& db, int productCount)
{
    const auto write = [productCount](Sql& sql) {
        CategoriesDao categories(sql);
        for (int i = 0; i < kTop + kMiddle + kLeaves; ++i) {
            CategoryRow row;
            row.id = categoryId(i);
            row.tenantId = kTenant;
            row.nameEn = QStringLiteral("Category %1").arg(i);
            row.nameAr = QStringLiteral("فئة %1").arg(i);
            row.sortOrder = i;
            if (i >= kTop + kMiddle) {
                row.parentId = categoryId(kTop + (i - kTop - kMiddle) / 2);
            } else if (i >= kTop) {
                row.parentId = categoryId((i - kTop) / 3);
            }
            categories.upsertMirror(row);
        }
        ProductsDao products(sql);
        for (int i = 0; i < productCount; ++i) {
            ProductRow row;
            row.id = QStringLiteral("p_%1").arg(i, 5, 10, QLatin1Char('0'));
            row.tenantId = kTenant;
            row.branchId = kBranch;
            const QString dish = QString::fromLatin1(kDishes[i % std::size(kDishes)]);
            row.nameEn = QStringLiteral("%1 %2").arg(dish).arg(i);
            row.nameAr = QStringLiteral("صنف %1").arg(i);
            row.pricePiastres = 1000 + i % 500 * 10;
            row.categoryId = categoryId(kTop + kMiddle + i % kLeaves);
            row.barcode = QStringLiteral("622%1").arg(i, 10, 10, QLatin1Char('0'));
            row.stockQty = 10;
            products.upsertMirror(row);
        }
    };
    QCoro::waitFor(db.transaction(write));
}

void compose(Container& container, BenchCloud& cloud, const QString& folder)
{
    container.overrideProvider(firestoreProvider, [&cloud](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(cloud.settings, &cloud.network, &cloud.admin,
                                                               &c.read(clockProvider));
    });
    bench::useBenchTill(container, folder, kTenant, kBranch, QStringLiteral("u1"));
}

// Runs `body` with a pane showing the loaded menu of state.range(0) products; skips the benchmark when it
// cannot.
void withLoadedPane(benchmark::State& state, const std::function<void(Container&, MenuPane&)>& body)
{
    const int productCount = static_cast<int>(state.range(0));
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    AppTheme::applyLight(*qApp);
    BenchCloud cloud(firestore, QStringLiteral("bench-menu-"));
    QTemporaryDir folder;
    Container container;
    compose(container, cloud, folder.path());
    writeMenu(container.read(appDatabaseProvider), productCount);
    MenuPane pane(container);
    pane.resize(1280, 800);
    pane.show();
    const bool loaded = waitFor(
        [&] {
            const auto& products = container.read(menuProductsProvider).value();
            return products.isReady() && products.data &&
                   products.data->size() == static_cast<std::size_t>(productCount) &&
                   container.read(menuBranchCategoriesProvider).value().size() == kTop + kMiddle + kLeaves;
        },
        600'000);
    if (!loaded) {
        state.SkipWithError("the menu did not load");
        return;
    }
    QCoreApplication::processEvents();
    body(container, pane);
}

// Times `step` until the event loop has painted the shown grid into the window's backing store, as it does
// for the till (the grid's own delayed layout included); answers the milliseconds.
double timedFrame(MenuPane& pane, const std::function<void()>& step)
{
    return bench::timedPaint(
        [&pane] {
            return pane.productGrid()->isVisible() ? static_cast<QWidget*>(pane.productGrid()->viewport())
                                                   : static_cast<QWidget*>(pane.categoryGrid()->viewport());
        },
        step);
}

// The steps of one round, timed or not.
using Round = std::function<std::vector<double>()>;

// One untimed round, then kRounds timed ones; prints each round and answers the median of their worst.
void runRounds(benchmark::State& state, const char* what, const Round& round)
{
    const auto products = static_cast<int>(state.range(0));
    round();
    std::vector<double> worsts;
    std::vector<double> medians;
    for (int r = 0; r < kRounds; ++r) {
        const std::vector<double> steps = round();
        const double worst = *std::max_element(steps.begin(), steps.end());
        worsts.push_back(worst);
        medians.push_back(bench::median(steps));
        std::printf("\n%d products: %s, round %d: %zu steps, median %.2f ms, worst %.2f ms", products, what, r + 1,
                    steps.size(), medians.back(), worst);
    }
    const double worst = bench::median(worsts);
    state.SetIterationTime(worst / 1000.0);
    state.counters["products"] = products;
    state.counters["median_ms"] = bench::median(medians);
    state.counters["worst_ms"] = worst;
    state.counters["bound_ms"] = kBoundMs;
    std::printf("\n%d products: %s, median step %.2f ms (median of %d rounds)\n", products, what,
                bench::median(medians), kRounds);
    bench::printVerdict("the worst step, median of the rounds' worst", bench::spreadOf(worsts), kBoundMs, " ms");
}

void BM_MenuKeystroke(benchmark::State& state)
{
    withLoadedPane(state, [&](Container&, MenuPane& pane) {
        const QString typed = QStringLiteral("chicken shawarma");
        const Round round = [&] {
            std::vector<double> steps;
            for (qsizetype length = 1; length <= typed.size(); ++length) {
                steps.push_back(timedFrame(pane, [&] { pane.searchField()->setText(typed.left(length)); }));
            }
            for (qsizetype length = typed.size() - 1; length >= 0; --length) {
                steps.push_back(timedFrame(pane, [&] { pane.searchField()->setText(typed.left(length)); }));
            }
            return steps;
        };
        for (auto _ : state) {
            runRounds(state, "typing and deleting \"chicken shawarma\"", round);
        }
    });
}
BENCHMARK(BM_MenuKeystroke)->Arg(20'000)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MenuCategorySwitch(benchmark::State& state)
{
    withLoadedPane(state, [&](Container& container, MenuPane& pane) {
        CategoryPathNotifier& path = container.read(categoryPathProvider);
        const Round round = [&] {
            std::vector<double> steps;
            for (int chip = 0; chip < pane.chips().size(); ++chip) {
                steps.push_back(timedFrame(pane, [&] { pane.chips().at(chip)->click(); }));
            }
            // Down to a leaf and back up, through different branches of the tree.
            for (int drill = 0; drill < 30; ++drill) {
                const int top = drill % kTop;
                const int middle = kTop + top * 3 + drill % 3;
                const int leaf = kTop + kMiddle + (middle - kTop) * 2 + drill % 2;
                steps.push_back(timedFrame(pane, [&] { path.set({categoryId(top)}); }));
                steps.push_back(timedFrame(pane, [&] { path.set({categoryId(top), categoryId(middle)}); }));
                steps.push_back(timedFrame(pane, [&] {
                    path.set({categoryId(top), categoryId(middle), categoryId(leaf)});
                }));
                steps.push_back(timedFrame(pane, [&] { path.set({categoryId(top), categoryId(middle)}); }));
                steps.push_back(timedFrame(pane, [&] { path.set({}); }));
            }
            return steps;
        };
        for (auto _ : state) {
            runRounds(state, "every top-level chip and 30 drill-downs and back", round);
        }
    });
}
BENCHMARK(BM_MenuCategorySwitch)
    ->Arg(20'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
