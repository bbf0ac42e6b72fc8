// The blind count and the inventory home of a branch with 5,000 products and 5,000 ingredients must follow
// the counter within a frame. Rows of a real database file; the screens open at 1280 x 800, in English. Each
// step is timed until the event loop has painted the list into the window's backing store, as the till
// paints it; one untimed round warms the backing store and the caches first.
// BM_StocktakeListToFrame: the product list arrives (a product changes, the watched query reads all 5,000 on the
//   database worker and emits); timed from the emission to the painted list; the worker's read, from the commit
//   to the emission, is reported beside it (db_ms).
// BM_StocktakeSearchKeystroke: one keystroke in the search while typing and deleting "chicken", filter and paint.
// BM_StocktakeCountKeystroke: one keystroke in a count field with 300 counts entered, up to the finish label
//   and the paint.
// BM_InventorySearchKeystroke: the search keystroke on the inventory home's product list.
// Each prints the worst and the median of 20 rounds beside the bound of 16 ms.
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/products_dao.h"
#include "features/inventory/inventory_products_state.h"
#include "features/inventory/ui/count_scaffold.h"
#include "features/inventory/ui/inventory_lists.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/inventory/ui/stocktake_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace velbay;
using bench::waitFor;

constexpr int kStocktakeItems = 5'000;
constexpr int kStocktakeRounds = 20;
constexpr int kStocktakeCounts = 300;
constexpr double kStocktakeBoundMs = 16;

ProductRow stocktakeBenchProduct(int index, double stock = 10)
{
    static const char* const kinds[] = {"Chicken", "Beef", "Tea", "Cola", "Fries", "Rice", "Salad", "Soup"};
    ProductRow row;
    row.id = QStringLiteral("p_%1").arg(index, 5, 10, QLatin1Char('0'));
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("b1");
    row.nameEn = QStringLiteral("%1 %2").arg(QLatin1String(kinds[index % 8])).arg(index);
    row.nameAr = QStringLiteral("صنف %1").arg(index);
    row.stockQty = stock;
    row.stockMinThreshold = index % 3 == 0 ? std::optional<double>(2.5) : std::nullopt;
    return row;
}

InventoryItemRow stocktakeBenchIngredient(int index)
{
    InventoryItemRow row;
    row.id = QStringLiteral("ii_%1").arg(index, 5, 10, QLatin1Char('0'));
    row.tenantId = QStringLiteral("t1");
    row.nameEn = QStringLiteral("Ingredient chicken %1").arg(index);
    row.nameAr = QStringLiteral("خامة %1").arg(index);
    row.unit = QStringLiteral("kg");
    row.isActive = true;
    return row;
}

struct StocktakeBench {
    QTemporaryDir folder;
    Container container;
    QWidget window;
    Navigator* navigator = nullptr;
    // The cloud out of reach (a closed loopback port): the screens show what the till has.
    cloud::CloudSettings offline = cloud::CloudSettings::local(QStringLiteral("127.0.0.1:9"),
                                                               QStringLiteral("127.0.0.1:9"), QStringLiteral("bench"));
    QNetworkAccessManager network;
    cloud::FixedBearer bearer{QStringLiteral("owner")};

    void open()
    {
        AppTheme::applyLight(*qApp);
        container.overrideProvider(firestoreProvider, [this](Container&) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(offline, &network, &bearer);
        });
        bench::useBenchTill(container, folder.path(), QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("c1"));
        QCoro::waitFor(container.read(appDatabaseProvider).transaction([](Sql& sql) {
            for (int index = 0; index < kStocktakeItems; ++index) {
                ProductsDao(sql).upsertMirror(stocktakeBenchProduct(index));
                InventoryCatalogDao(sql).upsertMirror(stocktakeBenchIngredient(index));
            }
        }));
        window.resize(1280, 800);
        navigator = new Navigator(&window);
        navigator->resize(window.size());
        window.show();
    }

    void write(const ProductRow& product)
    {
        QCoro::waitFor(
            container.read(appDatabaseProvider).run([product](Sql& sql) { ProductsDao(sql).upsertMirror(product); }));
    }

    ~StocktakeBench() { delete navigator; }
};

