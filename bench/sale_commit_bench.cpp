// Committing a sale is the write the cashier waits for: the order, its five lines and its two queue rows
// in one transaction. Each iteration commits one sale through the engine (co_await from the event loop,
// worker thread, table descriptions) and the same statements straight through the sqlite3 C API on an
// equal file, and the counters show both and their ratio. Target: the engine within 1.3x of the raw bound.
#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"
#include "support/raw_sqlite.h"
#include "support/verdict.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace velbay;
using Clock = std::chrono::steady_clock;

// Drives the loop in makeSale, and through it the number of item rows written on both sides and of
// items in each queue payload.
constexpr int linesPerSale = 5;

struct SaleLine {
    QString id;
    QString productId;
    std::int64_t qty;
    std::int64_t unitPricePiastres;
    std::int64_t discountPiastres;
};

// What createFromCart writes for a paid takeaway order.
struct Sale {
    QString orderId;
    // One timestamp serves the whole sale: the order's created and updated times, the items'
    // marked time and the queue rows' created and next attempt times.
    std::int64_t nowMs;
    std::int64_t number;
    std::int64_t totalPiastres;
    QString paymentsJson;
    std::vector<SaleLine> lines;
    std::vector<SyncQueueRow> queue;
};

// The order and line columns a paid takeaway sale writes (the till's orders tables carry more, all with
// defaults or nullable), described here so the figure does not depend on the rest of the schema.
struct SaleOrderRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString status;
    std::int64_t totalPiastres = 0;
    std::optional<QString> paymentMethod;
    QString cashierId;
    QString shiftId;
    QString syncStatus;
    std::optional<std::int64_t> localOrderNumber;
    std::int64_t orderDiscountPiastres = 0;
    QString paymentsJson;
    std::int64_t createdAtUtcMs = 0;
    std::int64_t updatedAtUtcMs = 0;
    std::optional<QString> orderType;

    // The description is built on the first call and shared afterwards. Initialization of a static
    // local is thread-safe, so a first call from the database worker is fine.
    static const Table<SaleOrderRow>& table()
    {
        // Pairs each column name with the member that holds its value. The raw INSERT in rawWriter
        // spells out the same names in the same order, so a column added or renamed here must be
        // changed there and in rawRows too.
        static const Table<SaleOrderRow> table{
            "orders",
            QStringLiteral("OrderRow"),
            QStringLiteral("Partial<OrderRow>"),
            {column("id", &SaleOrderRow::id), column("tenant_id", &SaleOrderRow::tenantId),
             column("branch_id", &SaleOrderRow::branchId), column("status", &SaleOrderRow::status),
             column("total_piastres", &SaleOrderRow::totalPiastres, {.defaultSql = "0"}),
             column("payment_method", &SaleOrderRow::paymentMethod), column("cashier_id", &SaleOrderRow::cashierId),
             column("shift_id", &SaleOrderRow::shiftId), column("sync_status", &SaleOrderRow::syncStatus),
             column("local_order_number", &SaleOrderRow::localOrderNumber),
             column("order_discount_piastres", &SaleOrderRow::orderDiscountPiastres, {.defaultSql = "0"}),
             column("payments_json", &SaleOrderRow::paymentsJson, {.defaultSql = "'[]'"}),
             column("created_at_utc_ms", &SaleOrderRow::createdAtUtcMs),
             column("updated_at_utc_ms", &SaleOrderRow::updatedAtUtcMs),
             column("order_type", &SaleOrderRow::orderType)}};
        return table;
    }
};

struct SaleItemRow {
    QString id;
    QString orderId;
    QString productId;
    std::int64_t qty = 0;
    std::int64_t unitPricePiastres = 0;
    std::int64_t discountPiastres = 0;
    QString itemStatus;
    std::optional<std::int64_t> markedAtUtcMs;
    QString kitchenPrinterIdsJson;

    static const Table<SaleItemRow>& table()
    {
        // A text default is written as SQL and brings its own quotes, as in 'pending'. The sales
        // here set all nine columns themselves, with item_status "ready", so the defaults do not
        // decide what is stored.
        static const Table<SaleItemRow> table{
            "order_items",
            QStringLiteral("OrderItemRow"),
            QStringLiteral("Partial<OrderItemRow>"),
            {column("id", &SaleItemRow::id), column("order_id", &SaleItemRow::orderId),
             column("product_id", &SaleItemRow::productId), column("qty", &SaleItemRow::qty),
             column("unit_price_piastres", &SaleItemRow::unitPricePiastres),
             column("discount_piastres", &SaleItemRow::discountPiastres, {.defaultSql = "0"}),
             column("item_status", &SaleItemRow::itemStatus, {.defaultSql = "'pending'"}),
             column("marked_at_utc_ms", &SaleItemRow::markedAtUtcMs),
             column("kitchen_printer_ids_json", &SaleItemRow::kitchenPrinterIdsJson, {.defaultSql = "'[]'"})}};
        return table;
    }
};

