/*
 * Checks the cart's arithmetic and its JSON form on 10,000 generated carts. RandomCarts builds
 * lines, discounts, promotions, tip and fee and then lays tax settings over them; the test
 * compares the totals with each other and again after a round trip through JSON. The draws share
 * one seeded generator, so their order decides what each cart holds.
 */
#include "core/models/cart.h"

#include <gtest/gtest.h>

#include <random>

using namespace velbay;

namespace {

// Amounts stay far from the end of the 64-bit range: price times quantity over the lines comes to
// at most 8 × 30 × 200,000 = 48,000,000.
class RandomCarts {
public:
    explicit RandomCarts(std::uint64_t seed) : m_random(seed) {}

    CartState next()
    {
        CartState cart;
        const int lineCount = between(0, 8);
        for (int i = 0; i < lineCount; ++i) {
            CartLine line;
            line.lineId = QStringLiteral("line-%1").arg(i);
            line.productId = QStringLiteral("p%1").arg(between(1, 5));
            line.nameAr = QStringLiteral("صنف");
            line.nameEn = QStringLiteral("Item %1").arg(i);
            line.quantity = between(1, 30);
            line.unitPricePiastres = between(Piastres{0}, Piastres{200'000});
            // At most price times quantity, so the discount alone cannot take a line below zero.
            line.itemDiscountPiastres = chance(3) ? between(Piastres{0}, line.unitPricePiastres * line.quantity) : 0;
            // The cast picks the int overload; an int next to a 64-bit quantity would make the
            // call ambiguous.
            line.sentQty = between(0, static_cast<int>(line.quantity));
            if (chance(4)) {
                line.modifiers = {
                    {QStringLiteral("g"), QStringLiteral("o"), QStringLiteral("ا"), QStringLiteral("x"), 250}};
            }
            cart.lines.append(line);
        }
        // Can exceed the lines, which may even be none, and so exercises the floors at zero in the
        // test.
        cart.orderDiscountPiastres = chance(3) ? between(Piastres{0}, Piastres{500'000}) : 0;
        const int promoCount = between(0, 4);
        for (int i = 0; i < promoCount; ++i) {
            cart.appliedPromos.append({QStringLiteral("promo-%1").arg(i), QStringLiteral("ع"), QStringLiteral("Deal"),
                                       static_cast<PromoType>(between(0, 6)), between(Piastres{1}, Piastres{300'000})});
        }
        cart.tipPiastres = chance(4) ? between(0, 20'000) : 0;
        cart.deliveryFeePiastres = chance(4) ? between(0, 5'000) : 0;
        cart.orderType = static_cast<OrderType>(between(0, 2));
        return applyTaxes(cart);
    }

    // The tax settings a tenant could have; the same ones are applied again after a stored cart is read.
    CartState applyTaxes(const CartState& cart)
    {
        // 0 leaves the taxes unconfigured, 1 sets vatIncluded, 2 configures taxes inside the
        // prices, 3 on top of them, and 4 configures them but switches them off.
        const int regime = between(0, 4);
        QList<TenantTax> taxes;
        // Adds none to three taxes with rates from 0 to 20 in steps of 0.5.
        for (int i = between(0, 3); i > 0; --i) {
            taxes.append({QStringLiteral("T%1").arg(i), QString(), between(0, 40) * 0.5});
        }
        return cart.copyWith({.vatIncluded = regime == 1,
                              .taxConfigured = regime >= 2,
                              .taxEnabled = regime != 4,
                              .taxInclusive = regime == 2,
                              .taxes = taxes,
                              .taxIsAr = chance(2)});
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
    }
    // True once in oneIn draws on average: chance(4) draws 1 to 4 and looks for the 1.
    bool chance(int oneIn) { return between(1, oneIn) == 1; }

    // Each draw moves this state on, so an added or removed draw changes the carts that follow.
    std::mt19937_64 m_random;
};

}  // namespace

TEST(CartInvariants, HoldForRandomCartsAndSurviveTheStoredForm)
{
    // The fixed seed makes a failing round repeatable with the same standard library; another
    // library's distributions may draw other values.
    RandomCarts carts(0x5eed'c0de);
    for (int round = 0; round < 10'000; ++round) {
        const CartState cart = carts.next();
        const Piastres lines = cart.linesTotalPiastres();
        const TaxOutcome outcome = cart.taxOutcome();
        Piastres taxLines = 0;
        for (const auto& line : outcome.lines) {
            taxLines += line.amountPiastres;
        }
        ASSERT_GE(cart.basePiastres(), 0) << round;
        ASSERT_GE(cart.promoDiscountPiastres(), 0) << round;
        // Promotions may use up what the order discount leaves and no more: with lines of 1000 and
        // an order discount of 400, at most 600.
        ASSERT_LE(cart.promoDiscountPiastres(), std::max<Piastres>(0, lines - cart.orderDiscountPiastres)) << round;
        ASSERT_EQ(cart.basePiastres(), std::max<Piastres>(0, lines - cart.discountPiastres())) << round;
        ASSERT_EQ(taxLines, cart.taxPiastres()) << round;
        ASSERT_EQ(cart.totalPiastres(), outcome.totalPiastres + cart.tipPiastres + cart.deliveryFeePiastres) << round;

        const std::string stored = cart.toJson().dump();
        // The stored form does not carry the tax configuration, so it is put back from the
        // original before the outcomes are compared.
        const CartState read = CartState::fromJson(nlohmann::json::parse(stored))
                                   .copyWith({.vatIncluded = cart.vatIncluded,
                                              .taxConfigured = cart.taxConfigured,
                                              .taxEnabled = cart.taxEnabled,
                                              .taxInclusive = cart.taxInclusive,
                                              .taxes = cart.taxes,
                                              .taxIsAr = cart.taxIsAr});
        // Compares text with text, so a stored member lost in reading shows even where the totals
        // agree.
        ASSERT_EQ(read.toJson().dump(), stored) << round;
        ASSERT_EQ(read.taxOutcome(), outcome) << round;
        ASSERT_EQ(read.totalPiastres(), cart.totalPiastres()) << round;
        ASSERT_EQ(read.discountPiastres(), cart.discountPiastres()) << round;
    }
}
