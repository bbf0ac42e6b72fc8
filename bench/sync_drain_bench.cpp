// A till back online after a long offline spell drains its backlog while the cashier goes on working: the
// screen must never freeze. 20,000 real rows (10,000 cash sales paid through the orders repository: an
// "order.commit" and a "payment.capture" each) go to the Firestore emulator through the sync engine, its
// writer and the application's delivery hook, one flush after another, while a 50 ms timer on the same
// event loop records how late each of its ticks comes. Targets: the longest lateness within 50 ms and the
// process's peak memory during the drain within 120 MB; the drain's total time is printed beside them, to
// compare one build with another (it must not grow).
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
//     build/release/bench/sync_drain_bench                                   20,000 rows
//     build/release/bench/sync_drain_bench --benchmark_filter=/4000          a short backlog
#include "core/cloud/auth_client.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/repositories/orders_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "core/utils/ids.h"
#include "support/bench_cloud.h"
#include "support/process_memory.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using namespace velbay;

constexpr int kTickMs = 50;
constexpr double kLatenessBoundMs = 50;
constexpr double kPeakBoundMb = 120;

class DrainOnline final : public Connectivity {
public:
    QStringList current() const override { return {QStringLiteral("ethernet")}; }
};

PosSession drainCashier()
{
    PosSession session;
    session.tenantId = QStringLiteral("bench");
    session.branchId = QStringLiteral("branch-cairo-01");
    session.cashierId = QStringLiteral("cashier-07");
    session.cashierName = QStringLiteral("Mona Adel");
    return session;
}

// A takeaway sale of four lines, two of them with a modifier, as a busy evening has them.
CartState drainSale(int sale)
{
    CartState cart;
    for (int i = 0; i < 4; ++i) {
        CartLine line;
        line.lineId = newId();
        line.productId = QStringLiteral("product-%1").arg((sale + i) % 40);
        line.categoryId = QStringLiteral("category-%1").arg(i % 3);
        line.nameAr = QStringLiteral("شاورما دجاج");
        line.nameEn = QStringLiteral("Chicken shawarma");
        line.quantity = 1 + i % 3;
        line.unitPricePiastres = 4'500 + 250 * i;
        if (i % 2 == 0) {
            line.kitchenPrinterIds = {QStringLiteral("grill")};
            line.modifiers = {
                {QStringLiteral("g1"), QStringLiteral("o1"), QStringLiteral("ثوم"), QStringLiteral("Garlic"), 250}};
        }
        cart.lines.append(line);
    }
    cart.orderType = OrderType::takeaway;
    return cart;
}

// The tick of a 50 ms timer on the drain's event loop: how much later than its due time each one came.
class LatenessProbe {
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const std::int64_t now = m_clock.elapsed();
            m_longestMs = std::max(m_longestMs, static_cast<double>(now - m_due));
            m_due = now + kTickMs;
        });
        m_clock.start();
        m_due = kTickMs;
        m_timer.start();
    }

    double longestMs() const { return m_longestMs; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::int64_t m_due = 0;
    double m_longestMs = 0;
};

void BM_DrainWithoutFreezing(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench::BenchCloud emulator(firestore, QStringLiteral("bench-drain-"));
        QTemporaryDir folder;
        AppDatabase db(folder.path());
        SystemClock clock;
        OrdersRepository orders(db, clock);
        const PosSession session = drainCashier();
        const QString shiftId = newId();
        for (int sale = 0; sale < rows / 2; ++sale) {
            const CartState cart = drainSale(sale);
            const QList<PaymentInput> cash{{QStringLiteral("cash"), cart.totalPiastres(), 0, std::nullopt, true}};
            QCoro::waitFor(orders.createFromCart(cart, cash, session, shiftId));
        }
        const std::int64_t queued = QCoro::waitFor(db.run(&SyncQueueDao::pendingCount));

        DrainOnline online;
        SyncStatusNotifier status;
        cloud::AuthClient auth(emulator.settings, &emulator.network);
        cloud::FunctionsClient functions(emulator.settings, &emulator.network, &auth);
        ShiftRemote shifts(auth, functions);  // no sale replays a shift opening
        FirestoreOpWriter writer(emulator.store, shifts, [tenant = session.tenantId] { return tenant; });
        SyncEngine engine(db, status, writer, online, clock, [] { return true; });
        engine.setDeliveryHook(&OrdersRepository::markSyncedAfterDelivery);

        const std::optional<double> residentBefore = bench::processStatusKb("VmRSS");
        bench::resetPeakMemory();
        int flushes = 0;
        QElapsedTimer drain;
        drain.start();
        const LatenessProbe probe;
        QCoro::waitFor(engine.start());
        std::int64_t pending = QCoro::waitFor(db.run(&SyncQueueDao::pendingCount));
        while (pending > 0 && flushes < 1'000) {
            QCoro::waitFor(engine.flush());
            ++flushes;
            pending = QCoro::waitFor(db.run(&SyncQueueDao::pendingCount));
        }
        const double drainMs = static_cast<double>(drain.nsecsElapsed()) / 1e6;
        const double longestLateMs = probe.longestMs();
        const std::optional<double> peakKb = bench::processStatusKb("VmHWM");
        QCoro::waitFor(engine.dispose());

        const double peakMb = peakKb ? *peakKb / 1024 : 0;
        state.SetIterationTime(drainMs / 1000);
        state.counters["drain_ms"] = drainMs;
        state.counters["longest_late_ms"] = longestLateMs;
        state.counters["peak_mb"] = peakMb;
        state.counters["left_pending"] = static_cast<double>(pending);
        std::printf(
            "drain of %lld rows to the emulator: %.0f ms in %d flushes (%lld left pending); a %d ms timer came at "
            "most %.0f ms late (bound %.0f ms: %s); peak memory %.0f MB, %.0f MB before the drain (bound %.0f MB: "
            "%s)\n",
            static_cast<long long>(queued), drainMs, flushes + 1, static_cast<long long>(pending), kTickMs,
            longestLateMs, kLatenessBoundMs, longestLateMs <= kLatenessBoundMs ? "met" : "missed", peakMb,
            residentBefore.value_or(0) / 1024, kPeakBoundMb, peakKb && peakMb <= kPeakBoundMb ? "met" : "missed");
    }
}
BENCHMARK(BM_DrainWithoutFreezing)
    ->Arg(20'000)
    ->Arg(4'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
