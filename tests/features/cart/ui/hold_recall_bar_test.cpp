// The recall list's summary of a parked cart, without a window.
#include "features/cart/ui/hold_recall_bar.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Builds a cart of two lines, stores it as the JSON text of a held row, and checks the unit count
// and total read back from that text under two tax setups. Unreadable text has to give zeros, not
// an error.
TEST(HeldCartSummaries, CountTheUnitsAndTotalUnderTheTenantsTaxes)
{
    CartState cart;
    CartLine tea;
    tea.lineId = QStringLiteral("a");
    tea.quantity = 1;
    tea.unitPricePiastres = 1000;
    CartLine cake = tea;
    cake.lineId = QStringLiteral("b");
    cake.quantity = 3;
    cart.lines = {tea, cake};
    HeldCartRow row;
    row.cartJson = QString::fromStdString(cart.toJson().dump());
    TenantConfig exclusive;
    exclusive.taxConfigured = true;
    exclusive.taxEnabled = true;
    exclusive.taxes = {{QStringLiteral("VAT"), QStringLiteral("ضريبة"), 14}};
    TenantConfig inclusive = exclusive;
    inclusive.taxInclusive = true;

    // Units are summed, not lines: 1 + 3 = 4. The prices add up to 1000 + 3 × 1000 = 4000, and 14%
    // on top is 560, hence 4560 below.
    EXPECT_EQ(HeldCartSummary::of(row, exclusive).items, 4);
    EXPECT_EQ(HeldCartSummary::of(row, exclusive).total, 4560);  // the tax comes on top
    EXPECT_EQ(HeldCartSummary::of(row, inclusive).total, 4000);  // the tax is inside the prices
    // Empty text, an array instead of an object, a number where the lines belong, and text that
    // does not parse.
    for (const char* damaged : {"", "[]", "{\"lines\": 3}", "{not json"}) {
        HeldCartRow broken;
        broken.cartJson = QString::fromLatin1(damaged);
        EXPECT_EQ(HeldCartSummary::of(broken, exclusive).items, 0) << damaged;
        EXPECT_EQ(HeldCartSummary::of(broken, exclusive).total, 0) << damaged;
    }
}

}  // namespace
}  // namespace velbay
