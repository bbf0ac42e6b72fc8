// What the cart panel's fields read from typed text: fees, prices, discounts and counts.
#include "features/cart/cart_entry.h"

#include "features/cart/cart_notifier.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(CartEntry, TypedNumbersRoundHalfAwayAndRefuseWhatIsNoAmount)
{
    // The same text is read twice. A negative or unreadable text is a fee of 0 but no price at
    // all, while an amount above the limit is refused by both. 15.5 becomes 1,550 piastres, with
    // the blanks around it ignored.
    const struct {
        const char* text;
        std::optional<Piastres> fee;
        std::optional<Piastres> price;
    } cases[] = {
        {" 15.5 ", 1550, 1550},
        {"12,50", 125000, std::nullopt},  // commas are dropped from a fee, never read as a decimal point
        {"12.50", 1250, 1250},
        {"0.005", 1, 1},  // half a piastre goes up
        {"0", 0, 0},
        {"-3", 0, std::nullopt},
        {"-0.001", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"inf", 0, std::nullopt},
        {"nan", 0, std::nullopt},
        {"100000000", 10'000'000'000, 10'000'000'000},
        {"100000000.01", std::nullopt, std::nullopt},  // beyond 100,000,000.00 EGP: no entry at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typedDeliveryFee(QString::fromLatin1(c.text)), c.fee);
        EXPECT_EQ(typedPrice(QString::fromLatin1(c.text)), c.price);
    }

    // A percentage is taken of linesTotal, and either kind stops at linesTotal: 150 % of 999 gives
    // 999, and a typed 50 is 5,000 piastres but gives 3,000. 33.335 % of 100 rounds to 33. With no
    // lines to discount there is no entry, whereas a typed 0 is a valid discount of 0.
    const struct {
        const char* text;
        bool percent;
        Piastres linesTotal;
        std::optional<Piastres> amount;
    } discounts[] = {
        {"10", true, 10000, 1000},         {"3.50", false, 3000, 350},
        {"33.335", true, 100, 33},         {"150", true, 999, 999},
        {"50", false, 3000, 3000},         {"-5", true, 1000, std::nullopt},
        {"-5", false, 1000, std::nullopt}, {"nan", false, 1000, std::nullopt},
        {"10", false, 0, std::nullopt},    {"0", false, 1000, 0},
    };
    for (const auto& d : discounts) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(typedOrderDiscount(QString::fromLatin1(d.text), d.percent, d.linesTotal), d.amount);
    }

    // The limit itself is accepted and the next number refused; an empty text is no count, not 0.
    EXPECT_EQ(typedCount(QStringLiteral("9999"), CartNotifier::kMaxQuantity), 9999);
    EXPECT_EQ(typedCount(QStringLiteral("10000"), CartNotifier::kMaxQuantity), std::nullopt);
    EXPECT_EQ(typedCount(QStringLiteral(""), 100), std::nullopt);
    EXPECT_EQ(typedCount(QStringLiteral("101"), 100), std::nullopt);
    // The gross amount is 3 × 1,990 = 5,970, and the discount is rounded once for the whole line,
    // not per unit.
    EXPECT_EQ(itemDiscountAmount(1990, 3, 25), 1493);  // 1492.5
    EXPECT_EQ(discountPercentOf(350, 3000), 12);       // 11.67
    EXPECT_EQ(discountPercentOf(49, 999), 5);          // 4.9
    EXPECT_EQ(discountPercentOf(1050, 10000), 11);     // 10.5 goes up
}

}  // namespace
}  // namespace velbay
