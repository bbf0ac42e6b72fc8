// Paying a cart is the write the cashier waits for: createFromCart takes the daily number, builds and
// encodes the order document and two payment documents, and stores the order, its five lines and three
// queue rows in one transaction. Each round starts both sides on a copy of the same file holding a busy day
// so far (kDayOrders orders of today), then pays kSales carts through the repository and inserts the same rows
// (built beforehand, every column the repository writes) straight through the sqlite3 C API, one sale of each
// in turn, reading the day's kept highest number first; the median of the per-round ratios counts. Target: the
// repository within 1.35x of the raw bound (the hand-over to the database's thread alone is about 1.15 here).
#include "core/db/app_database.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/sync/sync_operation.h"
#include "core/utils/datetime.h"
#include "core/utils/ids.h"
#include "support/raw_sqlite.h"

#include "support/verdict.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace velbay;
using Steady = std::chrono::steady_clock;

// Both sides use this session, so the raw rows and the repository's rows carry the same branch,
// and the daily number is looked up under the same branchId.
PosSession cashier()
{
    PosSession session;
    session.tenantId = QStringLiteral("tenant-01");
    session.branchId = QStringLiteral("branch-cairo-01");
    session.cashierId = QStringLiteral("cashier-07");
    session.cashierName = QStringLiteral("Mona Adel");
    return session;
}

const QString kShift = QStringLiteral("01JSHIFT0000000000000000AA");

