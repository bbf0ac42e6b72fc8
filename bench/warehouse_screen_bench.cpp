// The warehouse screen at the size of a large tenant.
// BM_WarehouseKeystroke: the branch requests of 500 items, each with two branches' shares, on the warehouse
// screen at 1280 x 800; one keystroke in a "Confirm qty" field (its remaining figure, colour and badge
// following, the minimum crossed at every keystroke) until it is painted into the window, worst of 20
// keystrokes (after one untimed round) beside the bound of 16 ms. The reads are answered in memory: the figure is the
// screen's.
#include "features/supply/ui/warehouse_screen.h"

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "features/supply/warehouse_dispatch.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace velbay;

constexpr int kWarehouseItems = 500;
constexpr int kWarehouseKeystrokes = 20;
constexpr double kWarehouseBoundMs = 16;
const QString kBenchWarehouse = QStringLiteral("wh_bench");

QString warehouseBenchItem(int index)
{
    return QStringLiteral("ii_%1").arg(index, 3, 10, QLatin1Char('0'));
}

QCoro::Task<ConsolidatedOrderRequests> benchConsolidation()
{
    ConsolidatedOrderRequests consolidation;
    for (int index = 0; index < kWarehouseItems; ++index) {
        consolidation.items.append(
            {.itemId = warehouseBenchItem(index),
             .itemName = QStringLiteral("Item %1").arg(index, 3, 10, QLatin1Char('0')),
             .unit = QStringLiteral("kg"),
             .source = index % 3 == 0 ? ItemSource::manufactured : ItemSource::purchase,
             .totalRequested = 40,
             .warehouseOnHand = 100,
             .perBranch = {{QStringLiteral("Downtown"), 15}, {QStringLiteral("City Mall"), 25}}});
        consolidation.counted.append({QStringLiteral("or_%1").arg(index), {}, QStringLiteral("Downtown")});
    }
    co_return consolidation;
}

QCoro::Task<std::map<QString, WarehouseLevel>> benchLevels()
{
    std::map<QString, WarehouseLevel> levels;
    for (int index = 0; index < kWarehouseItems; ++index) {
        levels[warehouseBenchItem(index)] = {.minLevel = 50, .onHand = 100};
    }
    co_return levels;
}

QCoro::Task<QList<WarehouseRecord>> benchWarehouses()
{
    co_return QList<WarehouseRecord>{{kBenchWarehouse, QStringLiteral("Bench warehouse")}};
}

// The cloud's reads answered in memory; the order lists stay empty.
void answerInMemory(Container& container)
{
    container.overrideProvider(warehousesListProvider, [](Container&) {
        return std::make_unique<LoadedValue<QList<WarehouseRecord>>>([] { return benchWarehouses(); });
    });
    container.overrideProvider(warehouseLevelsProvider, [](Container&, const QString&) {
        return std::make_unique<LoadedValue<std::map<QString, WarehouseLevel>>>([] { return benchLevels(); });
    });
    container.overrideProvider(consolidatedRequestsProvider, [](Container&, const QString&) {
        return std::make_unique<LoadedValue<ConsolidatedOrderRequests>>([] { return benchConsolidation(); });
    });
    container.overrideProvider(purchaseOrdersProvider, [](Container& c, const QString& warehouseId) {
        return std::make_unique<WarehouseOrdersList<PurchaseOrderModel>>(c.read(posSessionProvider), warehouseId,
                                                                         [](const QString&, auto delivered, auto) {
                                                                             delivered({});
                                                                             return cloud::ListenerHandle();
                                                                         });
    });
    container.overrideProvider(productionOrdersProvider, [](Container& c, const QString& warehouseId) {
        return std::make_unique<WarehouseOrdersList<ProductionOrderModel>>(c.read(posSessionProvider), warehouseId,
                                                                           [](const QString&, auto delivered, auto) {
                                                                               delivered({});
                                                                               return cloud::ListenerHandle();
                                                                           });
    });
}

void pressKey(QWidget* field, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

void BM_WarehouseKeystroke(benchmark::State& state)
{
    AppTheme::applyLight(*qApp);
    QTemporaryDir folder;
    // The cloud out of reach (a closed loopback port) for the staff the screen asks about.
    const cloud::CloudSettings offline = cloud::CloudSettings::local(
        QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9"), QStringLiteral("bench"));
    QNetworkAccessManager network;
    cloud::FixedBearer bearer{QStringLiteral("owner")};
    Container container;
    container.overrideProvider(firestoreProvider, [&](Container&) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(offline, &network, &bearer);
    });
    bench::useBenchTill(container, folder.path(), QStringLiteral("t1"), QStringLiteral("br1"), QStringLiteral("c1"));
    answerInMemory(container);
    auto* navigator = new Navigator;
    navigator->resize(1280, 800);
    navigator->show();
    auto* screen = new WarehouseScreen(container);
    navigator->push(screen);
    const auto fields = [screen] {
        // The cards of an earlier build of the list (before the texts were set) are deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->findChildren<QLineEdit*>(QStringLiteral("confirmQtyField"));
    };
    if (!bench::waitFor([&fields] { return fields().size() == kWarehouseItems; })) {
        state.SkipWithError("the requests did not show");
        delete navigator;
        return;
    }
    QLineEdit* field = fields().first();
    auto* remaining = field->parentWidget()->findChild<QWidget*>(QStringLiteral("remainingFigure"));
    field->setFocus();
    field->end(false);
    bench::waitFor([] { return false; }, 200);  // the first paint of the screen out of the way
    const auto round = [field, remaining] {
        std::vector<double> keystrokes;
        for (int keystroke = 0; keystroke < kWarehouseKeystrokes; ++keystroke) {
            // "40" leaves 60 of 100, above the minimum of 50; "405" leaves -305, below it.
            const bool typing = keystroke % 2 == 0;
            keystrokes.push_back(bench::timedPaint([remaining] { return remaining; },
                                                   [field, typing] {
                                                       pressKey(field, typing ? Qt::Key_5 : Qt::Key_Backspace,
                                                                typing ? QStringLiteral("5") : QString());
                                                   }));
        }
        return keystrokes;
    };
    // One untimed round first: the first strokes draw the badge and the colours for the first time.
    round();
    for (auto _ : state) {
        const std::vector<double> keystrokes = round();
        const double worst = *std::max_element(keystrokes.begin(), keystrokes.end());
        state.SetIterationTime(bench::median(keystrokes) / 1000.0);
        state.counters["items"] = kWarehouseItems;
        state.counters["worst_ms"] = worst;
        state.counters["bound_ms"] = kWarehouseBoundMs;
        std::printf("\na keystroke in a confirmed quantity of %d branch-request items, %d keystrokes: median %.2f ms\n",
                    kWarehouseItems, kWarehouseKeystrokes, bench::median(keystrokes));
        bench::printVerdict("the worst keystroke", worst, kWarehouseBoundMs, " ms");
    }
    delete navigator;
}
BENCHMARK(BM_WarehouseKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
