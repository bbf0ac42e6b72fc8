// A till with a menu of 20,000 products keeps its selling screen smooth while the menu changes, and stays small
// after a restart. The products (in 12 categories) are in the Firestore emulator; the selling screen shows at
// 1280 x 800 and copies them on its first opening, as a new till does. Each step below is watched by a timer
// the event loop runs every millisecond it is free: the longest gap between two of its runs is the longest
// frame the screen could not draw. Each round also prints how much of that frame the event loop spent ready but
// waiting for a processor (on a machine shared with other work, most of it) and the longest the event loop
// itself ran between two turns of the timer, and each benchmark their medians after its verdict.
//   BM_MenuCopyWithSellingScreen  every price changed in the cloud, then the copy the selling screen makes:
//       the copy's own growth of the resident memory (its peak less the memory before it; bound 40 MB, which
//       keeps a till of about 110 MB under 150) and the longest frame (bound 16 ms), median of the rounds.
//   BM_MenuListChange  the list changes with the screen up: one product's stock written to the database, as a
//       sale or a count does, and the selling screen opened again on an unchanged menu (its copy finds
//       nothing new; the screen's own making is not counted); the longest frame until the screen settled,
//       median of the rounds, bound 16 ms.
//   BM_SellingScreenIdleAtEverySize  the selling screen with the menu's categories, left untouched for 5 s at
//       each common till size (1024 x 600, 1024 x 768, 1280 x 800, 1366 x 768, 1920 x 1080): the longest frame
//       (a 1 ms timer's longest gap), bound 16 ms at every size.
//   BM_TillMemoryAfterRestart  a second process of this benchmark opens the same folder as a restarted till
//       does: the selling screen, its menu loaded and its background copy over; its resident memory then,
//       bound 120 MB.
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/platform/clock.h"
#include "core/repositories/menu_products.h"
#include "core/repositories/products_repository.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/bench_cloud.h"
#include "support/bench_menu.h"
#include "support/process_memory.h"
#include "support/screen_bench.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velbay;

constexpr int kMenuProducts = 20'000;
constexpr double kFrameBoundMs = 16;
constexpr double kCopyGrowthBoundMb = 40;
constexpr double kRestartBoundMb = 120;
const QString kMenuTenant = QStringLiteral("bench");
const QString kMenuBranch = QStringLiteral("b1");
const char* const kRestartFolderVariable = "VELBAY_BENCH_RESTART_FOLDER";
const char* const kRestartProjectVariable = "VELBAY_BENCH_RESTART_PROJECT";

// A line of /proc/self/status in MB ("VmHWM" the peak, "VmRSS" the present); -1 where there is none.
double statusMb(const char* key)
{
    return bench::processStatusKb(key).value_or(-1024.0) / 1024.0;
}

// The processor time of the thread that opened it, and its time spent ready but waiting for a processor, in
// ms, from Linux's /proc/thread-self/schedstat; zeros where there is none.
class ThreadTimes {
public:
    ThreadTimes() : m_file(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadTimes()
    {
        if (m_file >= 0) {
            ::close(m_file);
        }
    }
    ThreadTimes(const ThreadTimes&) = delete;
    ThreadTimes& operator=(const ThreadTimes&) = delete;

    struct Sample {
        double runMs = 0;
        double waitMs = 0;
    };
    Sample read() const
    {
        char text[96] = {};
        if (m_file < 0 || ::pread(m_file, text, sizeof text - 1, 0) <= 0) {
            return {};
        }
        unsigned long long runNs = 0;
        unsigned long long waitNs = 0;
        if (std::sscanf(text, "%llu %llu", &runNs, &waitNs) != 2) {
            return {};
        }
        return {static_cast<double>(runNs) / 1e6, static_cast<double>(waitNs) / 1e6};
    }

private:
    int m_file;
};

// The longest time the event loop went without running a 1 ms timer while it is on. On a shared machine a
// frame also grows while the event loop is ready but another process has the processor: each frame's own
// running time and its wait for a processor are noted too, to tell the till's work from the machine's.
class FrameWatch {
public:
    FrameWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double gapMs = static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6;
            const ThreadTimes::Sample now = m_times.read();
            if (gapMs > m_longestMs) {
                m_longestMs = gapMs;
                m_longestWaitMs = now.waitMs - m_lastTick.waitMs;
            }
            m_longestRunMs = std::max(m_longestRunMs, now.runMs - m_lastTick.runMs);
            m_lastTick = now;
            m_sinceTick.restart();
        });
        m_lastTick = m_times.read();
        m_sinceTick.start();
        m_ticker.start();
    }
    double longestMs() const { return std::max(m_longestMs, static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6); }
    // Of the longest frame, the time the event loop waited for a processor.
    double longestWaitMs() const { return m_longestWaitMs; }
    // The longest the event loop itself ran between two turns of the timer: the frame the till's own work
    // held up.
    double longestRunMs() const { return m_longestRunMs; }
    // "longest frame ... ms (... ms of it waiting for a processor), the event loop's longest run ... ms"
    std::string text() const
    {
        char line[160];
        std::snprintf(line, sizeof line,
                      "longest frame %.1f ms (%.1f ms of it waiting for a processor), the event loop's longest run "
                      "%.1f ms",
                      longestMs(), longestWaitMs(), longestRunMs());
        return line;
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    ThreadTimes m_times;
    ThreadTimes::Sample m_lastTick;
    double m_longestMs = 0;
    double m_longestWaitMs = 0;
    double m_longestRunMs = 0;
};

