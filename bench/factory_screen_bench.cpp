// The factory's production report at the size of a large order.
// BM_FactoryReportKeystroke: the report of 40 lines of 8 raw materials each, open at 1280 x 800; one keystroke in
// an "Actual consumed" field (its live variance recomputed, coloured and painted into the window), worst of 20
// keystrokes (after one untimed round) beside the bound of 16 ms.
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "features/supply/production_orders.h"
#include "features/supply/ui/factory_screen.h"
#include "shared/theme/app_theme.h"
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

constexpr int kFactoryLines = 40;
constexpr int kFactoryRaws = 8;
constexpr int kFactoryKeystrokes = 20;
constexpr double kFactoryBoundMs = 16;

QList<ProductionReportLineModel> factoryBenchLines()
{
    QList<ProductionReportLineModel> lines;
    for (int line = 0; line < kFactoryLines; ++line) {
        QList<ProductionReportRawModel> raws;
        for (int raw = 0; raw < kFactoryRaws; ++raw) {
            const double expected = 1.5 + raw;
            raws.append({QStringLiteral("ii_raw_%1").arg(raw), QStringLiteral("Raw %1").arg(raw), QStringLiteral("kg"),
                         expected, expected, 0});
        }
        lines.append({QStringLiteral("ii_made_%1").arg(line), QStringLiteral("Made %1").arg(line),
                      QStringLiteral("pcs"), 20, 20, raws});
    }
    return lines;
}

QCoro::Task<QList<ProductionReportLineModel>> readyLines(QList<ProductionReportLineModel> lines)
{
    co_return lines;
}

void BM_FactoryReportKeystroke(benchmark::State& state)
{
    AppTheme::applyLight(*qApp);
    QTemporaryDir folder;
    Container container;
    // The cloud out of reach (a closed loopback port): the report's lines are the benchmark's own.
    const cloud::CloudSettings offline = cloud::CloudSettings::local(
        QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9"), QStringLiteral("bench"));
    QNetworkAccessManager network;
    cloud::FixedBearer bearer{QStringLiteral("owner")};
    container.overrideProvider(firestoreProvider, [&](Container&) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(offline, &network, &bearer);
    });
    bench::useBenchTill(container, folder.path(), QStringLiteral("t1"), QStringLiteral("br1"), QStringLiteral("c1"));
    const QList<ProductionReportLineModel> lines = factoryBenchLines();
    container.overrideProvider(productionReportDraftProvider, [lines](Container&, const ProductionOrderKey&) {
        return std::make_unique<LoadedValue<QList<ProductionReportLineModel>>>([lines] { return readyLines(lines); });
    });
    ProductionOrderModel order;
    order.id = QStringLiteral("prod_bench");
    order.tenantId = QStringLiteral("t1");
    order.warehouseId = QStringLiteral("wh1");
    order.status = ProductionOrderStatus::inProgress;
    auto* screen = new FactoryScreen(container, order);
    screen->resize(1280, 800);
    screen->show();
    screen->retranslate();
    const auto fields = [screen] { return screen->findChildren<QLineEdit*>(QStringLiteral("consumedField")); };
    if (!bench::waitFor([&] { return fields().size() == kFactoryLines * kFactoryRaws; })) {
        state.SkipWithError("the report did not show");
        delete screen;
        return;
    }
    bench::waitFor([] { return false; }, 200);  // the first layout and paint out of the way
    QLineEdit* field = fields().first();
    field->setFocus();
    const auto round = [field] {
        std::vector<double> keystrokes;
        for (int stroke = 0; stroke < kFactoryKeystrokes; ++stroke) {
            // Alternately a digit and its removal, so the field stays short.
            const bool digit = stroke % 2 == 0;
            keystrokes.push_back(bench::timedPaint([field] { return field->window(); },
                                                   [field, digit] {
                                                       QKeyEvent press(
                                                           QEvent::KeyPress, digit ? Qt::Key_7 : Qt::Key_Backspace,
                                                           Qt::NoModifier, digit ? QStringLiteral("7") : QString());
                                                       QCoreApplication::sendEvent(field, &press);
                                                   }));
        }
        return keystrokes;
    };
    // One untimed round first: the first strokes draw glyphs and colours for the first time.
    round();
    for (auto _ : state) {
        const std::vector<double> keystrokes = round();
        const double worst = *std::max_element(keystrokes.begin(), keystrokes.end());
        state.SetIterationTime(bench::median(keystrokes) / 1000.0);
        state.counters["raw_rows"] = kFactoryLines * kFactoryRaws;
        state.counters["worst_ms"] = worst;
        state.counters["bound_ms"] = kFactoryBoundMs;
        std::printf("\na keystroke in a consumed field of a %d x %d report, %d keystrokes: median %.2f ms\n",
                    kFactoryLines, kFactoryRaws, kFactoryKeystrokes, bench::median(keystrokes));
        bench::printVerdict("the worst keystroke", worst, kFactoryBoundMs, " ms");
    }
    delete screen;
}
BENCHMARK(BM_FactoryReportKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
