/*
 * Checks the discount arithmetic and the choice of promotions on carts built in memory.
 * discountFor() prices one promotion against one cart, while evaluate() filters a list by branch,
 * order type and time window, ranks it by priority and returns what applies. Small builders make
 * the lines and promotions, so each case states only what matters to it. Bundle pricing is also
 * compared with a slow unit-by-unit version over generated carts, and the last test covers amounts
 * too large for 64 bits.
 */
#include "core/services/promotions_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace velbay;

namespace {

const QString kBranch = QStringLiteral("b1");
const QString kTakeaway = QStringLiteral("takeaway");
// The moment given to evaluate(); the window of closedWindow must not include it.
const QDateTime kNoon(QDate(2025, 1, 10), QTime(12, 0));

// The serial number is static, so line ids stay unique across all tests in a run. Without a
// category argument categoryId is left as constructed, not set to an empty text.
CartLine line(const char* productId, std::int64_t quantity, Piastres unitPrice, const char* categoryId = nullptr,
              Piastres itemDiscount = 0)
{
    static int serial = 0;
    CartLine made;
    made.lineId = QStringLiteral("l%1").arg(++serial);
    made.productId = QString::fromLatin1(productId);
    if (categoryId != nullptr) {
        made.categoryId = QString::fromLatin1(categoryId);
    }
    made.nameAr = QStringLiteral("صنف");
    made.nameEn = QStringLiteral("Item");
    made.quantity = quantity;
    made.unitPricePiastres = unitPrice;
    made.itemDiscountPiastres = itemDiscount;
    return made;
}

CartState cartOf(QList<CartLine> lines)
{
    CartState cart;
    cart.lines = std::move(lines);
    return cart;
}

// Sets no limits and no amounts, leaving those to each test. The English name is built from the
// id, and the full comparison of an applied promotion relies on that form.
Promotion promotion(const char* id, PromoType type)
{
    Promotion made;
    made.id = QString::fromLatin1(id);
    made.nameAr = QStringLiteral("عرض");
    made.nameEn = QStringLiteral("Offer ") + made.id;
    made.type = type;
    return made;
}

Promotion orderPercent(const char* id, std::int64_t percent, std::int64_t priority, bool stackable = false)
{
    Promotion made = promotion(id, PromoType::orderPercentOff);
    made.percentOff = percent;
    made.priority = priority;
    made.stackable = stackable;
    return made;
}

// Keeps the order of the result, so comparisons check the ranking too.
QStringList appliedIds(const QList<AppliedPromo>& applied)
{
    QStringList ids;
    for (const auto& promo : applied) {
        ids.append(promo.promoId);
    }
    return ids;
}

// The bundle rule as written: one entry per unit, most expensive first, bundles from the top.
Piastres bundlesUnitByUnit(const Promotion& promo, const CartState& cart)
{
    // The check on buyQty also protects the loop below: a size of 0 would never advance it, and a
    // negative one would turn into a huge unsigned number.
    if (promo.buyQty <= 0 || promo.fixedPricePiastres < 0) {
        return 0;
    }
    std::vector<Piastres> units;
    for (const CartLine& l : cart.lines) {
        if (promo.targetsProduct(l.productId, l.categoryId)) {
            // A negative quantity counts as 0; cast directly to an unsigned size it would ask for
            // an enormous number of entries.
            units.insert(units.end(), static_cast<std::size_t>(std::max<std::int64_t>(0, l.quantity)),
                         l.unitPricePiastres);
        }
    }
    const auto size = static_cast<std::size_t>(promo.buyQty);
    if (units.size() < size) {
        return 0;
    }
    std::sort(units.begin(), units.end(), std::greater<>());
    Piastres discount = 0;
    // Stops when fewer than a full bundle remains, so leftover units earn nothing. With prices
    // 3000, 3000, 2000, 2000, 1000 in threes for 5000, one bundle gives 8000 - 5000 = 3000 and two
    // units are left.
    for (std::size_t start = 0; start + size <= units.size(); start += size) {
        Piastres sum = 0;
        for (std::size_t i = start; i < start + size; ++i) {
            sum += units[i];
        }
        // A bundle that costs no more than its fixed price adds nothing; it must not reduce what
        // dearer bundles earned.
        if (sum - promo.fixedPricePiastres >= 1) {
            discount += sum - promo.fixedPricePiastres;
        }
    }
    return discount;
}

}  // namespace

