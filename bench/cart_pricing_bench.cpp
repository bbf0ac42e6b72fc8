// What one cart change costs the till: the promotions engine over the whole cart, its answer stored in
// the cart, and every total the cart panel shows read back (each recomputed from the lines, since the
// cart caches nothing). A large dine-in table: 200 lines of 40 products with variants and modifiers in
// 20 categories, one line of 9,999 units, 20 promotions of all seven kinds (stackable or not, with
// windows, order-type and branch limits) and three inclusive taxes. Bound: the worst change within 2 ms
// of processor time (mean_ms and worst_ms); worst_wall_ms adds whatever else the machine made it wait.
// BM_HolderUpdateQty makes the same change as a cashier does, through the cart's holder: the line found by
// its id, the quantity checked, promotions run again, the new cart published, and the totals read back.
//
//     build/release/bench/cart_pricing_bench
#include "core/db/daos/held_carts_dao.h"
#include "core/models/cart.h"
#include "core/services/promotions_engine.h"
#include "features/cart/cart_notifier.h"
#include "support/verdict.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

using namespace velbay;

constexpr int kLines = 200;
constexpr int kProducts = 40;
constexpr int kCategories = 20;
constexpr double kBoundMs = 2.0;

QString productId(int product)
{
    return QStringLiteral("product-%1").arg(product);
}

QString categoryId(int category)
{
    return QStringLiteral("category-%1").arg(category);
}

CartState largeCart()
{
    CartState cart;
    for (int i = 0; i < kLines; ++i) {
        const int product = i % kProducts;
        CartLine line;
        line.lineId = QStringLiteral("line-%1").arg(i);
        line.productId = productId(product);
        line.categoryId = categoryId(product % kCategories);
        line.variantId = QStringLiteral("size-%1").arg(i % 3);
        line.variantNameAr = QStringLiteral("كبير");
        line.variantNameEn = QStringLiteral("Large");
        line.nameAr = QStringLiteral("صنف %1").arg(product);
        line.nameEn = QStringLiteral("Item %1").arg(product);
        line.quantity = i == 0 ? 9'999 : 1 + i % 4;
        line.modifiers = {
            {QStringLiteral("extras"), QStringLiteral("cheese"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 500},
            {QStringLiteral("extras"), QStringLiteral("olives"), QStringLiteral("زيتون"), QStringLiteral("Olives"),
             250}};
        line.addonPiastres = 750 + (i % 3) * 1000;
        line.unitPricePiastres = 2'500 + product * 175 + line.addonPiastres;
        line.itemDiscountPiastres = i % 10 == 0 ? 300 : 0;
        line.kitchenPrinterIds = {QStringLiteral("kitchen")};
        cart.lines.append(line);
    }
    cart.orderDiscountPiastres = 5'000;
    return cart.copyWith({.orderType = OrderType::dineIn,
                          .taxConfigured = true,
                          .taxEnabled = true,
                          .taxInclusive = true,
                          .taxes = QList<TenantTax>{{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14},
                                                    {QStringLiteral("Service"), QStringLiteral("خدمة"), 12},
                                                    {QStringLiteral("Municipality"), QString(), 1.5}},
                          .taxIsAr = true});
}

QList<Promotion> promotions()
{
    QList<Promotion> all;
    for (int i = 0; i < 20; ++i) {
        Promotion promotion;
        promotion.id = QStringLiteral("promo-%1").arg(i, 2, 10, QLatin1Char('0'));
        promotion.nameAr = QStringLiteral("عرض %1").arg(i);
        promotion.nameEn = QStringLiteral("Offer %1").arg(i);
        promotion.type = static_cast<PromoType>(i % 7);
        promotion.percentOff = 5 + i % 4 * 5;
        promotion.categoryId = categoryId(i % kCategories);
        promotion.productId = productId(i % kProducts);
        promotion.getProductId = productId((i + 7) % kProducts);
        promotion.productIds = {productId(i), productId(i + 1), productId(0)};
        promotion.buyQty = 2 + i % 3;
        promotion.getQty = 1;
        promotion.fixedPricePiastres = 6'000;
        promotion.fixedAmountPiastres = 2'000;
        promotion.minOrderPiastres = 10'000;
        promotion.priority = i % 5;
        promotion.stackable = i % 2 == 0;
        if (i % 6 == 1) {
            promotion.window = PromoWindow{QSet<int>{1, 2, 3, 4, 5, 6, 7}, 0, 1440};
        }
        if (i % 6 == 2) {
            promotion.orderTypes = {QStringLiteral("dine_in"), QStringLiteral("takeaway")};
        }
        if (i % 6 == 3) {
            promotion.branchIds = {QStringLiteral("branch-1"), QStringLiteral("branch-2")};
        }
        if (i % 6 == 4) {
            promotion.orderTypes = {QStringLiteral("delivery")};  // filtered out for this cart
        }
        all.append(promotion);
    }
    return all;
}

// Times each change in processor and wall time and reports the figures beside the bound.
class ChangeTimes {
public:
    template <class Change>
    void time(const Change& change)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t startCpu = std::clock();
        change();
        const double ms = 1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC;
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_totalMs += ms;
        m_worstMs = std::max(m_worstMs, ms);
        m_worstWallMs = std::max(m_worstWallMs, wallMs);
        ++m_changes;
    }

    std::int64_t count() const { return m_changes; }

    void report(benchmark::State& state, const CartState& cart) const
    {
        state.counters["lines"] = static_cast<double>(cart.lines.size());
        state.counters["applied"] = static_cast<double>(cart.appliedPromos.size());
        state.counters["mean_ms"] = m_changes > 0 ? m_totalMs / static_cast<double>(m_changes) : 0;
        state.counters["worst_ms"] = m_worstMs;
        state.counters["worst_wall_ms"] = m_worstWallMs;
        state.counters["bound_ms"] = kBoundMs;
        bench::labelVerdict(state, "worst change", m_worstMs, kBoundMs, " ms");
    }

private:
    double m_totalMs = 0;
    double m_worstMs = 0;
    double m_worstWallMs = 0;
    std::int64_t m_changes = 0;
};