// Creates the two tables where the schema does not have them yet.
void ensureSaleTables(AppDatabase& db)
{
    // Runs on both files, so that the engine and the raw statements meet the same two tables. The
    // wait guarantees that they exist on return.
    QCoro::waitFor(db.run([](Sql& sql) {
        sql.execute(SaleOrderRow::table().createStatement());
        sql.execute(SaleItemRow::table().createStatement());
    }));
}

// The engine rows and the raw rows read these same constants, which keeps the two files
// comparable. Tenant and branch also go into the queue payload, while cashier and shift appear in
// the order row alone.
const QString tenant = QStringLiteral("tenant-01");
const QString branch = QStringLiteral("branch-cairo-01");
const QString cashier = QStringLiteral("cashier-07");
const QString shift = QStringLiteral("01JSHIFT0000000000000000AA");

// Two calls with the same number give the same quantities, prices and times but fresh ids, so the
// sales for the two sides match in shape without sharing keys.
Sale makeSale(std::int64_t number)
{
    Sale sale;
    sale.orderId = newId();
    // Each sale number moves the time on by one millisecond, so later sales sort after earlier
    // ones.
    sale.nowMs = 1'800'000'000'000 + number;
    sale.number = number;
    QString lines;
    for (int i = 0; i < linesPerSale; ++i) {
        const SaleLine line{newId(), QStringLiteral("product-%1").arg(i), 1 + i % 3, 4500 + 250 * i, i == 2 ? 500 : 0};
        sale.totalPiastres += line.qty * line.unitPricePiastres - line.discountPiastres;
        // The two-argument arg fills both ids in a single pass, so text inside an id cannot be
        // mistaken for a marker. Each item ends with a comma to join it to the next.
        lines += QStringLiteral(R"({"id":"%1","productId":"%2","qty":%3,"unitPricePiastres":%4},)")
                     .arg(line.id, line.productId)
                     .arg(line.qty)
                     .arg(line.unitPricePiastres);
        sale.lines.push_back(line);
    }
    // Drops the comma after the last item, which would make the payload's array invalid JSON. On
    // an empty string chop does nothing.
    lines.chop(1);
    sale.paymentsJson =
        QStringLiteral(R"([{"method":"cash","amount_piastres":%1,"change_piastres":0,"cashLike":true}])")
            .arg(sale.totalPiastres);
    // Both queue rows carry the same payload; they differ in id, operation and whatever target
    // document follows from the operation.
    for (const auto* operation : {"order.commit", "payment.capture"}) {
        SyncQueueRow row;
        row.id = newId();
        row.operation = QString::fromLatin1(operation);
        // The item text goes in last, so no later arg call can replace a marker inside it.
        row.payload = QStringLiteral(R"({"tenantId":"%1","order":{"id":"%2","branchId":"%3","status":"paid",)"
                                     R"("totalPiastres":%4,"items":[%5]}})")
                          .arg(tenant, sale.orderId, branch)
                          .arg(sale.totalPiastres)
                          .arg(lines);
        row.status = SyncStatusText::pending;
        row.createdAtUtcMs = sale.nowMs;
        row.nextAttemptUtcMs = sale.nowMs;
        // Must come after operation and payload are set, as it is derived from both.
        row.targetDocument = syncop::targetDocument(row.operation, row.payload);  // as the producers give it
        sale.queue.push_back(row);
    }
    return sale;
}

// Turning the sale into row structs happens inside this call and so inside the timing, just as
// rawRows is timed on the other side.
void commitThroughEngine(AppDatabase& db, const Sale& sale)
{
    // The values are matched to members by position. Neighbours such as cashier and shift are both
    // QString, so swapping them would compile and store the wrong columns.
    const SaleOrderRow order{sale.orderId,
                             tenant,
                             branch,
                             QStringLiteral("paid"),
                             sale.totalPiastres,
                             QStringLiteral("cash"),
                             cashier,
                             shift,
                             QStringLiteral("pending"),
                             sale.number,
                             0,
                             sale.paymentsJson,
                             sale.nowMs,
                             sale.nowMs,
                             QStringLiteral("takeaway")};
    std::vector<SaleItemRow> items;
    for (const auto& line : sale.lines) {
        items.push_back({line.id, sale.orderId, line.productId, line.qty, line.unitPricePiastres, line.discountPiastres,
                         QStringLiteral("ready"), sale.nowMs, QStringLiteral("[]")});
    }
    // The lambda refers to locals of this function while it runs on the worker thread. Waiting
    // here keeps them alive until the transaction is done.
    QCoro::waitFor(db.transaction([&](Sql& sql) {
        sql.insert(order);
        for (const auto& item : items) {
            sql.insert(item);
        }
        for (const auto& row : sale.queue) {
            SyncQueueDao(sql).enqueue(row);
        }
    }));
}