// "<what>, median: <median> (<min>-<max>) ms" on a line of its own: a figure that explains a verdict.
void printAside(const char* what, const std::vector<double>& values)
{
    const bench::Spread spread = bench::spreadOf(values);
    std::printf("%s, median: %.1f (%.1f-%.1f) ms\n", what, spread.median, spread.min, spread.max);
}

// Runs the event loop, waiting for events as the till's does, for `ms` more: what a change sets off after it
// has shown is counted too.
void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The cloud of a project that already exists (the restarted till's), or of a new one.
struct MenuCloud {
    explicit MenuCloud(const QString& firestore, const QString& project)
        : settings(cloud::CloudSettings::local(firestore, firestore, project))
    {
    }
    cloud::CloudSettings settings;
    QNetworkAccessManager network;
    cloud::FixedBearer admin{QStringLiteral("owner")};
    cloud::FirestoreDocumentStore store{settings, &network, &admin};
};

// A till on `folder` with the selling screen in its window.
struct SellingScreenTill {
    SellingScreenTill(MenuCloud& cloud, const QString& folder)
    {
        AppTheme::applyLight(*qApp);
        container.overrideProvider(authClientProvider, [&cloud](Container& c) {
            return std::make_unique<cloud::AuthClient>(cloud.settings, &cloud.network, &c.read(clockProvider));
        });
        container.overrideProvider(functionsClientProvider, [&cloud](Container& c) {
            return std::make_unique<cloud::FunctionsClient>(cloud.settings, &cloud.network,
                                                            &c.read(authClientProvider));
        });
        container.overrideProvider(firestoreProvider, [&cloud](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(cloud.settings, &cloud.network, &cloud.admin,
                                                                   &c.read(clockProvider));
        });
        bench::useBenchTill(container, folder, kMenuTenant, kMenuBranch, QStringLiteral("u1"));
        window.resize(1280, 800);
        navigator = new Navigator(&window);
        navigator->resize(window.size());
        window.show();
        navigator->show();
    }
    ~SellingScreenTill() { delete navigator; }

    // Opens the selling screen (again) and waits until it shows the whole menu.
    bool openSellingScreen()
    {
        auto* screen = new PosMenuScreen(container);
        if (navigator->top() == nullptr) {
            navigator->push(screen);
        } else {
            navigator->replace(screen);
        }
        return bench::waitFor(
            [this] {
                const auto& products = container.read(menuProductsProvider).value();
                return products.isReady() && products.data &&
                       products.data->size() == static_cast<std::size_t>(kMenuProducts);
            },
            600'000);
    }

    // A copy of the menu as the selling screen makes it; it waits for one the screen already runs.
    void copyMenu()
    {
        QCoro::waitFor(container.read(productsRepositoryProvider).syncFromFirestore(kMenuTenant, kMenuBranch));
    }

    Container container;
    QWidget window;
    Navigator* navigator = nullptr;
};

// The cloud's menu and a till that has copied it once, shared by the benchmarks of this process.
struct CopiedMenu {
    QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    QString project = QStringLiteral("bench-menu-change-") + newId().toLower();
    QTemporaryDir folder;
    std::unique_ptr<MenuCloud> cloud;
    std::unique_ptr<SellingScreenTill> till;
    std::int64_t priceStep = 0;
    bool ready = false;

    CopiedMenu()
    {
        if (firestore.isEmpty()) {
            return;
        }
        cloud = std::make_unique<MenuCloud>(firestore, project);
        bench::seedMenuCategories(cloud->store, kMenuTenant);
        bench::seedMenuProducts(cloud->store, kMenuTenant, kMenuBranch, kMenuProducts);
        till = std::make_unique<SellingScreenTill>(*cloud, folder.path());
        ready = till->openSellingScreen();
        till->copyMenu();
        settleFor(500);
    }
};

// Made on first use and let go of before the application object (it holds widgets).
CopiedMenu& copiedMenu()
{
    static CopiedMenu* menu = [] {
        qAddPostRoutine([] { delete menu; });
        return new CopiedMenu;
    }();
    return *menu;
}

bool skipWithoutMenu(benchmark::State& state, const CopiedMenu& menu)
{
    if (menu.firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return true;
    }
    if (!menu.ready) {
        state.SkipWithError("the selling screen did not show the menu");
        return true;
    }
    return false;
}

void BM_MenuCopyWithSellingScreen(benchmark::State& state)
{
    CopiedMenu& menu = copiedMenu();
    if (skipWithoutMenu(state, menu)) {
        return;
    }
    constexpr int kCopyRounds = 3;
    for (auto _ : state) {
        std::vector<double> growths;
        std::vector<double> frames;
        std::vector<double> copies;
        std::vector<double> waits;
        std::vector<double> runs;
        for (int round = 0; round < kCopyRounds; ++round) {
            menu.priceStep += 5;
            bench::seedMenuProducts(menu.cloud->store, kMenuTenant, kMenuBranch, kMenuProducts, 0, menu.priceStep);
            settleFor(200);
            const double beforeMb = statusMb("VmRSS");
            bench::resetPeakMemory();
            QElapsedTimer copy;
            copy.start();
            FrameWatch frame;
            menu.till->copyMenu();
            copies.push_back(static_cast<double>(copy.nsecsElapsed()) / 1e6);
            settleFor(300);  // the new list reaches the screen
            frames.push_back(frame.longestMs());
            waits.push_back(frame.longestWaitMs());
            runs.push_back(frame.longestRunMs());
            growths.push_back(statusMb("VmHWM") - beforeMb);
            std::printf("round %d: %d products copied in %.0f ms, memory before %.0f MB, growth %.1f MB, %s\n",
                        round + 1, kMenuProducts, copies.back(), beforeMb, growths.back(), frame.text().c_str());
        }
        const bench::Spread growth = bench::spreadOf(growths);
        const bench::Spread longest = bench::spreadOf(frames);
        state.SetIterationTime(bench::spreadOf(copies).median / 1000.0);
        state.counters["growth_mb"] = growth.median;
        state.counters["frame_ms"] = longest.median;
        std::printf("\n");
        bench::printVerdict("the copy's own growth of resident memory, median", growth, kCopyGrowthBoundMb, " MB");
        bench::printVerdict("the longest frame during the copy, median", longest, kFrameBoundMs, " ms");
        printAside("  of it waiting for a processor", waits);
        printAside("  the event loop's longest run during the copy", runs);
    }
}
BENCHMARK(BM_MenuCopyWithSellingScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MenuListChange(benchmark::State& state)
{
    CopiedMenu& menu = copiedMenu();
    if (skipWithoutMenu(state, menu)) {
        return;
    }
    constexpr int kWrites = 7;
    constexpr int kReopenings = 3;
    AppDatabase& db = menu.till->container.read(appDatabaseProvider);
    MenuProductsNotifier& products = menu.till->container.read(menuProductsProvider);
    for (auto _ : state) {
        std::vector<double> writes;
        std::vector<double> writeWaits;
        std::vector<double> writeRuns;
        for (int round = 0; round < kWrites; ++round) {
            int changes = 0;
            // Waits for the new list as the till's event loop waits, not turning without pause: a loop that
            // never sleeps would count as the event loop's own running.
            QEventLoop untilChanged;
            QObject::connect(&products, &StateHolderBase::changed, &untilChanged, [&changes, &untilChanged] {
                ++changes;
                untilChanged.quit();
            });
            QTimer::singleShot(10'000, &untilChanged, &QEventLoop::quit);
            const QString id = products.value().data->at(static_cast<std::size_t>(round * 2'857)).id;
            const auto write = [id, round](Sql& sql) { ProductsDao(sql).setStock(id, 100.0 + round, 1); };
            FrameWatch frame;
            QCoro::waitFor(db.run(write));
            if (changes == 0) {
                untilChanged.exec();
            }
            settleFor(300);
            writes.push_back(frame.longestMs());
            writeWaits.push_back(frame.longestWaitMs());
            writeRuns.push_back(frame.longestRunMs());
            std::printf("a product's stock written, round %d: %s\n", round + 1, frame.text().c_str());
        }
        std::vector<double> reopenings;
        std::vector<double> reopenWaits;
        std::vector<double> reopenRuns;
        for (int round = 0; round < kReopenings; ++round) {
            // The screen's own making and first layout are not the menu's change: the watch starts after them,
            // and covers the rest of the screen's copy and one more whole copy that finds nothing new.
            const bool shown = menu.till->openSellingScreen();
            settleFor(100);
            FrameWatch frame;
            menu.till->copyMenu();
            settleFor(300);
            reopenings.push_back(shown ? frame.longestMs() : 2'000);
            reopenWaits.push_back(frame.longestWaitMs());
            reopenRuns.push_back(frame.longestRunMs());
            std::printf("the selling screen opened again on an unchanged menu, round %d: %s%s\n", round + 1,
                        frame.text().c_str(), shown ? "" : " (the menu did not show)");
        }
        const bench::Spread written = bench::spreadOf(writes);
        const bench::Spread reopened = bench::spreadOf(reopenings);
        state.SetIterationTime(std::max(written.median, reopened.median) / 1000.0);
        state.counters["write_frame_ms"] = written.median;
        state.counters["reopen_frame_ms"] = reopened.median;
        std::printf("\n");
        bench::printVerdict("a product written: the longest frame, median", written, kFrameBoundMs, " ms");
        printAside("  of it waiting for a processor", writeWaits);
        printAside("  the event loop's longest run", writeRuns);
        bench::printVerdict("reopened on an unchanged menu: the longest frame, median", reopened, kFrameBoundMs, " ms");
        printAside("  of it waiting for a processor", reopenWaits);
        printAside("  the event loop's longest run", reopenRuns);
    }
}
BENCHMARK(BM_MenuListChange)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SellingScreenIdleAtEverySize(benchmark::State& state)
{
    CopiedMenu& menu = copiedMenu();
    if (skipWithoutMenu(state, menu)) {
        return;
    }
    const QList<QSize> sizes{{1024, 600}, {1024, 768}, {1280, 800}, {1366, 768}, {1920, 1080}};
    for (auto _ : state) {
        double worstMs = 0;
        for (const QSize size : sizes) {
            menu.till->window.resize(size);
            menu.till->navigator->resize(size);
            settleFor(500);  // the layout of the new size is not idling
            FrameWatch frame;
            settleFor(5'000);
            worstMs = std::max(worstMs, frame.longestMs());
            std::printf("%dx%d: ", size.width(), size.height());
            bench::printVerdict("the longest frame of 5 s untouched", frame.longestMs(), kFrameBoundMs, " ms");
            std::printf("  %s\n", frame.text().c_str());
        }
        state.SetIterationTime(worstMs / 1000.0);
        state.counters["worst_frame_ms"] = worstMs;
        bench::printVerdict("\nthe longest frame at any size", worstMs, kFrameBoundMs, " ms");
    }
}
BENCHMARK(BM_SellingScreenIdleAtEverySize)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TillMemoryAfterRestart(benchmark::State& state)
{
    CopiedMenu& menu = copiedMenu();
    if (skipWithoutMenu(state, menu)) {
        return;
    }
    for (auto _ : state) {
        QProcess restarted;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRestartFolderVariable), menu.folder.path());
        environment.insert(QString::fromLatin1(kRestartProjectVariable), menu.project);
        restarted.setProcessEnvironment(environment);
        restarted.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=RestartedTill")});
        bench::waitFor([&restarted] { return restarted.state() == QProcess::NotRunning; }, 600'000);
        const QByteArray output = restarted.readAllStandardOutput();
        double residentMb = -1;
        double peakMb = -1;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("restarted till: resident ")) {
                const QList<QByteArray> words = line.split(' ');
                residentMb = words.value(3).toDouble();
                peakMb = words.value(6).toDouble();
            }
        }
        if (residentMb < 0) {
            state.SkipWithError("the restarted till did not report");
            std::printf("%s\n%s\n", output.constData(), restarted.readAllStandardError().constData());
            return;
        }
        state.SetIterationTime(0.001);
        state.counters["resident_mb"] = residentMb;
        state.counters["peak_mb"] = peakMb;
        std::printf("\na restarted till with the selling screen and a menu of %d products: peak %.0f MB\n",
                    kMenuProducts, peakMb);
        bench::printVerdict("its resident memory once settled", residentMb, kRestartBoundMb, " MB");
    }
}
BENCHMARK(BM_TillMemoryAfterRestart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The restarted till itself, run only by BM_TillMemoryAfterRestart in a process of its own.
void BM_RestartedTill(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    MenuCloud cloud(firestore, qEnvironmentVariable(kRestartProjectVariable));
    SellingScreenTill till(cloud, qEnvironmentVariable(kRestartFolderVariable));
    for (auto _ : state) {
        const bool shown = till.openSellingScreen();
        till.copyMenu();  // after the screen's own copy
        settleFor(1'000);
        state.SetIterationTime(0.001);
        std::printf("restarted till: resident %.1f MB, peak %.1f MB%s\n", statusMb("VmRSS"), statusMb("VmHWM"),
                    shown ? "" : " (the menu did not show)");
    }
}
const bool kRestartedTillRegistered =
    qEnvironmentVariableIsSet(kRestartFolderVariable) &&
    benchmark::RegisterBenchmark("BM_RestartedTill", BM_RestartedTill)->Iterations(1)->UseManualTime() != nullptr;

}  // namespace
