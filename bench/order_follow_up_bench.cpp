// After the sale, on a till a year old: 100,000 orders over 50 shifts of 2,000 (bench/support/busy_shifts.h),
// the last of them the cashier's open shift, and a menu of 2,000 products copied from the cloud. Each step is
// timed through the till's own services from the cashier's action until its outcome has reached the event loop;
// three untimed rounds, then the median of 15 with their spread beside the bound:
//   BM_RefundOfAnOrder  a paid order of 12 lines in the open shift: the refund sheet's load (what is left to
//       refund, the lines, the menu's names; it also starts a copy of the menu, as the till does) and, one
//       piece of a line taken back, the refund recorded with its sync rows; bound 100 ms each.
//   BM_ShiftOrdersHistory  the orders history of the open shift (2,000 orders and the refunded ones): the
//       list when the screen opens, and again after one of its orders changes; bound 100 ms each.
//   BM_CallCentreAcceptance  a pending call-centre delivery of 12 lines accepted: the open shift checked, the
//       delivery cart prepared, the order taken in one cloud transaction and the cart in place; bound 100 ms
//       (the cloud is the emulator of this machine: the figure holds its three round trips but no network).
// The menu copies and the acceptances go to the Firestore emulator: eval "$(scripts/cloud-start)" first (it
// exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/shifts_dao.h"
#include "core/models/incoming_order.h"
#include "core/platform/clock.h"
#include "core/repositories/products_repository.h"
#include "features/callcenter/incoming_order_acceptance.h"
#include "features/orders/order_refund.h"
#include "features/orders/orders_history.h"
#include "support/bench_cloud.h"
#include "support/bench_menu.h"
#include "support/bench_till.h"
#include "support/busy_shifts.h"
#include "support/verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace velbay;

constexpr int kUntimedRounds = 3;
constexpr int kTimedRounds = 15;
constexpr int kOrderLines = 12;
constexpr int kMenuSize = 2'000;
constexpr double kBoundMs = 100;
const QString kTenant = QStringLiteral("t1");
const QString kBranch = QStringLiteral("b1");
const QString kCashier = QStringLiteral("c1");
const QString kOpenShift = QString::fromStdString(bench::busyShiftId(bench::shiftCount - 1));

QString refundedOrderId(int round)
{
    return QStringLiteral("refund-%1").arg(round);
}

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The busy till: its database, its open shift, the orders to refund and a copied menu.
struct BusyTill {
    QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    std::unique_ptr<bench::BenchCloud> cloud;
    QTemporaryDir folder;
    Container container;
    bool ready = false;

    BusyTill()
    {
        if (firestore.isEmpty()) {
            return;
        }
        cloud = std::make_unique<bench::BenchCloud>(firestore, QStringLiteral("bench-follow-up-"));
        container.overrideProvider(authClientProvider, [this](Container& c) {
            return std::make_unique<cloud::AuthClient>(cloud->settings, &cloud->network, &c.read(clockProvider));
        });
        container.overrideProvider(functionsClientProvider, [this](Container& c) {
            return std::make_unique<cloud::FunctionsClient>(cloud->settings, &cloud->network,
                                                            &c.read(authClientProvider));
        });
        container.overrideProvider(firestoreProvider, [this](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(cloud->settings, &cloud->network, &cloud->admin,
                                                                   &c.read(clockProvider));
        });
        bench::useBenchTill(container, folder.path(), kTenant, kBranch, kCashier);
        bench::seedMenuCategories(cloud->store, kTenant);
        bench::seedMenuProducts(cloud->store, kTenant, kBranch, kMenuSize);
        AppDatabase& db = container.read(appDatabaseProvider);
        const auto fill = [](Sql& sql) {
            bench::fillBusyShifts(sql);
            ShiftRow shift;
            shift.id = kOpenShift;
            shift.tenantId = kTenant;
            shift.branchId = kBranch;
            shift.cashierId = kCashier;
            shift.openedAtUtcMs = 1'700'000'000'000 + (bench::shiftCount - 1) * 86'400'000LL;
            shift.openingCashPiastres = 50'000;
            shift.status = ShiftStatus::open;
            shift.updatedAtUtcMs = shift.openedAtUtcMs;
            ShiftsDao(sql).upsert(shift);
            OrdersDao orders(sql);
            for (int round = 0; round < kUntimedRounds + kTimedRounds; ++round) {
                const QString id = refundedOrderId(round);
                const std::int64_t at = shift.openedAtUtcMs + 40'000'000 + round * 60'000;
                std::vector<Partial<OrderItemRow>> lines;
                std::int64_t total = 0;
                for (int line = 0; line < kOrderLines; ++line) {
                    const std::int64_t price = 2'000 + line * 250;
                    total += 2 * price;
                    lines.push_back(newOrderItemInsert(QStringLiteral("%1-%2").arg(id).arg(line), id,
                                                       bench::menuProductPath(kTenant, line * 7).id(), 2, price));
                }
                orders.insertOrderWithItems(
                    newOrderInsert(id, kTenant, kBranch, OrderStatus::paid, kCashier, kOpenShift, at, at)
                        .set(&OrderRow::totalPiastres, total)
                        .set(&OrderRow::paymentMethod, std::optional(QStringLiteral("cash"))),
                    lines);
            }
        };
        QCoro::waitFor(db.run(fill));
        copyMenu();
        ready = true;
    }