// Each promotion is priced alone through discountFor(), so priority and stacking play no part
// here.
TEST(PromotionsEngine, WorkedValues)
{
    // Takes 10 % of 1250 and of 2 x 999 = 1998, giving 125 and 199.8, which rounds to 200; with
    // the food line ignored, the total is 325.
    Promotion categoryTen = promotion("cat", PromoType::percentOffCategory);
    categoryTen.categoryId = QStringLiteral("drinks");
    categoryTen.percentOff = 10;

    Promotion twoPlusOne = promotion("b2g1", PromoType::buyXGetYFree);
    twoPlusOne.productId = QStringLiteral("A");
    twoPlusOne.buyQty = 2;
    twoPlusOne.getQty = 1;

    // Five units of A make 5 / 2 = 2 sets, so two units of B are free. They are taken from the
    // line at 1200, not the one at 1500, giving 2400.
    Promotion twoAGetB = twoPlusOne;
    twoAGetB.getProductId = QStringLiteral("B");

    // Two units of A make two sets, each halving one B: 2 x 2000 x 50 % = 2000. With a get
    // quantity of 0 below, all three are halved, giving 3000.
    Promotion halfOffB = promotion("half", PromoType::buyXPercentOffY);
    halfOffB.productId = QStringLiteral("A");
    halfOffB.getProductId = QStringLiteral("B");
    halfOffB.buyQty = 1;
    halfOffB.getQty = 1;
    halfOffB.percentOff = 50;
    Promotion halfOffAllB = halfOffB;
    halfOffAllB.getQty = 0;

    // The three dearest units cost 4500 + 4000 + 3000 = 11500, so the discount is 1500. The
    // remaining two, at 3000 and 2500, do not fill a bundle.
    Promotion threeFor100 = promotion("bundle", PromoType::buyQtyFixedPrice);
    threeFor100.productIds = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    threeFor100.buyQty = 3;
    threeFor100.fixedPricePiastres = 10000;

    Promotion productFive = promotion("prod", PromoType::percentOffProduct);
    productFive.productId = QStringLiteral("A");
    productFive.categoryId = QStringLiteral("drinks");  // plays no part for this type
    productFive.percentOff = 5;

    // A fixed amount is capped at the lines total, so 1000 off 800 gives 800. The copy's minimum
    // of 801 misses that total by one, while orderTen's minimum of exactly 800 is met.
    Promotion fixedOff = promotion("fixed", PromoType::orderFixedOff);
    fixedOff.fixedAmountPiastres = 1000;
    Promotion fixedOffWithMinimum = fixedOff;
    fixedOffWithMinimum.minOrderPiastres = 801;
    Promotion orderTen = orderPercent("order", 10, 0);
    orderTen.minOrderPiastres = 800;
    Promotion zeroPercent = categoryTen;
    zeroPercent.percentOff = 0;

    // The promotion is held by reference, so the objects above must outlive the table.
    struct Case {
        const char* what;
        const Promotion& promo;
        CartState cart;
        Piastres discount;
    };
    const Case cases[] = {
        {"10 % off a category, rounded line by line: 125 + rhe(199.8)", categoryTen,
         cartOf({line("A", 1, 1250, "drinks"), line("B", 2, 999, "drinks"), line("C", 1, 5000, "food")}), 325},
        {"the line discount lowers the amount", categoryTen, cartOf({line("A", 1, 1250, "drinks", 250)}), 100},
        {"buy 2 get 1 free of the same product: 7 ~/ 3 = 2 sets", twoPlusOne, cartOf({line("A", 7, 3000)}), 6000},
        {"buy 2 get 1 free with only 2 units", twoPlusOne, cartOf({line("A", 2, 3000)}), 0},
        {"buy 2 of A, get 1 of B free: the cheapest B", twoAGetB,
         cartOf({line("A", 5, 100), line("B", 1, 1500), line("B", 2, 1200)}), 2400},
        {"buy 2 of A, get B free, no B in the cart", twoAGetB, cartOf({line("A", 5, 100)}), 0},
        {"buy 1 of A, 50 % off 1 of B", halfOffB, cartOf({line("A", 2, 700), line("B", 3, 2000)}), 2000},
        {"the same with get quantity 0: every B", halfOffAllB, cartOf({line("A", 2, 700), line("B", 3, 2000)}), 3000},
        {"3 for 10000: one bundle of the three dearest", threeFor100,
         cartOf({line("A", 1, 3000), line("B", 1, 4500), line("C", 1, 3000), line("A", 1, 2500), line("B", 1, 4000)}),
         1500},
        {"5 % off a product, its category ignored", productFive,
         cartOf({line("A", 3, 1000, "food"), line("Z", 1, 1000, "drinks")}), 150},
        {"fixed 1000 off a lines total of 800", fixedOff, cartOf({line("A", 1, 800)}), 800},
        {"fixed off below its minimum", fixedOffWithMinimum, cartOf({line("A", 1, 800)}), 0},
        {"order percent at exactly its minimum", orderTen, cartOf({line("A", 1, 800)}), 80},
        {"a percent of 0 yields nothing", zeroPercent, cartOf({line("A", 1, 1250, "drinks")}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PromotionsEngine::discountFor(c.promo, c.cart), c.discount) << c.what;
    }
}

// Covers the choice made by evaluate(). A promotion that is not stackable shuts out only
// lower-ranked ones that are not stackable either, and one that yields nothing does not use up
// that place.
TEST(PromotionsEngine, WhichPromotionsApply)
{
    const CartState cart = cartOf({line("A", 2, 5000)});
    Promotion yieldsNothing = orderPercent("p5-nothing", 10, 5);
    // The cart totals 2 x 5000 = 10,000, far below this minimum, so the promotion ranks first in
    // its case but gives no discount.
    yieldsNothing.minOrderPiastres = 1'000'000;
    // This one and the next two have priority 9, above p1 in their case, so any of them slipping
    // past its filter would displace p1.
    Promotion deliveryOnly = orderPercent("p9-delivery", 50, 9);
    deliveryOnly.orderTypes = {QStringLiteral("delivery")};
    Promotion otherBranch = orderPercent("p9-branch", 50, 9);
    otherBranch.branchIds = {QStringLiteral("b2")};
    Promotion closedWindow = orderPercent("p9-night", 50, 9);
    closedWindow.window = PromoWindow{std::nullopt, 1320, 120};
    Promotion zeroPercent = orderPercent("p8-zero", 0, 8);

    struct Case {
        const char* what;
        QList<Promotion> promotions;
        QStringList applied;
    };
    const Case cases[] = {
        {"of two non-stackable ones only the higher priority applies",
         {orderPercent("p3", 10, 3), orderPercent("p5", 10, 5)},
         {"p5"}},
        {"a higher one that yields nothing leaves room for the next",
         {orderPercent("p3", 10, 3), yieldsNothing},
         {"p3"}},
        {"a stackable one after the non-stackable still applies",
         {orderPercent("p1-stack", 5, 1, true), orderPercent("p9", 10, 9)},
         {"p9", "p1-stack"}},
        {"every stackable one applies, whatever its rank",
         {orderPercent("s1", 5, 1, true), orderPercent("s2", 5, 7, true), orderPercent("n4", 10, 4)},
         {"s2", "n4", "s1"}},
        {"equal priorities keep the feed's order",
         {orderPercent("first", 10, 2), orderPercent("second", 10, 2)},
         {"first"}},
        {"a promotion that yields 0 is not listed", {zeroPercent, orderPercent("p1", 10, 1, true)}, {"p1"}},
        {"order type, branch and window limits filter before the ranking",
         {deliveryOnly, otherBranch, closedWindow, orderPercent("p1", 10, 1)},
         {"p1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appliedIds(PromotionsEngine::evaluate(kBranch, cart, kNoon, kTakeaway, c.promotions)), c.applied)
            << c.what;
    }
    const auto applied = PromotionsEngine::evaluate(kBranch, cart, kNoon, kTakeaway, {orderPercent("p", 10, 0)});
    ASSERT_EQ(applied.size(), 1);
    // Compares the whole record, both names and the type included; the amount is 10 % of 10,000.
    EXPECT_EQ(applied[0], (AppliedPromo{QStringLiteral("p"), QStringLiteral("عرض"), QStringLiteral("Offer p"),
                                        PromoType::orderPercentOff, 1000}));

    // An empty cart gets nothing, even a fixed amount off with no minimum.
    Promotion fixedOff = promotion("fixed", PromoType::orderFixedOff);
    fixedOff.fixedAmountPiastres = 1000;
    EXPECT_TRUE(PromotionsEngine::evaluate(kBranch, CartState::empty, kNoon, kTakeaway, {fixedOff}).isEmpty());

    // Each promotion sees the whole cart: the second is not computed on what the first left.
    EXPECT_EQ(PromotionsEngine::evaluate(kBranch, cart, kNoon, kTakeaway,
                                         {orderPercent("a", 10, 1, true), orderPercent("b", 10, 0, true)})[1]
                  .discountPiastres,
              1000);
}

// The engine's result must equal bundlesUnitByUnit() for every generated cart, including empty
// ones and sizes or prices for which no bundle is possible.
TEST(PromotionsEngine, BundlesByCountEqualTheUnitByUnitRule)
{
    Promotion bundle = promotion("bundle", PromoType::buyQtyFixedPrice);
    bundle.categoryId = QStringLiteral("pizza");
    bundle.productId = QStringLiteral("X");
    // The fixed seed repeats the same rounds on each run of one build. Another compiler or
    // standard library may draw different carts, because the standard fixes neither the
    // distributions' algorithm nor the order of evaluating arguments.
    std::mt19937 random(1807);
    const char* products[] = {"X", "Y", "Z"};
    const char* categories[] = {"pizza", "pizza", "salad"};
    for (int round = 0; round < 400; ++round) {
        QList<CartLine> lines;
        const int count = std::uniform_int_distribution<int>(0, 8)(random);
        for (int i = 0; i < count; ++i) {
            const int which = std::uniform_int_distribution<int>(0, 2)(random);
            // Prices are multiples of 250 from 0 to 5000, so equal prices on separate lines and
            // free items come up often.
            lines.append(line(products[which], std::uniform_int_distribution<int>(1, 7)(random),
                              std::uniform_int_distribution<int>(0, 20)(random) * 250, categories[which]));
        }
        // The range includes -1 and 0, and the fixed price below can be -250, so the cases that
        // must give nothing are drawn as well.
        bundle.buyQty = std::uniform_int_distribution<int>(-1, 6)(random);
        bundle.fixedPricePiastres = std::uniform_int_distribution<int>(-1, 40)(random) * 250;
        const CartState cart = cartOf(lines);
        ASSERT_EQ(PromotionsEngine::buyQtyFixedPrice(bundle, cart), bundlesUnitByUnit(bundle, cart))
            << "round " << round << ", bundles of " << bundle.buyQty << " for " << bundle.fixedPricePiastres;
    }
    // A line of 9,999 units among dearer and cheaper ones.
    bundle.buyQty = 4;
    bundle.fixedPricePiastres = 9000;
    // Makes 10,004 units, or 2501 bundles. The first mixes 3100 and 2600 and saves 2900, the next
    // 2499 save 1400 each, and the last mixes 2600 and 2000 and saves 200: 3,501,700 in all. Both
    // boundaries between prices fall inside a bundle.
    const CartState large =
        cartOf({line("X", 3, 3100, "pizza"), line("Y", 9999, 2600, "pizza"), line("X", 2, 2000, "pizza")});
    EXPECT_EQ(PromotionsEngine::buyQtyFixedPrice(bundle, large), bundlesUnitByUnit(bundle, large));
    // Five targeted units in bundles of three: only the three dearest are priced.
    bundle.buyQty = 3;
    bundle.fixedPricePiastres = 5000;
    // The dearest three cost 3000 + 3000 + 2000 = 8000, saving 3000. Starting from the cheapest
    // would give 1000 + 2000 + 2000 = 5000 and no discount, so the order is really tested.
    EXPECT_EQ(
        PromotionsEngine::buyQtyFixedPrice(
            bundle, cartOf({line("X", 1, 1000, "pizza"), line("Y", 2, 2000, "pizza"), line("X", 2, 3000, "pizza")})),
        3000);
}

// An amount that does not fit must count as no discount, since a wrapped number could come out
// negative or absurdly large.
TEST(PromotionsEngine, AmountsBeyond64BitsGiveNothingInsteadOfWrapping)
{
    // The total would be 12 x 10^18, above the signed 64-bit maximum of about 9.22 x 10^18,
    // although the unit price itself fits.
    const CartState cart = cartOf({line("A", 3, 4'000'000'000'000'000'000, "c")});
    Promotion percent = orderPercent("p", 50, 0);
    Promotion hugeGet = promotion("g", PromoType::buyXGetYFree);
    hugeGet.productId = QStringLiteral("A");
    hugeGet.buyQty = 1;
    // One bought unit plus this many free ones already exceeds the range, so even the size of a
    // set cannot be represented.
    hugeGet.getQty = std::numeric_limits<std::int64_t>::max();
    Promotion hugePercent = orderPercent("h", std::numeric_limits<std::int64_t>::max(), 0);
    const CartState small = cartOf({line("A", 2, 100, "c")});
    EXPECT_EQ(PromotionsEngine::discountFor(percent, cart), 0);  // the lines total itself overflows
    EXPECT_EQ(PromotionsEngine::discountFor(hugePercent, small), 0);
    EXPECT_EQ(PromotionsEngine::discountFor(hugeGet, small), 0);
    // Since both come to 0, evaluate() must leave them out instead of listing them with an empty
    // discount.
    EXPECT_TRUE(PromotionsEngine::evaluate(kBranch, small, kNoon, kTakeaway, {hugePercent, hugeGet}).isEmpty());
}
