// The till's launch on a year-old database: 365 closed shifts of 150 paid orders, each with 4 lines (54,750
// orders, 219,000 lines), on a device bound to its restaurant. Each round starts the till as the program does
// (the production wiring, the light theme, the root window at 1280x800, the sync engine and the prompt for
// waiting orders after the first frame) on the same files, like a restart, and times from the making of the
// container until the PIN screen is the shown screen and painted into the window's backing store. One
// untimed round, then the median of 7 with their spread; bound 1.4 s, the splash's own 1.2 s included. The
// program's start before its window (the process, the application object) is outside every round; the first
// round, whose window loads the fonts and styles cold, is printed beside the figure for scale, and so is the
// time to the splash's first paint, the launch's own work before the splash's wait.
// The cloud is a loopback port where nothing listens: a bound device reaches the PIN screen without it.
//   QT_QPA_PLATFORM=offscreen build/release/bench/launch_screen_bench
// or under an X display of the till's size: xvfb-run -s '-screen 0 1280x800x24' build/release/bench/launch_screen_bench
#include "app/startup.h"
#include "app/velbay_app.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/sync/sync_providers.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/ui/send_waiting_orders_prompt.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/bench_till.h"
#include "support/verdict.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velbay;

constexpr int kYearDays = 365;
constexpr int kOrdersPerDay = 150;
constexpr int kLinesPerOrder = 4;
constexpr int kLaunchUntimedRounds = 1;
constexpr int kLaunchTimedRounds = 7;
constexpr double kLaunchBoundMs = 1'400;
constexpr std::int64_t kDayMs = 86'400'000;

// A year of trading up to today, written through plain prepared statements: filling is not what is measured.
void fillYearOfSales(Sql& sql, std::int64_t nowMs)
{
    SQLite::Database& db = sql.database();
    SQLite::Transaction transaction(db);
    SQLite::Statement shift(db, R"(INSERT INTO "shifts" ("id", "tenant_id", "branch_id", "cashier_id",
        "opened_at_utc_ms", "closed_at_utc_ms", "opening_cash_piastres", "closing_cash_piastres", "status",
        "updated_at_utc_ms") VALUES (?, 'demo', 'b1', 'c1', ?, ?, 50000, ?, 'closed', ?))");
    SQLite::Statement order(db, R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "total_piastres",
        "payment_method", "cashier_id", "shift_id", "sync_status", "payments_json", "created_at_utc_ms",
        "updated_at_utc_ms", "local_order_number") VALUES (?, 'demo', 'b1', 'paid', ?, 'cash', 'c1', ?, 'synced',
        ?, ?, ?, ?))");
    SQLite::Statement line(db, R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "qty",
        "unit_price_piastres", "item_status", "category_id", "name_snapshot_ar", "name_snapshot_en")
        VALUES (?, ?, ?, ?, ?, 'ready', ?, 'شاورما دجاج', 'Chicken shawarma'))");
    for (int day = 0; day < kYearDays; ++day) {
        const std::int64_t opened = nowMs - (kYearDays - day) * kDayMs;
        const std::string shiftId = "shift-" + std::to_string(day);
        std::int64_t takings = 0;
        for (int n = 0; n < kOrdersPerDay; ++n) {
            const std::string id = "o-" + std::to_string(day) + "-" + std::to_string(n);
            std::int64_t total = 0;
            for (int l = 0; l < kLinesPerOrder; ++l) {
                const int price = 2'000 + (n + l) % 20 * 250;
                const int qty = 1 + l % 2;
                total += static_cast<std::int64_t>(price) * qty;
                line.bind(1, id + "-" + std::to_string(l));
                line.bind(2, id);
                line.bind(3, "product-" + std::to_string((n * 7 + l) % 300));
                line.bind(4, qty);
                line.bind(5, price);
                line.bind(6, "category-" + std::to_string(l));
                line.exec();
                line.reset();
            }
            takings += total;
            const std::int64_t at = opened + 3'600'000 + n * 240'000LL;
            order.bind(1, id);
            order.bind(2, total);
            order.bind(3, shiftId);
            order.bind(4, R"([{"method":"cash","amount_piastres":)" + std::to_string(total) +
                              R"(,"change_piastres":0,"cashLike":true}])");
            order.bind(5, at);
            order.bind(6, at);
            order.bind(7, n + 1);
            order.exec();
            order.reset();
        }
        const std::int64_t closed = opened + 14 * 3'600'000LL;
        shift.bind(1, shiftId);
        shift.bind(2, opened);
        shift.bind(3, closed);
        shift.bind(4, 50'000 + takings);
        shift.bind(5, closed);
        shift.exec();
        shift.reset();
    }
    transaction.commit();
}