    // A copy of the menu; it runs after any copy already under way, so the machine is quiet after it.
    void copyMenu() { QCoro::waitFor(container.read(productsRepositoryProvider).syncFromFirestore(kTenant, kBranch)); }

    std::optional<OrderRow> order(const QString& id)
    {
        const auto find = [id](Sql& sql) { return OrdersDao(sql).findById(id); };
        return QCoro::waitFor(container.read(appDatabaseProvider).run(find));
    }
};

// Made on first use and let go of before the application object.
BusyTill& busyTill()
{
    static BusyTill* till = [] {
        qAddPostRoutine([] { delete till; });
        return new BusyTill;
    }();
    return *till;
}

bool skipWithoutTill(benchmark::State& state, const BusyTill& till)
{
    if (till.firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return true;
    }
    if (!till.ready) {
        state.SkipWithError("the till could not be filled");
        return true;
    }
    return false;
}

void printFigure(const char* what, const std::vector<double>& timed)
{
    bench::printVerdict(what, bench::spreadOf(timed), kBoundMs, " ms");
}

// A pending call-centre delivery of kOrderLines lines of the menu for the till's branch, as the call centre
// writes it.
cloud::Map incomingDelivery()
{
    using cloud::Value;
    cloud::Array items;
    std::int64_t itemsTotal = 0;
    for (int line = 0; line < kOrderLines; ++line) {
        const std::int64_t price = 2'000 + line * 250;
        itemsTotal += 2 * price;
        items.push_back(
            Value(cloud::Map{{QStringLiteral("productId"), Value(bench::menuProductPath(kTenant, line * 7).id())},
                             {QStringLiteral("name_ar"), Value(QStringLiteral("صنف %1").arg(line))},
                             {QStringLiteral("name_en"), Value(QStringLiteral("Dish %1").arg(line))},
                             {QStringLiteral("quantity"), Value(2)},
                             {QStringLiteral("unitPrice_piastres"), Value(price)},
                             {QStringLiteral("lineTotal_piastres"), Value(2 * price)}}));
    }
    return {{QStringLiteral("branchId"), Value(kBranch)},
            {QStringLiteral("status"), Value("pending")},
            {QStringLiteral("items"), Value(items)},
            {QStringLiteral("itemsTotal_piastres"), Value(itemsTotal)},
            {QStringLiteral("deliveryFee_piastres"), Value(1'500)},
            {QStringLiteral("total_piastres"), Value(itemsTotal + 1'500)},
            {QStringLiteral("customerName"), Value("Mona")},
            {QStringLiteral("customerPhone"), Value("01001234567")},
            {QStringLiteral("channelRef"), Value("CC-1")}};
}

void BM_RefundOfAnOrder(benchmark::State& state)
{
    BusyTill& till = busyTill();
    if (skipWithoutTill(state, till)) {
        return;
    }
    OrderRefund& refund = till.container.read(orderRefundProvider);
    const ManagerOverrideResult approval{
        .approval = {.userId = QStringLiteral("manager")}, .reason = QStringLiteral("cold food"), .pin = {}};
    for (auto _ : state) {
        std::vector<double> loads;
        std::vector<double> records;
        for (int round = 0; round < kUntimedRounds + kTimedRounds; ++round) {
            const std::optional<OrderRow> order = till.order(refundedOrderId(round));
            if (!order) {
                state.SkipWithError("an order to refund is missing");
                return;
            }
            QElapsedTimer timer;
            timer.start();
            RefundSheetModel model = QCoro::waitFor(refund.load(*order, false));
            const double loadMs = elapsedMs(timer);
            if (model.lines().size() != kOrderLines) {
                state.SkipWithError("the refund sheet did not load the order's lines");
                return;
            }
            model.setRefundQty(0, 1);
            timer.restart();
            const RefundOutcome outcome = QCoro::waitFor(refund.record(model, order->id, approval, {}));
            const double recordMs = elapsedMs(timer);
            if (outcome.kind != RefundOutcome::Kind::recorded) {
                state.SkipWithError("the refund was not recorded");
                return;
            }
            till.copyMenu();  // the copy the sheet started is over before the next round
            if (round >= kUntimedRounds) {
                loads.push_back(loadMs);
                records.push_back(recordMs);
            }
        }
        state.SetIterationTime((bench::spreadOf(loads).median + bench::spreadOf(records).median) / 1000.0);
        state.counters["load_ms"] = bench::spreadOf(loads).median;
        state.counters["record_ms"] = bench::spreadOf(records).median;
        std::printf("\n");
        printFigure("the refund sheet's load of a 12-line order, median", loads);
        printFigure("the refund recorded, median", records);
    }
}
BENCHMARK(BM_RefundOfAnOrder)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShiftOrdersHistory(benchmark::State& state)
{
    BusyTill& till = busyTill();
    if (skipWithoutTill(state, till)) {
        return;
    }
    AppDatabase& db = till.container.read(appDatabaseProvider);
    for (auto _ : state) {
        std::vector<double> opened;
        std::vector<double> changed;
        std::size_t listed = 0;
        for (int round = 0; round < kUntimedRounds + kTimedRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const std::unique_ptr<ShiftOrders> orders = watchShiftOrders(till.container);
            const auto listedNow = [&orders] {
                const auto& value = orders->value();
                return value.isReady() && value.data && !value.data->empty();
            };
            if (!bench::waitFor(listedNow, 60'000)) {
                state.SkipWithError("the shift's orders were not listed");
                return;
            }
            const double openMs = elapsedMs(timer);
            listed = orders->value().data->size();

            int lists = 0;
            QObject context;
            QObject::connect(orders.get(), &StateHolderBase::changed, &context, [&lists] { ++lists; });
            const QString id = QString::fromStdString("o-" + std::to_string(bench::shiftCount - 1) + "-" +
                                                      std::to_string(100 + round));
            const auto write = [id, round](Sql& sql) {
                OrdersDao(sql).setRefundStatus(id, OrderStatus::partiallyRefunded, 1'800'000'000'000 + round);
            };
            timer.restart();
            QCoro::waitFor(db.run(write));
            if (!bench::waitFor([&lists] { return lists > 0; }, 60'000)) {
                state.SkipWithError("the list did not follow the change");
                return;
            }
            const double changeMs = elapsedMs(timer);
            if (round >= kUntimedRounds) {
                opened.push_back(openMs);
                changed.push_back(changeMs);
            }
        }
        state.SetIterationTime(bench::spreadOf(opened).median / 1000.0);
        state.counters["orders"] = static_cast<double>(listed);
        state.counters["open_ms"] = bench::spreadOf(opened).median;
        state.counters["change_ms"] = bench::spreadOf(changed).median;
        std::printf("\n%zu orders in the open shift's history\n", listed);
        printFigure("the history listed when the screen opens, median", opened);
        printFigure("the history listed again after one of its orders changed, median", changed);
    }
}
BENCHMARK(BM_ShiftOrdersHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallCentreAcceptance(benchmark::State& state)
{
    BusyTill& till = busyTill();
    if (skipWithoutTill(state, till)) {
        return;
    }
    IncomingOrderAcceptance& acceptance = till.container.read(incomingOrderAcceptanceProvider);
    CartNotifier& cart = till.container.read(cartProvider);
    for (auto _ : state) {
        std::vector<double> accepted;
        for (int round = 0; round < kUntimedRounds + kTimedRounds; ++round) {
            const QString id = QStringLiteral("cc-%1").arg(round);
            const cloud::Map delivery = incomingDelivery();
            QCoro::waitFor(till.cloud->store.set(incomingOrdersCollection(kTenant).document(id), delivery));
            QElapsedTimer timer;
            timer.start();
            const AcceptIncomingOutcome outcome = QCoro::waitFor(acceptance.accept(IncomingOrder(id, delivery)));
            const double acceptMs = elapsedMs(timer);
            if (outcome.kind != AcceptIncomingOutcome::Kind::inCart || cart.value().lines.size() != kOrderLines) {
                state.SkipWithError("the delivery did not reach the cart");
                return;
            }
            cart.clearCart();
            if (round >= kUntimedRounds) {
                accepted.push_back(acceptMs);
            }
        }
        state.SetIterationTime(bench::spreadOf(accepted).median / 1000.0);
        state.counters["accept_ms"] = bench::spreadOf(accepted).median;
        std::printf("\n");
        printFigure("a 12-line call-centre delivery accepted into the cart, median", accepted);
    }
}
BENCHMARK(BM_CallCentreAcceptance)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
