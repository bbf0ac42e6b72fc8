// The queries that grow with the till's history: a shift's orders (close-shift summary, orders history),
// the daily order number (every sale, also through the orders repository), the open-order count (every shift close),
// the orders still waiting for the server's number (after every order write) and the menu of a large branch (every
// selling-screen visit). One database of 100,000 orders with 500,000 lines across
// 200 shifts and 20,000 products serves all four figures. The bounds: 16 ms (one frame) for what a screen waits
// for once (a shift's orders, the open orders at a close); 1 ms for what runs after every order write or, for the
// day counted in full, once a day; a fifth of a millisecond, a tenth of a sale's commit, for the daily number every
// sale takes; 100 ms for the menu, read again on the database's thread after every change of a product.

#include "core/db/app_database.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/repositories/orders_repository.h"
#include "support/verdict.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace {

using namespace velbay;

constexpr int shiftCount = 200;
constexpr int ordersPerShift = 500;  // 100,000 orders
constexpr int itemsPerOrder = 5;     // 500,000 lines
constexpr int productCount = 20000;
constexpr std::int64_t dayMs = 86'400'000;
constexpr std::int64_t firstDay = 1'700'000'000'000;

std::string shiftId(int shift)
{
    return "shift-" + std::to_string(shift);
}

// Rows go in through plain prepared statements: filling is not what is measured.
void fill(Sql& sql)
{
    SQLite::Database& db = sql.database();
    SQLite::Transaction transaction(db);
    SQLite::Statement order(db, R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "total_piastres",
        "cashier_id", "shift_id", "sync_status", "server_order_number", "local_order_number", "created_at_utc_ms",
        "updated_at_utc_ms") VALUES (?, 't1', ?, ?, 5000, 'c1', ?, 'synced', ?, ?, ?, ?))");
    SQLite::Statement item(db, R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "qty",
        "unit_price_piastres") VALUES (?, ?, ?, 1, 1000))");
    for (int shift = 0; shift < shiftCount; ++shift) {
        const std::string branch = shift % 2 == 0 ? "b1" : "b2";
        for (int n = 0; n < ordersPerShift; ++n) {
            const std::string id = "o-" + std::to_string(shift) + "-" + std::to_string(n);
            const std::int64_t created = firstDay + (shift / 2) * dayMs + n * 60'000;
            order.bind(1, id);
            order.bind(2, branch);
            order.bind(3, n % 50 == 0 ? "sent_to_kitchen" : "paid");
            order.bind(4, shiftId(shift));
            // The server has numbered every order but the newest few.
            const bool unnumbered = shift >= shiftCount - 2 && n >= ordersPerShift - 10;
            if (unnumbered) {
                order.bind(5);
            } else {
                order.bind(5, n + 1);
            }
            order.bind(6, n + 1);
            order.bind(7, static_cast<int64_t>(created));
            order.bind(8, static_cast<int64_t>(created));
            order.exec();
            order.reset();
            for (int i = 0; i < itemsPerOrder; ++i) {
                item.bind(1, id + "-" + std::to_string(i));
                item.bind(2, id);
                item.bind(3, "p" + std::to_string((n * itemsPerOrder + i) % productCount));
                item.exec();
                item.reset();
            }
        }
    }
    SQLite::Statement product(db, R"(INSERT INTO "products" ("id", "tenant_id", "branch_id", "name_ar", "name_en",
        "price_piastres", "category_id", "updated_at_utc_ms") VALUES (?, 't1', 'b1', 'صنف', ?, 1000, 'c1', 1))");
    for (int p = 0; p < productCount; ++p) {
        product.bind(1, "p" + std::to_string(p));
        // Scrambled so that the listing really sorts.
        product.bind(2, "Product " + std::to_string((p * 7919) % productCount));
        product.exec();
        product.reset();
    }
    transaction.commit();
}

struct Fixture {
    Fixture() : db(std::make_unique<AppDatabase>(dir.path()))
    {
        QCoro::waitFor(db->run([](Sql& sql) { fill(sql); }));
    }
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
};

