// Paying a cart is the write the cashier waits for: createFromCart takes the daily number, builds and
// encodes the order document and two payment documents, and stores the order, its five lines and three
// queue rows in one transaction. Each iteration pays one cart through the repository and inserts the same
// rows (built beforehand) straight through the sqlite3 C API on an equal file, reading the daily number
// with the same query first; the counters show both and their ratio. Target: the repository within 1.1x
// of the raw bound.
#include "core/db/app_database.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/sync/sync_operation.h"
#include "core/utils/datetime.h"
#include "core/utils/ids.h"
#include "support/raw_sqlite.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace velbay;
using Steady = std::chrono::steady_clock;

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

QList<PaymentInput> twoTenders(const CartState& cart)
{
    return {{QStringLiteral("cash"), cart.totalPiastres() - 5'000, 0, std::nullopt, true},
            {QStringLiteral("visa"), 5'000, 0, std::nullopt, false}};
}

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
    const auto optional = [](const std::optional<QString>& text) { return text ? SqlValue(*text) : SqlValue(nullptr); };
    bench::RawSaleRows sale;
    sale.numberQuery = {session.branchId, startOfLocalDayMs(now)};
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
        sale.items.push_back({line.lineId, id, line.productId, line.quantity, line.unitPricePiastres,
                              line.itemDiscountPiastres, optional(line.notes),
                              line.kitchenPrinterIds.isEmpty() ? QStringLiteral("ready") : QStringLiteral("pending"),
                              now,
                              line.kitchenPrinterIds.isEmpty() ? QStringLiteral("[]") : QStringLiteral(R"(["grill"])"),
                              optional(line.configurationSummary(true)), optional(line.configurationSummary(false))});
    }
    nlohmann::ordered_json commit;
    commit["tenantId"] = session.tenantId.toStdString();
    commit["order"] = orderDoc(cart, number, now, id, cart.totalPiastres(), summariseMethod(tenders), tenders, session,
                               kShift, QStringLiteral("paid"));
    sale.queue.push_back(queueValues(QStringLiteral("order.commit"), commit, now));
    for (const PaymentInput& tender : tenders) {
        nlohmann::ordered_json capture;
        capture["tenantId"] = session.tenantId.toStdString();
        capture["payment"] =
            paymentDoc(newId(), id, session.branchId, kShift, session.cashierId, tender, now, session.tenantId);
        sale.queue.push_back(queueValues(QStringLiteral("payment.capture"), capture, now));
    }
    return sale;
}

bench::RawSaleWriter rawWriter(const QString& path)
{
    return {
        path,
        R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "cashier_id", "shift_id", "sync_status", )"
        R"("created_at_utc_ms", "updated_at_utc_ms", "total_piastres", "order_discount_piastres", "customer_id", )"
        R"("order_type", "table_id", "payment_method", "payments_json", "customer_name", "customer_phone", )"
        R"("customer_address", "channel_ref", "channel_name", "delivery_fee_piastres", "local_order_number") )"
        R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "qty", "unit_price_piastres", "discount_piastres", )"
        R"("notes", "item_status", "marked_at_utc_ms", "kitchen_printer_ids_json", "modifier_summary_ar", )"
        R"("modifier_summary_en") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        // The query of OrdersDao::maxOrderNumberSince.
        R"(SELECT max(coalesce("server_order_number", "local_order_number", 0)) FROM "orders" )"
        R"(WHERE "branch_id" = ? AND "created_at_utc_ms" >= ?)"};
}

void BM_CreateFromCart(benchmark::State& state)
{
    QTemporaryDir repositoryFolder;
    QTemporaryDir rawFolder;
    AppDatabase db(repositoryFolder.path());
    {
        AppDatabase schema(rawFolder.path());  // the equal file: same schema, version and indexes
        QCoro::waitFor(schema.run([](Sql&) {}));
    }
    bench::RawSaleWriter raw = rawWriter(QDir(rawFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
    SystemClock clock;
    OrdersRepository orders(db, clock);
    const PosSession session = cashier();
    // Opens and creates the file outside the timing.
    QCoro::waitFor(orders.createFromCart(fiveLineCart(), {}, session, kShift));

    Steady::duration repositoryTime{};
    Steady::duration rawTime{};
    std::int64_t number = 0;
    for (auto _ : state) {
        // Alternate the two so that both meet the same disk and cache conditions.
        const CartState cart = fiveLineCart();
        const QList<PaymentInput> tenders = twoTenders(cart);
        const bench::RawSaleRows forRaw = rawSale(fiveLineCart(), tenders, ++number, clock.nowMs());
        auto start = Steady::now();
        benchmark::DoNotOptimize(QCoro::waitFor(orders.createFromCart(cart, tenders, session, kShift)));
        repositoryTime += Steady::now() - start;
        start = Steady::now();
        raw.commit(forRaw);
        rawTime += Steady::now() - start;
    }
    const auto perSaleUs = [&](Steady::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["repository_us"] = perSaleUs(repositoryTime);
    state.counters["raw_us"] = perSaleUs(rawTime);
    state.counters["ratio"] = perSaleUs(repositoryTime) / perSaleUs(rawTime);
    state.counters["target_ratio"] = 1.1;
}
BENCHMARK(BM_CreateFromCart)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