double worstOf(const std::vector<double>& rounds)
{
    return rounds.empty() ? 0.0 : *std::max_element(rounds.begin(), rounds.end());
}

void report(benchmark::State& state, const char* what, const std::vector<double>& rounds)
{
    const double worst = worstOf(rounds);
    state.SetIterationTime(bench::median(rounds) / 1000.0);
    state.counters["items"] = kStocktakeItems;
    state.counters["worst_ms"] = worst;
    state.counters["bound_ms"] = kStocktakeBoundMs;
    std::printf("\n%s with %d products and %d ingredients, %d rounds: median %.2f ms\n", what, kStocktakeItems,
                kStocktakeItems, static_cast<int>(rounds.size()), bench::median(rounds));
    bench::printVerdict("the worst round", worst, kStocktakeBoundMs, " ms");
}

// "chicken" typed and deleted again, one keystroke per round.
QString searchAtRound(int round)
{
    const QString word = QStringLiteral("chicken");
    const int step = round % (2 * word.size());
    return word.left(step < word.size() ? step + 1 : 2 * word.size() - step - 1);
}

// Both count lists hold every item. The ingredient catalogue reaches the screen a moment after the products
// (here its cloud read fails first, on a closed port), once: its arrival is timed by none of the cases.
bool countListsArrived(StocktakeScreen* screen)
{
    return waitFor([screen] {
        return screen->productsTab()->model().rowCount() == kStocktakeItems &&
               screen->ingredientsTab()->model().rowCount() == kStocktakeItems;
    });
}

// One untimed round of `step`, then kStocktakeRounds timed ones; answers their milliseconds.
std::vector<double> timedRounds(const std::function<double(int round)>& step)
{
    for (int round = 0; round < kStocktakeRounds; ++round) {
        step(round);
    }
    std::vector<double> rounds;
    for (int round = 0; round < kStocktakeRounds; ++round) {
        rounds.push_back(step(round));
    }
    return rounds;
}