// A loopback port where nothing listens, for a cloud the launch must not reach.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Notes the first paint of the PIN screen, wherever in the window it is delivered, and when the splash was
// first painted on `launch`.
class PinPaintWatch : public QObject {
public:
    explicit PinPaintWatch(const QElapsedTimer& launch) : m_launch(launch) {}

    bool painted = false;
    double splashMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("PinLoginScreen")) {
            painted = true;
        }
        if (event->type() == QEvent::Paint && splashMs < 0 && watched->objectName() == QLatin1String("SplashScreen")) {
            splashMs = static_cast<double>(m_launch.nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    const QElapsedTimer& m_launch;
};

struct Launch {
    double pinMs = -1;  // negative when the PIN screen never came
    double splashMs = -1;
};

// One launch of the till on `folder`: the milliseconds to the painted splash and to the painted PIN screen
// (within 10 s).
Launch launchOnce(const QString& folder, const cloud::CloudSettings& cloud)
{
    QElapsedTimer timer;
    PinPaintWatch watch(timer);
    qApp->installEventFilter(&watch);
    timer.start();
    auto container = std::make_unique<Container>();
    wireProductionServices(*container, cloud);
    container->overrideProvider(preferencesProvider, [folder](Container&) {
        return std::make_unique<Preferences>(folder + QStringLiteral("/preferences.ini"));
    });
    container->overrideProvider(appDatabaseProvider,
                                [folder](Container&) { return std::make_unique<AppDatabase>(folder); });
    AppTheme::applyLight(*qApp);
    auto window = std::make_unique<VelbayApp>(*container);
    Container& c = *container;
    VelbayApp& w = *window;
    QObject::connect(
        window.get(), &VelbayApp::firstFrameShown, window.get(),
        [&c, &w] {
            startSyncEngine(c);
            new SendWaitingOrdersPrompt(c, &w);
        },
        Qt::SingleShotConnection);
    window->show();
    const auto pinShown = [&watch, &window] {
        const Screen* top = window->navigator()->top();
        return watch.painted && top && top->objectName() == QLatin1String("PinLoginScreen");
    };
    const bool shown = bench::waitFor(pinShown, 10'000);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);

    window.reset();
    if (container->isCreated(syncEngineProvider)) {
        QCoro::waitFor(container->read(syncEngineProvider).dispose());
    }
    container.reset();
    return {shown ? ms : -1, watch.splashMs};
}

void BM_LaunchToPinScreen(benchmark::State& state)
{
    QTemporaryDir folder;
    {
        Preferences preferences(folder.filePath(QStringLiteral("preferences.ini")));
        preferences.setString(DeviceProvisioningNotifier::kTenantIdKey, QStringLiteral("demo"));
        preferences.setString(DeviceProvisioningNotifier::kTenantLabelKey, QStringLiteral("Bench"));
        AppDatabase db(folder.path());
        SystemClock clock;
        const std::int64_t now = clock.nowMs();
        const auto fill = [now](Sql& sql) { fillYearOfSales(sql, now); };
        QCoro::waitFor(db.run(fill));
        db.close();
    }
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    const cloud::CloudSettings cloud = cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("demo-bench"));
    for (auto _ : state) {
        std::vector<double> timed;
        std::vector<double> splashes;
        double firstMs = 0;
        for (int round = 0; round < kLaunchUntimedRounds + kLaunchTimedRounds; ++round) {
            const Launch launch = launchOnce(folder.path(), cloud);
            const double ms = launch.pinMs;
            if (ms < 0) {
                state.SkipWithError("the PIN screen was not shown");
                return;
            }
            if (round == 0) {
                firstMs = ms;
            }
            if (round >= kLaunchUntimedRounds) {
                timed.push_back(ms);
                splashes.push_back(launch.splashMs);
            }
        }
        const bench::Spread figure = bench::spreadOf(timed);
        state.SetIterationTime(figure.median / 1000.0);
        state.counters["launch_ms"] = figure.median;
        std::printf("\n%d orders with %d lines over %d shifts\n", kYearDays * kOrdersPerDay,
                    kYearDays * kOrdersPerDay * kLinesPerOrder, kYearDays);
        // The process's first window loads its fonts and styles: not timed, but shown for scale.
        std::printf("the first launch of the process (untimed): %.0f ms\n", firstMs);
        const bench::Spread splash = bench::spreadOf(splashes);
        std::printf("the splash painted after %.0f (%.0f-%.0f) ms\n", splash.median, splash.min, splash.max);
        bench::printVerdict("launch to the painted PIN screen (the 1.2 s splash included), median", figure,
                            kLaunchBoundMs, " ms");
    }
}
BENCHMARK(BM_LaunchToPinScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
