// The menu pane of a branch with a very long menu must keep up with the cashier: every keystroke in the
// search field and every change of category redraws the grid within one frame. 20,000 products over 200
// categories in three levels (20 top, 60 below them, 120 leaves), with English and Arabic names and
// barcodes, are written to a real SQLite file through the DAOs and shown in the pane at 1280 x 800; both
// lists are loaded before the clock starts. Each step is timed from the change of state to one painted
// frame of the grid (grab()):
//   BM_MenuKeystroke        "chicken shawarma" typed a character at a time, then deleted the same way;
//   BM_MenuCategorySwitch   every top-level chip, then 30 drill-downs and back.
// Prints the worst step beside the bound of 16 ms. The availability overrides and the kitchen stations are
// read from the emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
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

constexpr int kProducts = 20'000;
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

void writeMenu(AppDatabase& db)
{
    const auto write = [](Sql& sql) {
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
        for (int i = 0; i < kProducts; ++i) {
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
    QCoro::waitFor(db.run(write));
}

void compose(Container& container, BenchCloud& cloud, const QString& folder)
{
    container.overrideProvider(firestoreProvider, [&cloud](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(cloud.settings, &cloud.network, &cloud.admin,
                                                               &c.read(clockProvider));
    });
    bench::useBenchTill(container, folder, kTenant, kBranch, QStringLiteral("u1"));
}

// Runs `body` with a pane showing the loaded menu; skips the benchmark when it cannot.
void withLoadedPane(benchmark::State& state, const std::function<void(Container&, MenuPane&)>& body)
{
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
    writeMenu(container.read(appDatabaseProvider));
    MenuPane pane(container);
    pane.resize(1280, 800);
    pane.show();
    const bool loaded = waitFor([&] {
        const auto& products = container.read(menuProductsProvider).value();
        return products.isReady() && products.data && products.data->size() == kProducts &&
               container.read(menuBranchCategoriesProvider).value().size() == kTop + kMiddle + kLeaves;
    });
    if (!loaded) {
        state.SkipWithError("the menu did not load");
        return;
    }
    QCoreApplication::processEvents();
    body(container, pane);
}

// Times `step` followed by one painted frame of the pane's grid; answers the milliseconds.
double timedFrame(MenuPane& pane, const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QWidget* grid = pane.productGrid()->isVisible() ? static_cast<QWidget*>(pane.productGrid())
                                                    : static_cast<QWidget*>(pane.categoryGrid());
    const QPixmap frame = grid->grab();
    benchmark::DoNotOptimize(frame);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void report(benchmark::State& state, const char* what, int steps, double worstMs)
{
    state.SetIterationTime(worstMs / 1000.0);
    state.counters["products"] = kProducts;
    state.counters["worst_ms"] = worstMs;
    state.counters["bound_ms"] = kBoundMs;
    std::printf("\n%d products: %s, worst of %d steps %.2f ms (bound %.0f ms)\n", kProducts, what, steps, worstMs,
                kBoundMs);
}

void BM_MenuKeystroke(benchmark::State& state)
{
    withLoadedPane(state, [&](Container&, MenuPane& pane) {
        const QString typed = QStringLiteral("chicken shawarma");
        for (auto _ : state) {
            double worst = 0;
            int steps = 0;
            for (qsizetype length = 1; length <= typed.size(); ++length, ++steps) {
                worst = std::max(worst, timedFrame(pane, [&] { pane.searchField()->setText(typed.left(length)); }));
            }
            for (qsizetype length = typed.size() - 1; length >= 0; --length, ++steps) {
                worst = std::max(worst, timedFrame(pane, [&] { pane.searchField()->setText(typed.left(length)); }));
            }
            report(state, "typing and deleting \"chicken shawarma\"", steps, worst);
        }
    });
}
BENCHMARK(BM_MenuKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MenuCategorySwitch(benchmark::State& state)
{
    withLoadedPane(state, [&](Container& container, MenuPane& pane) {
        CategoryPathNotifier& path = container.read(categoryPathProvider);
        for (auto _ : state) {
            double worst = 0;
            int steps = 0;
            for (int chip = 0; chip < pane.chips().size(); ++chip, ++steps) {
                worst = std::max(worst, timedFrame(pane, [&] { pane.chips().at(chip)->click(); }));
            }
            // Down to a leaf and back up, through different branches of the tree.
            for (int drill = 0; drill < 30; ++drill) {
                const int top = drill % kTop;
                const int middle = kTop + top * 3 + drill % 3;
                const int leaf = kTop + kMiddle + (middle - kTop) * 2 + drill % 2;
                worst = std::max(worst, timedFrame(pane, [&] { path.set({categoryId(top)}); }));
                worst = std::max(worst, timedFrame(pane, [&] { path.set({categoryId(top), categoryId(middle)}); }));
                worst = std::max(worst, timedFrame(pane, [&] {
                                     path.set({categoryId(top), categoryId(middle), categoryId(leaf)});
                                 }));
                worst = std::max(worst, timedFrame(pane, [&] { path.set({categoryId(top), categoryId(middle)}); }));
                worst = std::max(worst, timedFrame(pane, [&] { path.set({}); }));
                steps += 5;
            }
            report(state, "every top-level chip and 30 drill-downs and back", steps, worst);
        }
    });
}
BENCHMARK(BM_MenuCategorySwitch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