void readTotals(const CartState& cart)
{
    benchmark::DoNotOptimize(cart.totalPiastres());
    benchmark::DoNotOptimize(cart.taxLines());
    benchmark::DoNotOptimize(cart.promoDiscountPiastres());
    benchmark::DoNotOptimize(cart.subtotalPiastres());
}

void BM_CartReprice(benchmark::State& state)
{
    const QList<Promotion> offers = promotions();
    const QString branch = QStringLiteral("branch-1");
    const QDateTime now = QDateTime::currentDateTime();
    CartState cart = largeCart();
    ChangeTimes times;
    for (auto _ : state) {
        times.time([&] {
            // The change itself: one more unit on one line, as a tap on a product does.
            QList<CartLine> lines = cart.lines;
            const qsizetype touched = 1 + times.count() % (kLines - 1);
            lines[touched] = lines[touched].copyWith({.quantity = lines[touched].quantity % 5 + 1});
            cart = cart.copyWith({.lines = std::move(lines)});
            const QList<AppliedPromo> applied =
                PromotionsEngine::evaluate(branch, cart, now, orderTypeWire(cart.orderType), offers);
            cart = cart.copyWith({.appliedPromos = applied});
            readTotals(cart);
        });
    }
    times.report(state, cart);
}
BENCHMARK(BM_CartReprice)->Unit(benchmark::kMicrosecond);

// The till's cart holder over the large cart, with the branch's tax settings and promotions in place and
// nothing loaded for routing (a quantity change routes nothing). The cart enters the holder as a cashier's
// would: held, then recalled.
class Till {
public:
    Till()
        : m_session(PosSession::signedOut().copyWith({.tenantId = QStringLiteral("tenant"),
                                                      .branchId = QStringLiteral("branch-1"),
                                                      .cashierId = QStringLiteral("cashier")})),
          m_tenantConfig(tenantConfig()),
          m_promotions(promotions()),
          m_db(m_folder.path()),
          m_tables(m_db, m_clock, nullptr),
          m_cart(CartSources{.session = m_session,
                             .tenantConfig = m_tenantConfig,
                             .promotions = m_promotions,
                             .channels = m_channels,
                             .kitchenStations = m_stations,
                             .printerSettings = m_printerSettings,
                             .db = m_db,
                             .tables = m_tables,
                             .store = nullptr,
                             .clock = m_clock})
    {
        HeldCartRow held;
        held.id = QStringLiteral("large");
        held.tenantId = QStringLiteral("tenant");
        held.branchId = QStringLiteral("branch-1");
        held.cartJson = QString::fromStdString(largeCart().toJson().dump());
        QCoro::waitFor(m_db.run(&HeldCartsDao::insert, held));
        QCoro::waitFor(m_cart.recallCart(QStringLiteral("large")));
        if (m_cart.value().lines.size() != kLines || !m_cart.value().taxInclusive) {
            throw std::runtime_error("the large cart did not load");
        }
    }

    CartNotifier& cart() { return m_cart; }

private:
    static TenantConfig tenantConfig()
    {
        TenantConfig config;
        config.taxConfigured = true;
        config.taxEnabled = true;
        config.taxInclusive = true;
        config.taxes = {{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14},
                        {QStringLiteral("Service"), QStringLiteral("خدمة"), 12},
                        {QStringLiteral("Municipality"), QString(), 1.5}};
        return config;
    }

    QTemporaryDir m_folder;
    SystemClock m_clock;
    StateHolder<PosSession> m_session;
    StateHolder<TenantConfig> m_tenantConfig;
    StateHolder<PromotionList> m_promotions;
    StateHolder<AsyncValue<QList<SalesChannel>>> m_channels;
    StateHolder<AsyncValue<QList<KitchenStation>>> m_stations;
    StateHolder<AsyncValue<PrinterSettings>> m_printerSettings;
    AppDatabase m_db;
    TablesRepository m_tables;
    CartNotifier m_cart;
};

void BM_HolderUpdateQty(benchmark::State& state)
{
    Till till;
    CartNotifier& cart = till.cart();
    QStringList lineIds;
    for (const CartLine& line : cart.value().lines) {
        lineIds.append(line.lineId);
    }
    ChangeTimes times;
    for (auto _ : state) {
        times.time([&] {
            const qsizetype touched = 1 + times.count() % (kLines - 1);
            cart.updateQtyByLineId(lineIds[touched], cart.value().lines[touched].quantity % 5 + 1);
            readTotals(cart.value());
        });
    }
    times.report(state, cart.value());
}
BENCHMARK(BM_HolderUpdateQty)->Unit(benchmark::kMicrosecond);

}  // namespace