// The five lines have quantities 1, 2, 3, 1, 2 and unit prices from 4,500 to 5,500 in steps of
// 250. Each call draws new line ids, which rawSale uses as the primary ids of the item rows;
// reusing one cart for several sales in a file would repeat them.
CartState fiveLineCart()
{
    CartState cart;
    for (int i = 0; i < 5; ++i) {
        CartLine line;
        line.lineId = newId();
        line.productId = QStringLiteral("product-%1").arg(i);
        line.categoryId = QStringLiteral("category-%1").arg(i % 2);
        line.nameAr = QStringLiteral("شاورما دجاج");
        line.nameEn = QStringLiteral("Chicken shawarma");
        line.quantity = 1 + i % 3;
        line.unitPricePiastres = 4'500 + 250 * i;
        line.itemDiscountPiastres = i == 2 ? 500 : 0;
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

// The second tender is fixed at 5,000 and the first takes the rest, so the two add up to the
// total: 46,000 would split into 41,000 and 5,000. The cart has to total more than 5,000 for the
// first amount to stay positive.
QList<PaymentInput> twoTenders(const CartState& cart)
{
    return {{QStringLiteral("cash"), cart.totalPiastres() - 5'000, 0, std::nullopt, true},
            {QStringLiteral("visa"), 5'000, 0, std::nullopt, false}};
}

// The values are bound by position, so their order is part of the contract with the writer's queue
// insert. The envelope's text is used twice, as the stored payload and as the input from which
// targetDocument works out the document the row is for.
std::vector<SqlValue> queueValues(const QString& operation, const nlohmann::ordered_json& envelope, std::int64_t now)
{
    return {newId(),
            operation,
            QString::fromStdString(envelope.dump()),
            std::int64_t{0},
            std::int64_t{9},
            QStringLiteral("pending"),
            now,
            now,
            syncop::targetDocument(operation, QString::fromStdString(envelope.dump()))};
}

// The rows createFromCart writes for one sale, ready to bind.
bench::RawSaleRows rawSale(const CartState& cart, const QList<PaymentInput>& tenders, std::int64_t number,
                           std::int64_t now)
{
    const PosSession session = cashier();
    const QString id = newId();
    // Turns an absent text into SQL NULL, not an empty string, so optional columns are bound as
    // NULL.
    const auto optional = [](const std::optional<QString>& text) { return text ? SqlValue(*text) : SqlValue(nullptr); };
    bench::RawSaleRows sale;
    // Fills the two placeholders of the number query in rawWriter: branch first, then the start of
    // the local day. The day is derived from the sale's own time, and the kept row must carry the
    // same start to be found.
    sale.numberQuery = {session.branchId, startOfLocalDayMs(now)};
    // One value for each of the 23 columns in rawWriter's insert into "orders", in the same order.
    // Nothing ties a value to its column name, so a column added or moved there must be added or
    // moved here too.
    sale.order = {id,
                  session.tenantId,
                  session.branchId,
                  QStringLiteral("paid"),
                  session.cashierId,
                  kShift,
                  QStringLiteral("pending"),
                  now,
                  now,
                  cart.totalPiastres(),
                  cart.discountPiastres(),
                  optional(cart.customerId),
                  orderTypeWire(cart.orderType),
                  optional(cart.tableId),
                  summariseMethod(tenders),
                  encodePayments(tenders),
                  optional(cart.customerName),
                  optional(cart.customerPhone),
                  optional(cart.customerAddress),
                  optional(cart.channelRef),
                  optional(cart.channelName),
                  cart.deliveryFeePiastres,
                  number};
    for (const CartLine& line : cart.lines) {
        // Follows the 15 columns of the insert into "order_items". A line without a printer is
        // stored as "ready" with an empty list, one with a printer as "pending". The printer list
        // is fixed text rather than encoded from the line, so it matches only while fiveLineCart
        // uses "grill" as its single printer.
        sale.items.push_back({line.lineId, id, line.productId, line.quantity, line.unitPricePiastres,
                              line.itemDiscountPiastres, optional(line.notes),
                              line.kitchenPrinterIds.isEmpty() ? QStringLiteral("ready") : QStringLiteral("pending"),
                              now,
                              line.kitchenPrinterIds.isEmpty() ? QStringLiteral("[]") : QStringLiteral(R"(["grill"])"),
                              optional(line.configurationSummary(true)), optional(line.configurationSummary(false)),
                              optional(line.categoryId), line.nameAr, line.nameEn});
    }
    // ordered_json keeps keys in the order they are added, so the dumped text starts with
    // tenantId. Adding them in another order changes the stored text.
    nlohmann::ordered_json commit;
    commit["tenantId"] = session.tenantId.toStdString();
    commit["order"] = orderDoc(cart, number, now, id, cart.totalPiastres(), summariseMethod(tenders), tenders, session,
                               kShift, QStringLiteral("paid"));
    // One order.commit row comes first, then one payment.capture per tender: with two tenders that
    // makes three queue rows.
    sale.queue.push_back(queueValues(QStringLiteral("order.commit"), commit, now));
    for (const PaymentInput& tender : tenders) {
        nlohmann::ordered_json capture;
        capture["tenantId"] = session.tenantId.toStdString();
        // Each payment gets its own new id, while the order id ties it to the commit above.
        capture["payment"] =
            paymentDoc(newId(), id, session.branchId, kShift, session.cashierId, tender, now, session.tenantId);
        sale.queue.push_back(queueValues(QStringLiteral("payment.capture"), capture, now));
    }
    return sale;
}

bench::RawSaleWriter rawWriter(const QString& path)
{
    // Gives the writer its file and three statements in a fixed order: order insert, item insert,
    // number query. The placeholders are filled by position from the lists rawSale builds.
    // Adjacent literals join into one statement, so the space at the end of a piece is what
    // separates it from the next.
    return {
        path,
        R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "cashier_id", "shift_id", "sync_status", )"
        R"("created_at_utc_ms", "updated_at_utc_ms", "total_piastres", "order_discount_piastres", "customer_id", )"
        R"("order_type", "table_id", "payment_method", "payments_json", "customer_name", "customer_phone", )"
        R"("customer_address", "channel_ref", "channel_name", "delivery_fee_piastres", "local_order_number") )"
        R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "qty", "unit_price_piastres", "discount_piastres", )"
        R"("notes", "item_status", "marked_at_utc_ms", "kitchen_printer_ids_json", "modifier_summary_ar", )"
        R"("modifier_summary_en", "category_id", "name_snapshot_ar", "name_snapshot_en") )"
        R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        // The kept highest number of the day, as OrdersDao::nextDailyOrderNumber reads it once the day is kept.
        R"(SELECT "highest" FROM "daily_order_numbers" WHERE "branch_id" = ? AND "day_start_utc_ms" = ?)"};
}

// In a round the repository's file grows from 1,000 to 1,201 orders: the untimed first sale and
// 200 timed ones. More sales per round would make the later ones run on a noticeably larger day.
constexpr int kDayOrders = 1'000;
constexpr int kSales = 200;
constexpr int kRounds = 7;
constexpr double kBound = 1.35;

// A file with the till's schema and kDayOrders paid orders of today with their lines (their queue rows long
// delivered); the day's highest number is not kept yet.
void createBusyDay(const QString& folder, SystemClock& clock)
{
    {
        // The block ends this AppDatabase before the raw writer opens the same file. The empty job
        // does nothing itself; waiting for it makes sure the tables exist by the time the raw
        // inserts need them.
        AppDatabase schema(folder);
        QCoro::waitFor(schema.run([](Sql&) {}));
    }
    bench::RawSaleWriter writer = rawWriter(QDir(folder).filePath(QString::fromLatin1(AppDatabase::fileName)));
    for (int number = 1; number <= kDayOrders; ++number) {
        // A new cart for each order keeps the line ids unique within the file. The numbers run
        // from 1 to 1,000, so the next sale of the day is due 1,001.
        const CartState cart = fiveLineCart();
        bench::RawSaleRows sale = rawSale(cart, twoTenders(cart), number, clock.nowMs());
        // Dropped before the commit, so the day's orders and items are stored without any queue
        // rows.
        sale.queue.clear();
        writer.commit(sale);
    }
}

void BM_CreateFromCart(benchmark::State& state)
{
    SystemClock clock;
    QTemporaryDir templateFolder;
    // Built once, as filling the day is slow; the rounds copy the finished file. The folder
    // outlives the loop, so the template is there for each copy.
    createBusyDay(templateFolder.path(), clock);
    const QString templateFile = QDir(templateFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName));
    const PosSession session = cashier();
    for (auto _ : state) {
        std::vector<double> repositoryUs;
        std::vector<double> rawUs;
        for (int round = 0; round < kRounds; ++round) {
            // New folders each round put both sides back at the same starting day. Without them
            // the sales of earlier rounds would pile up. QFile::copy also refuses to overwrite an
            // existing file, which an empty folder rules out.
            QTemporaryDir repositoryFolder;
            QTemporaryDir rawFolder;
            for (const QTemporaryDir* folder : {&repositoryFolder, &rawFolder}) {
                QFile::copy(templateFile, QDir(folder->path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
            }
            // Declared after its folder and before the repository that refers to it. Destruction
            // runs in reverse, so the repository goes first, then the database, then the folder
            // holding its file.
            AppDatabase db(repositoryFolder.path());
            OrdersRepository orders(db, clock);
            bench::RawSaleWriter raw =
                rawWriter(QDir(rawFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
            // Each side's first sale of the round opens its file and keeps the day's highest number.
            QCoro::waitFor(orders.createFromCart(fiveLineCart(), {}, session, kShift));
            // The number the repository's untimed sale has just taken, 1,001. The timed raw sales
            // count on from it with ++number, from 1,002 to 1,201.
            std::int64_t number = kDayOrders + 1;
            {
                // The raw side's day kept as the repository's first sale left its own.
                bench::RawSqlite keep(QDir(rawFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
                // The insert names no columns, so the values must follow the table's own order:
                // branch, start of day, highest number. The enclosing block ends this extra
                // connection before the timed sales begin.
                keep.run(keep.prepare(R"(INSERT INTO "daily_order_numbers" VALUES (?, ?, ?))"),
                         {session.branchId, startOfLocalDayMs(clock.nowMs()), number});
            }
            // The braces set the sums to zero; a duration declared without them would start with
            // an indeterminate value.
            Steady::duration repositoryTime{};
            Steady::duration rawTime{};
            for (int sale = 0; sale < kSales; ++sale) {
                const CartState cart = fiveLineCart();
                const QList<PaymentInput> tenders = twoTenders(cart);
                // Built before the clock starts, so the raw side is timed for its writes alone,
                // not for ids, JSON or documents. It uses a second cart with its own line ids;
                // prices are the same in both, so the tenders computed from the first cart fit
                // this one too.
                const bench::RawSaleRows forRaw = rawSale(fiveLineCart(), tenders, ++number, clock.nowMs());
                auto start = Steady::now();
                benchmark::DoNotOptimize(QCoro::waitFor(orders.createFromCart(cart, tenders, session, kShift)));
                repositoryTime += Steady::now() - start;
                // Read anew, so adding up the repository's time is not charged to the raw side.
                // Alternating after each sale spreads a slow spell of the machine over both sums.
                start = Steady::now();
                raw.commit(forRaw);
                rawTime += Steady::now() - start;
            }
            // Turns a round's sum into microseconds per sale: 60 ms over 200 sales is 300 us.
            const auto perSaleUs = [](Steady::duration total) {
                return std::chrono::duration<double, std::micro>(total).count() / kSales;
            };
            // The two lists grow together, one entry a round, so equal positions belong to the
            // same round. The per-round ratios depend on that.
            repositoryUs.push_back(perSaleUs(repositoryTime));
            rawUs.push_back(perSaleUs(rawTime));
            std::printf("round %d: createFromCart %.0f us, C API %.0f us, ratio %.3f\n", round + 1, repositoryUs.back(),
                        rawUs.back(), repositoryUs.back() / rawUs.back());
        }
        const bench::Spread repository = bench::spreadOf(repositoryUs);
        const bench::Spread bare = bench::spreadOf(rawUs);
        const bench::Spread ratio = bench::spreadOf(bench::ratiosOf(repositoryUs, rawUs));
        // From microseconds to the seconds SetIterationTime expects: 300 us becomes 0.0003.
        state.SetIterationTime(repository.median / 1e6);
        state.counters["repository_us"] = repository.median;
        state.counters["raw_us"] = bare.median;
        state.counters["ratio"] = ratio.median;
        std::printf(
            "\n%d sales on a day of %d orders, %d interleaved rounds: createFromCart %.0f us (%.0f-%.0f), "
            "C API %.0f us (%.0f-%.0f)\n",
            kSales, kDayOrders, kRounds, repository.median, repository.min, repository.max, bare.median, bare.min,
            bare.max);
        bench::printVerdict("createFromCart / C API, median of the per-round ratios", ratio, kBound);
    }
}
// UseManualTime reports the median set above instead of the loop's wall time, which would include
// copying files and building carts. One iteration is enough because the rounds inside do the
// repeating.
BENCHMARK(BM_CreateFromCart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
