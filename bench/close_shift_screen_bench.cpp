// The close-shift screen's report of a busy shift must draw within a frame. The till's database holds 100,000
// orders over 50 shifts; the cashier of the 2,000-order shift counts the drawer and the screen closes the shift
// (the cloud is out of reach, so the close is the local one and the card-settlement merge gives up at once)
// and shows its report. Each round then switches the interface language, which lays the report's rows out
// again, and grabs the whole 1024 x 600 screen: the rows, the layout and the painting. Prints the median of the
// rounds beside the bound of 16 ms.
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "features/shift/ui/close_shift_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/money_numpad_widget.h"
#include "support/busy_shifts.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace velbay;
using bench::median;
using bench::waitFor;

constexpr int kRounds = 31;
constexpr double kBoundMs = 16;

// A loopback port nobody listens on: every cloud call fails at once.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A container of the till on the busy database, the cloud out of reach, the cashier of the shift signed in.
void compose(Container& container, QNetworkAccessManager& network, const QString& folder)
{
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    const cloud::CloudSettings settings = cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("bench"));
    container.overrideProvider(authClientProvider, [settings, &network](Container& c) {
        return std::make_unique<cloud::AuthClient>(settings, &network, &c.read(clockProvider));
    });
    container.overrideProvider(functionsClientProvider, [settings, &network](Container& c) {
        return std::make_unique<cloud::FunctionsClient>(settings, &network, &c.read(authClientProvider));
    });
    container.overrideProvider(firestoreProvider,
                               [settings, &network](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                   return std::make_unique<cloud::FirestoreDocumentStore>(
                                       settings, &network, &c.read(authClientProvider), &c.read(clockProvider));
                               });
    bench::useBenchTill(container, folder, QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("c1"));
}

void BM_ShiftReportDraw(benchmark::State& state)
{
    AppTheme::applyLight(*qApp);
    QTemporaryDir folder;
    QNetworkAccessManager network;
    Container container;
    compose(container, network, folder.path());
    ShiftRow shift;
    shift.id = bench::kBusyShift;
    shift.tenantId = QStringLiteral("t1");
    shift.branchId = QStringLiteral("b1");
    shift.cashierId = QStringLiteral("c1");
    shift.openedAtUtcMs = 1'700'000'000'000;
    shift.updatedAtUtcMs = shift.openedAtUtcMs;
    shift.openingCashPiastres = 50'000;
    shift.status = QStringLiteral("open");
    QCoro::waitFor(container.read(appDatabaseProvider).run([shift](Sql& sql) {
        bench::fillBusyShifts(sql);
        sql.insert(shift);
    }));

    auto* screen = new CloseShiftScreen(container, shift, std::make_unique<ShiftTips>(container, shift.id));
    screen->resize(1024, 600);
    screen->show();
    screen->start();
    if (!waitFor([&] { return screen->reading().has_value(); })) {
        state.SkipWithError("the shift's summary was not read");
        delete screen;
        return;
    }
    // The count, on the screen's own keypad, then "Done".
    auto* keypad = screen->findChild<MoneyNumpad*>();
    for (const char* key : {"key5", "key0", "key0", "key0", "key0"}) {
        keypad->findChild<QPushButton*>(QString::fromLatin1(key))->click();
    }
    screen->done();
    if (!waitFor([&] { return screen->phase() == CloseShiftScreen::Phase::report && !screen->isBusy(); })) {
        state.SkipWithError("the shift did not close");
        delete screen;
        return;
    }
    LocaleNotifier& locale = container.read(localeProvider);
    for (auto _ : state) {
        std::vector<double> draws;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            locale.setLocale(round % 2 == 0 ? QStringLiteral("ar") : QStringLiteral("en"));
            QCoreApplication::processEvents();     // the report's rows made again in the new language
            const QPixmap frame = screen->grab();  // the layout and the painting of the whole screen
            draws.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (frame.isNull()) {
                state.SkipWithError("the screen did not draw");
                delete screen;
                return;
            }
        }
        const double drawMs = median(draws);
        state.SetIterationTime(drawMs / 1000.0);
        state.counters["draw_ms"] = drawMs;
        state.counters["bound_ms"] = kBoundMs;
        state.counters["orders"] = screen->reading()->summary.orderCount;
        std::printf("\nreport of a %d-order shift, %d redraws\n", screen->reading()->summary.orderCount, kRounds);
        bench::printVerdict("a redraw, median", bench::spreadOf(draws), kBoundMs, " ms");
    }
    delete screen;
}
BENCHMARK(BM_ShiftReportDraw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
