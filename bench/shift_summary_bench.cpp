// The close-shift summary of a busy shift: 2,000 orders (each with its tender list), 40 cash movements and
// 20 refunds, in a database of 100,000 orders over 50 shifts, read and summed through the till's database
// worker (summarizeShift) and, as the bound, the same three selects through the sqlite3 C API on the same
// file with the same row filter and order, the members the summary uses read from each row and the same
// computeShiftSummary. Prints both times (median of interleaved rounds), their ratio and the 1.5 bound.
#include "core/db/app_database.h"
#include "features/shift/shift_close.h"
#include "support/busy_shifts.h"
#include "support/raw_sqlite.h"
#include "support/verdict.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velbay;

using bench::fillBusyShifts;
constexpr double bound = 1.5;
const QString kShift = bench::kBusyShift;

QString text(sqlite3_stmt* statement, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes == nullptr ? QString() : QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column));
}

// The three selects of summarizeShift with the sqlite3 C API, each statement prepared once.
class RawSummary {
public:
    explicit RawSummary(const QString& path)
        : m_sqlite(path),
          m_orders(
              m_sqlite.prepare(R"(SELECT "status", "total_piastres", "payment_method", "payments_json" FROM "orders"
              WHERE "tenant_id" = ? AND "shift_id" = ? ORDER BY "created_at_utc_ms" DESC)")),
          m_movements(m_sqlite.prepare(R"(SELECT "type", "amount_piastres" FROM "cash_movements" WHERE "shift_id" = ?
              ORDER BY "created_at_utc_ms" DESC)")),
          m_refunds(m_sqlite.prepare(R"(SELECT "amount_piastres", "method", "cash_like" FROM "refunds"
              WHERE "shift_id" = ?)"))
    {
    }

    ShiftSummary summarize(const QString& tenantId, const QString& shift, const QSet<QString>& cashIds)
    {
        const QByteArray tenant = tenantId.toUtf8();
        const QByteArray id = shift.toUtf8();
        std::vector<OrderRow> orders;
        sqlite3_bind_text(m_orders, 1, tenant.constData(), static_cast<int>(tenant.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_orders, 2, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
        while (sqlite3_step(m_orders) == SQLITE_ROW) {
            OrderRow row;
            row.status = text(m_orders, 0);
            row.totalPiastres = sqlite3_column_int64(m_orders, 1);
            if (sqlite3_column_type(m_orders, 2) != SQLITE_NULL) {
                row.paymentMethod = text(m_orders, 2);
            }
            row.paymentsJson = text(m_orders, 3);
            orders.push_back(std::move(row));
        }
        sqlite3_reset(m_orders);
        std::vector<CashMovementRow> movements;
        sqlite3_bind_text(m_movements, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
        while (sqlite3_step(m_movements) == SQLITE_ROW) {
            CashMovementRow row;
            row.type = text(m_movements, 0);
            row.amountPiastres = sqlite3_column_int64(m_movements, 1);
            movements.push_back(std::move(row));
        }
        sqlite3_reset(m_movements);
        std::vector<RefundRow> refunds;
        sqlite3_bind_text(m_refunds, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
        while (sqlite3_step(m_refunds) == SQLITE_ROW) {
            RefundRow row;
            row.amountPiastres = sqlite3_column_int64(m_refunds, 0);
            row.method = text(m_refunds, 1);
            row.cashLike = sqlite3_column_int64(m_refunds, 2) != 0;
            refunds.push_back(std::move(row));
        }
        sqlite3_reset(m_refunds);
        return computeShiftSummary(cashIds, movements, orders, refunds);
    }

private:
    bench::RawSqlite m_sqlite;
    sqlite3_stmt* m_orders;
    sqlite3_stmt* m_movements;
    sqlite3_stmt* m_refunds;
};

struct Fixture {
    Fixture() : db(std::make_unique<AppDatabase>(dir.path()))
    {
        QCoro::waitFor(db->run([](Sql& sql) { fillBusyShifts(sql); }));
    }
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Engine and C API in turns, so that a busy machine slows both alike.
void BM_ShiftSummaryOf2000Orders(benchmark::State& state)
{
    Fixture fixture;
    const QSet<QString> cashIds{QStringLiteral("cash")};
    RawSummary raw(QDir(fixture.dir.path()).filePath(QStringLiteral("velbay.sqlite")));
    std::vector<double> engineMs;
    std::vector<double> rawMs;
    ShiftSummary engineSummary;
    ShiftSummary rawSummary;
    for (auto _ : state) {
        const auto engineStart = std::chrono::steady_clock::now();
        engineSummary = QCoro::waitFor(summarizeShift(*fixture.db, QStringLiteral("t1"), kShift, cashIds));
        const auto rawStart = std::chrono::steady_clock::now();
        rawSummary = raw.summarize(QStringLiteral("t1"), kShift, cashIds);
        const auto end = std::chrono::steady_clock::now();
        engineMs.push_back(std::chrono::duration<double, std::milli>(rawStart - engineStart).count());
        rawMs.push_back(std::chrono::duration<double, std::milli>(end - rawStart).count());
    }
    if (!(engineSummary == rawSummary)) {
        state.SkipWithError("the engine and the C API summed different shifts");
        return;
    }
    const double engine = median(engineMs);
    const double bare = median(rawMs);
    state.counters["engine_ms"] = engine;
    state.counters["raw_ms"] = bare;
    state.counters["ratio"] = bench::spreadOf(bench::ratiosOf(engineMs, rawMs)).median;
    state.counters["bound"] = bound;
    state.counters["orders"] = engineSummary.orderCount;
    state.SetLabel("engine / C API, median of the per-round ratios " +
                   bench::verdictText(bench::spreadOf(bench::ratiosOf(engineMs, rawMs)), bound));
}
BENCHMARK(BM_ShiftSummaryOf2000Orders)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