// The same statements with the C API: prepared once, bound by hand.
bench::RawSaleWriter rawWriter(const QString& path)
{
    // The braced return builds the writer directly in the caller's object, so it need not be
    // copied or moved. The order insert takes 15 values and the item insert 9, in the order in
    // which rawRows lists them.
    return {path,
            R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "total_piastres", )"
            R"("payment_method", "cashier_id", "shift_id", "sync_status", "local_order_number", )"
            R"("order_discount_piastres", "payments_json", "created_at_utc_ms", "updated_at_utc_ms", )"
            R"("order_type") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
            R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "qty", "unit_price_piastres", )"
            R"("discount_piastres", "item_status", "marked_at_utc_ms", "kitchen_printer_ids_json") )"
            R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))"};
}

bench::RawSaleRows rawRows(const Sale& sale)
{
    bench::RawSaleRows rows;
    // Position decides the column: the tenth value, the sale number, belongs to
    // local_order_number, the tenth name in the raw INSERT. The values repeat those in
    // commitThroughEngine, so change both together.
    rows.order = {sale.orderId,
                  tenant,
                  branch,
                  QStringLiteral("paid"),
                  sale.totalPiastres,
                  QStringLiteral("cash"),
                  cashier,
                  shift,
                  QStringLiteral("pending"),
                  sale.number,
                  std::int64_t{0},
                  sale.paymentsJson,
                  sale.nowMs,
                  sale.nowMs,
                  QStringLiteral("takeaway")};
    for (const auto& line : sale.lines) {
        rows.items.push_back({line.id, sale.orderId, line.productId, line.qty, line.unitPricePiastres,
                              line.discountPiastres, QStringLiteral("ready"), sale.nowMs, QStringLiteral("[]")});
    }
    for (const auto& row : sale.queue) {
        // makeSale does not set retries and maxRetries, so reading them from the row passes on the
        // same SyncQueueRow defaults that the engine enqueues.
        rows.queue.push_back({row.id, row.operation, row.payload, row.retries, row.maxRetries, row.status,
                              row.createdAtUtcMs, row.nextAttemptUtcMs, row.targetDocument});
    }
    return rows;
}

void BM_SaleCommit(benchmark::State& state)
{
    QTemporaryDir engineFolder;
    QTemporaryDir rawFolder;
    AppDatabase db(engineFolder.path());
    {
        // The inner scope destroys this database object once the tables exist, before the raw
        // writer opens the file.
        AppDatabase schema(rawFolder.path());  // the equal file: same schema, version and indexes
        ensureSaleTables(schema);
    }
    bench::RawSaleWriter raw = rawWriter(QDir(rawFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
    ensureSaleTables(db);
    // Uses number 0, while the loop increments before use and starts at 1. The engine's file
    // therefore holds one sale more than the raw one.
    commitThroughEngine(db, makeSale(0));  // opens and creates the file outside the timing

    Clock::duration engineTime{};
    Clock::duration rawTime{};
    std::int64_t number = 0;
    for (auto _ : state) {
        // Alternate the two so that both meet the same disk and cache conditions.
        const Sale forEngine = makeSale(++number);
        // Takes the number already incremented for the engine, so in round 3 both sides commit
        // sale 3. Both sales are made before the clock starts, which keeps id and JSON building
        // out of the figures.
        const Sale forRaw = makeSale(number);
        auto start = Clock::now();
        commitThroughEngine(db, forEngine);
        engineTime += Clock::now() - start;
        start = Clock::now();
        raw.commit(rawRows(forRaw));
        rawTime += Clock::now() - start;
    }
    // Averages over all rounds: 50 ms in total over 100 iterations is 500 microseconds per sale.
    // It is called after the loop, when the iteration count is final.
    const auto perSaleUs = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["engine_us"] = perSaleUs(engineTime);
    state.counters["raw_us"] = perSaleUs(rawTime);
    state.counters["ratio"] = perSaleUs(engineTime) / perSaleUs(rawTime);
    bench::labelVerdict(state, "engine / C API", perSaleUs(engineTime) / perSaleUs(rawTime), 1.3, "");
}
// The framework picks the iteration count to reach at least two seconds. Its own time column
// includes making the sales and both commits, so compare the two sides by the counters.
BENCHMARK(BM_SaleCommit)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
