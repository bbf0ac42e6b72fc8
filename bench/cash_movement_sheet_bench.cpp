// The expense sheet of a tenant with many categories must redraw within a frame when the cashier picks
// another category. The sheet is built offscreen on 30 expense categories of 50 items each, all read from
// the Firestore emulator before the clock starts; each round picks the next category and times the whole
// redraw that follows: the item list of 50 rows, the tiles' choice, the layout and the painting of the
// sheet. Prints the median of the rounds beside the bound of 16 ms.
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database_provider.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "features/finance/ui/cash_movement_pickers.h"
#include "features/finance/ui/cash_movement_sheet.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "support/bench_cloud.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace velbay;
using bench::BenchCloud;
using bench::median;
using bench::waitFor;
using cloud::Map;

constexpr int kCategories = 30;
constexpr int kItemsEach = 50;
constexpr int kRounds = 31;
constexpr double kBoundMs = 16;
const QString kTenant = QStringLiteral("bench");

void seedExpenses(cloud::DocumentStore& store)
{
    const cloud::CollectionPath categories = cloud::tenantConfigItems(kTenant, QStringLiteral("expenseCategories"));
    QList<cloud::Write> writes;
    const auto flush = [&] {
        QCoro::waitFor(store.commit(writes));
        writes.clear();
    };
    for (int c = 0; c < kCategories; ++c) {
        const cloud::DocumentPath category =
            categories.document(QStringLiteral("ec_%1").arg(c, 2, 10, QLatin1Char('0')));
        writes.append(
            cloud::Write::replace(category, Map{{QStringLiteral("name"), QStringLiteral("Category %1").arg(c)},
                                                {QStringLiteral("kind"), QStringLiteral("general")},
                                                {QStringLiteral("active"), true}}));
        for (int i = 0; i < kItemsEach; ++i) {
            const QString name = QStringLiteral("Item %1 of %2").arg(i).arg(c);
            writes.append(cloud::Write::replace(
                category.collection(QStringLiteral("expense_items")).document(QStringLiteral("ei_%1_%2").arg(c).arg(i)),
                Map{{QStringLiteral("name"), name},
                    {QStringLiteral("nameLower"), name.toLower()},
                    {QStringLiteral("code"), QStringLiteral("C-%1").arg(i)},
                    {QStringLiteral("active"), true}}));
            if (writes.size() >= 400) {
                flush();
            }
        }
    }
    flush();
}

// A container of the till on the emulator's documents, with the signed-in cashier of the tenant.
void compose(Container& container, BenchCloud& cloud, const QString& folder)
{
    QNetworkAccessManager* network = &cloud.network;
    const cloud::CloudSettings settings = cloud.settings;
    container.overrideProvider(authClientProvider, [settings, network](Container& c) {
        return std::make_unique<cloud::AuthClient>(settings, network, &c.read(clockProvider));
    });
    container.overrideProvider(functionsClientProvider, [settings, network](Container& c) {
        return std::make_unique<cloud::FunctionsClient>(settings, network, &c.read(authClientProvider));
    });
    container.overrideProvider(firestoreProvider, [&cloud](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(cloud.settings, &cloud.network, &cloud.admin,
                                                               &c.read(clockProvider));
    });
    bench::useBenchTill(container, folder, kTenant, QStringLiteral("b1"), QStringLiteral("u1"));
}

void BM_ExpenseSheetRedrawAfterACategoryChange(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    AppTheme::applyLight(*qApp);
    BenchCloud cloud(firestore, QStringLiteral("bench-sheet-"));
    seedExpenses(cloud.store);
    QTemporaryDir folder;
    {
        Container container;
        compose(container, cloud, folder.path());
        CashMovementSheet sheet(container, CashMovementKind::expense, QStringLiteral("s1"));
        sheet.resize(560, 1400);
        sheet.show();
        auto* grid = sheet.findChild<ExpenseCategoryGrid*>();
        // Every category's tile and item count loaded before the clock starts.
        const bool loaded = waitFor([&] {
            const QList<ExpenseCategoryCard*> cards = grid->cards();
            return cards.size() == kCategories &&
                   std::all_of(cards.begin(), cards.end(), [](ExpenseCategoryCard* card) {
                       return card->detail().startsWith(QString::number(kItemsEach));
                   });
        });
        if (!loaded) {
            state.SkipWithError("the expense lists did not load from the emulator");
            return;
        }
        for (auto _ : state) {
            std::vector<double> redraws;
            for (int round = 0; round < kRounds; ++round) {
                ExpenseCategoryCard* card = grid->cards()[round % kCategories];
                QElapsedTimer timer;
                timer.start();
                emit card->tapped();
                QCoreApplication::processEvents();   // the list's count, stored after its redraw
                const QPixmap frame = sheet.grab();  // the layout and the painting of the whole sheet
                redraws.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
                if (frame.isNull() || sheet.form().listedItemCount != kItemsEach) {
                    state.SkipWithError("the sheet did not show the category's items");
                    return;
                }
            }
            const double redrawMs = median(redraws);
            state.SetIterationTime(redrawMs / 1000.0);
            state.counters["redraw_ms"] = redrawMs;
            state.counters["bound_ms"] = kBoundMs;
            std::printf("\n%d categories of %d items, %d category changes\n", kCategories, kItemsEach, kRounds);
            bench::printVerdict("a redraw, median", bench::spreadOf(redraws), kBoundMs, " ms");
        }
    }
}
BENCHMARK(BM_ExpenseSheetRedrawAfterACategoryChange)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
