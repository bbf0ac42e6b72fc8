// The customer picker searches by phone on every digit the cashier types. Each iteration searches a
// tenant of 100,000 customers (and 20,000 of another tenant) for a prefix through
// CustomersRepository::searchByPhonePrefix, from the event loop as the picker does. One benchmark per
// length typed, from the third digit (where the picker starts searching) on; each prints its time per
// search beside the bound of 1 ms per digit. BM_PhonePrefixQuery times the same searches' query alone on
// the database's thread, without the hop there and back that a loaded machine makes long. For medians of
// interleaved rounds:
//   customer_search_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//                         --benchmark_report_aggregates_only=true
#include "core/db/app_database.h"
#include "core/db/daos/customers_dao.h"
#include "core/platform/clock.h"
#include "core/repositories/customers_repository.h"
#include "support/verdict.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

namespace {

using namespace velbay;

constexpr int kCustomers = 100'000;
constexpr int kOtherTenantCustomers = 20'000;
constexpr double kBoundMs = 1;
const QString kTenant = QStringLiteral("tenant-01");

// Rows go in through one plain prepared statement: filling is not what is measured.
void fill(Sql& sql)
{
    SQLite::Database& db = sql.database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, R"(INSERT INTO "customers" ("id", "tenant_id", "name", "phone", "is_active",
        "created_at_utc_ms", "updated_at_utc_ms") VALUES (?, ?, ?, ?, ?, 1, ?))");
    for (int n = 0; n < kCustomers + kOtherTenantCustomers; ++n) {
        // Egyptian mobile numbers spread over the four prefixes.
        const std::string prefixes[] = {"010", "011", "012", "015"};
        std::string phone = prefixes[n % 4] + std::to_string(10'000'000 + (n * 7'919) % 90'000'000);
        insert.bind(1, "customer-" + std::to_string(n));
        insert.bind(2, n < kCustomers ? "tenant-01" : "tenant-02");
        insert.bind(3, "Customer " + std::to_string(n));
        insert.bind(4, phone);
        insert.bind(5, n % 50 == 0 ? 0 : 1);
        insert.bind(6, static_cast<int64_t>(n));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// What the cashier has typed so far, a digit more each time; the last one in Arabic-Indic digits.
const QString kTyped[] = {QStringLiteral("010"), QStringLiteral("0101"), QStringLiteral("01012"),
                          QStringLiteral("010123"), QStringLiteral("٠١٠١٢٣٤")};

void BM_SearchByPhonePrefix(benchmark::State& state)
{
    QTemporaryDir folder;
    AppDatabase db(folder.path());
    QCoro::waitFor(db.run(fill));
    SystemClock clock;
    CustomersRepository customers(db, clock);

    const QString& typed = kTyped[state.range(0)];
    std::size_t found = 0;
    std::size_t searches = 0;
    const bench::PerIteration timer;
    for (auto _ : state) {
        const auto rows = QCoro::waitFor(customers.searchByPhonePrefix(typed, kTenant));
        found += rows.size();
        ++searches;
    }
    state.counters["found_per_search"] = static_cast<double>(found) / static_cast<double>(searches);
    state.counters["bound_ms"] = kBoundMs;
    bench::labelVerdict(state, (typed.toStdString() + ":").c_str(), timer.ms(state), kBoundMs, " ms");
}
BENCHMARK(BM_SearchByPhonePrefix)->DenseRange(0, std::size(kTyped) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PhonePrefixQuery(benchmark::State& state)
{
    QTemporaryDir folder;
    AppDatabase db(folder.path());
    QCoro::waitFor(db.run(fill));

    const QString digits = CustomersRepository::normalisePhone(kTyped[state.range(0)]);
    const auto search = [&digits](Sql& sql) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CustomersDao(sql).searchByPhonePrefix(kTenant, digits));
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    };
    double totalSeconds = 0;
    for (auto _ : state) {
        const double seconds = QCoro::waitFor(db.run(search));
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
    }
    state.counters["bound_ms"] = kBoundMs;
    bench::labelVerdict(state, (digits.toStdString() + ":").c_str(),
                        state.iterations() > 0 ? totalSeconds * 1000.0 / static_cast<double>(state.iterations()) : 0,
                        kBoundMs, " ms");
}
BENCHMARK(BM_PhonePrefixQuery)
    ->DenseRange(0, std::size(kTyped) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