AppDatabase& database()
{
    static Fixture fixture;
    return *fixture.db;
}

void BM_ListOneShiftsOrders(benchmark::State& state)
{
    AppDatabase& db = database();
    std::size_t rows = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        const auto orders = QCoro::waitFor(
            db.run([](Sql& sql) { return OrdersDao(sql).listByShift("t1", QString::fromStdString(shiftId(123))); }));
        rows = orders.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    bench::labelVerdict(state, "a shift's orders in", timer.ms(state), 16, " ms");
}
BENCHMARK(BM_ListOneShiftsOrders)->Unit(benchmark::kMillisecond);

void BM_MaxOrderNumberSince(benchmark::State& state)
{
    AppDatabase& db = database();
    const std::int64_t lastDay = firstDay + (shiftCount / 2 - 1) * dayMs;
    std::int64_t number = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        number =
            QCoro::waitFor(db.run([lastDay](Sql& sql) { return OrdersDao(sql).maxOrderNumberSince("b1", lastDay); }));
    }
    state.counters["number"] = static_cast<double>(number);
    bench::labelVerdict(state, "the day counted in", timer.ms(state), 1, " ms");
}
BENCHMARK(BM_MaxOrderNumberSince)->Unit(benchmark::kMillisecond);

// A clock that always reads the same instant.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::int64_t nowMs) : m_now(nowMs) {}
    std::int64_t nowMs() const override { return m_now; }
    std::unique_ptr<ClockTimer> startTimer(std::int64_t, bool, std::function<void()>) override { return nullptr; }

private:
    std::int64_t m_now;
};

// What every first kitchen send asks, through the repository: the midnight of the clock's day, then the
// query above.
void BM_NextLocalOrderNumber(benchmark::State& state)
{
    FixedClock noonOfTheLastDay(firstDay + (shiftCount / 2 - 1) * dayMs + dayMs / 2);
    OrdersRepository orders(database(), noonOfTheLastDay, QTimeZone::utc());
    std::int64_t number = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        number = QCoro::waitFor(orders.nextLocalOrderNumber(QStringLiteral("b1")));
    }
    state.counters["number"] = static_cast<double>(number);
    bench::labelVerdict(state, "the daily number in", timer.ms(state), 0.2, " ms");
}
BENCHMARK(BM_NextLocalOrderNumber)->Unit(benchmark::kMillisecond);

void BM_CountOpenOrders(benchmark::State& state)
{
    AppDatabase& db = database();
    std::int64_t count = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        count = QCoro::waitFor(db.run([](Sql& sql) { return OrdersDao(sql).countOpenOrders("t1", "b1"); }));
    }
    state.counters["open"] = static_cast<double>(count);
    bench::labelVerdict(state, "counted in", timer.ms(state), 16, " ms");
}
BENCHMARK(BM_CountOpenOrders)->Unit(benchmark::kMillisecond);

// Re-run after every write to the orders table while the till runs.
void BM_WatchUnnumberedQuery(benchmark::State& state)
{
    AppDatabase& db = database();
    std::size_t rows = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        rows = QCoro::waitFor(db.run([](Sql& sql) { return OrdersDao(sql).listUnnumbered("t1", "b1").size(); }));
    }
    state.counters["rows"] = static_cast<double>(rows);
    bench::labelVerdict(state, "read in", timer.ms(state), 1, " ms");
}
BENCHMARK(BM_WatchUnnumberedQuery)->Unit(benchmark::kMillisecond);

void BM_ListForBranch20000Products(benchmark::State& state)
{
    AppDatabase& db = database();
    std::size_t rows = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        rows = QCoro::waitFor(db.run([](Sql& sql) { return ProductsDao(sql).listForBranch("t1", "b1").size(); }));
    }
    state.counters["rows"] = static_cast<double>(rows);
    bench::labelVerdict(state, "read in", timer.ms(state), 100, " ms");
}
BENCHMARK(BM_ListForBranch20000Products)->Unit(benchmark::kMillisecond);

}  // namespace