void BM_StocktakeListToFrame(benchmark::State& state)
{
    StocktakeBench bench;
    bench.open();
    auto* screen = new StocktakeScreen(bench.container, watchInventoryProducts(bench.container));
    QElapsedTimer sinceEmission;
    QElapsedTimer sinceCommit;
    double readMs = 0;
    // Connected before the screen's own, so it runs first on every emission of the list.
    QObject::connect(&screen->products(), &InventoryProductsState::changed, [&] {
        readMs = static_cast<double>(sinceCommit.nsecsElapsed()) / 1e6;
        sinceEmission.start();
    });
    bench.navigator->push(screen);
    if (!countListsArrived(screen)) {
        state.SkipWithError("the count did not list the products");
        return;
    }
    std::vector<double> reads;
    bench::PaintWatch painted(screen->productsTab()->list()->viewport());
    int paintsAtEmission = 0;
    QObject::connect(&screen->products(), &InventoryProductsState::changed,
                     [&] { paintsAtEmission = painted.paints(); });
    bool arrived = true;
    const auto listToFrame = [&](int round) {
        const ProductRow changed = stocktakeBenchProduct((round * 37) % kStocktakeItems, 10 + round);
        sinceEmission.invalidate();
        sinceCommit.start();
        bench.write(changed);
        arrived = arrived && waitFor([&] { return sinceEmission.isValid(); });
        waitFor([&] { return painted.paints() > paintsAtEmission; }, 2'000);
        reads.push_back(readMs);
        return static_cast<double>(sinceEmission.nsecsElapsed()) / 1e6;
    };
    for (auto _ : state) {
        const std::vector<double> rounds = timedRounds(listToFrame);
        if (!arrived) {
            state.SkipWithError("the change did not reach the list");
            return;
        }
        // The warm-up's reads are left out.
        reads.erase(reads.begin(), reads.begin() + kStocktakeRounds);
        state.counters["db_ms"] = worstOf(reads);
        std::printf("\nthe database worker's read of the list (commit to emission), worst: %.2f ms (median %.2f ms)",
                    worstOf(reads), bench::median(reads));
        report(state, "the product list from its arrival to a painted frame", rounds);
    }
}
BENCHMARK(BM_StocktakeListToFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StocktakeSearchKeystroke(benchmark::State& state)
{
    StocktakeBench bench;
    bench.open();
    auto* screen = new StocktakeScreen(bench.container, watchInventoryProducts(bench.container));
    bench.navigator->push(screen);
    if (!countListsArrived(screen)) {
        state.SkipWithError("the count did not list the products");
        return;
    }
    QLineEdit* search = screen->productsTab()->search();
    QWidget* list = screen->productsTab()->list()->viewport();
    const auto keystroke = [&](int round) {
        return bench::timedPaint([list] { return list; }, [&] { search->setText(searchAtRound(round)); });
    };
    for (auto _ : state) {
        report(state, "a search keystroke on the count", timedRounds(keystroke));
    }
}
BENCHMARK(BM_StocktakeSearchKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StocktakeCountKeystroke(benchmark::State& state)
{
    StocktakeBench bench;
    bench.open();
    auto* screen = new StocktakeScreen(bench.container, watchInventoryProducts(bench.container));
    bench.navigator->push(screen);
    CountListModel& model = screen->productsTab()->model();
    if (!countListsArrived(screen)) {
        state.SkipWithError("the count did not list the products");
        return;
    }
    for (int row = 0; row < kStocktakeCounts; ++row) {
        model.setData(model.index(row * 7, CountListModel::countColumn), QString::number(row), Qt::EditRole);
    }
    QTableView* list = screen->productsTab()->list();
    const QModelIndex typedInto = model.index(0, CountListModel::countColumn);
    list->setCurrentIndex(typedInto);
    list->edit(typedInto);
    auto* field = qobject_cast<QLineEdit*>(list->indexWidget(typedInto));
    if (field == nullptr) {
        state.SkipWithError("no count field opened");
        return;
    }
    QAbstractItemDelegate* delegate = list->itemDelegateForColumn(CountListModel::countColumn);
    const auto keystroke = [&](int round) {
        return bench::timedPaint([list] { return list->viewport(); },
                                 [&] {
                                     // A keystroke as the field takes it: the text changes and the delegate hands it to
                                     // the model.
                                     field->setText(QString::number(round + 1));
                                     emit delegate->commitData(field);
                                 });
    };
    for (auto _ : state) {
        const std::vector<double> rounds = timedRounds(keystroke);
        if (!screen->productsTab()->finishButton()->text().endsWith(QStringLiteral("(300)"))) {
            state.SkipWithError("the finish label did not follow");
            return;
        }
        report(state, "a count keystroke with 300 counts entered", rounds);
    }
}
BENCHMARK(BM_StocktakeCountKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InventorySearchKeystroke(benchmark::State& state)
{
    StocktakeBench bench;
    bench.open();
    auto* screen = new InventoryScreen(bench.container, watchInventoryProducts(bench.container));
    bench.navigator->push(screen);
    if (!waitFor([screen] {
            return screen->products().shown().size() == kStocktakeItems && screen->ingredientModel() != nullptr &&
                   screen->ingredientModel()->rowCount() == kStocktakeItems;
        })) {
        state.SkipWithError("the inventory did not list the products");
        return;
    }
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("inventorySearch"));
    QWidget* list = screen->findChild<QListView*>(QStringLiteral("inventoryProductList"))->viewport();
    const auto keystroke = [&](int round) {
        return bench::timedPaint([list] { return list; }, [&] { search->setText(searchAtRound(round)); });
    };
    for (auto _ : state) {
        report(state, "a search keystroke on the inventory home", timedRounds(keystroke));
    }
}
BENCHMARK(BM_InventorySearchKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
