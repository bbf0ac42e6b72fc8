// The selling screen header's rules: which entries the action bar holds for a shift and the actor's
// rights, and what a typed tip records.
#include "features/pos/selling_actions.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using A = SellingAction;

// The list is compared whole, so the order of the entries is checked along with their presence.
// Designated initialisers name just the rights a row grants, and the others keep their defaults.
TEST(SellingActions, EntriesFollowTheShiftAndTheRights)
{
    struct Case {
        const char* name;
        SellingActionRights rights;
        QList<SellingAction> expected;
    };
    // Without a shift only the on-account right yields an entry. With one, tables, cash and
    // closing are always there, and the optional entries slot in between with closing kept last.
    const std::vector<Case> cases = {
        {"no shift, no on-account right: no bar", {}, {}},
        {"no shift, but the on-account right", {.onAccount = true}, {A::houseAccounts}},
        {"no shift: history and tip rights add nothing", {.viewHistory = true, .addTip = true}, {}},
        {"a shift with the plain cashier's rights", {.hasShift = true}, {A::tables, A::cash, A::closeShift}},
        {"a history right adds recent orders",
         {.hasShift = true, .viewHistory = true},
         {A::tables, A::cash, A::recentOrders, A::closeShift}},
        {"the tip right adds the tip", {.hasShift = true, .addTip = true}, {A::tables, A::cash, A::tip, A::closeShift}},
        {"every right, in bar order",
         {.hasShift = true, .onAccount = true, .viewHistory = true, .addTip = true},
         {A::tables, A::cash, A::recentOrders, A::houseAccounts, A::tip, A::closeShift}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sellingActions(c.rights), c.expected) << c.name;
    }
}

TEST(TypedTip, PoundsToPiastresOrNothing)
{
    struct Case {
        const char* text;
        std::optional<Piastres> expected;
    };
    // The upper limit is inclusive: 100000000 pounds gives 10,000,000,000 piastres, which is more
    // than a 32-bit integer holds, and one piastre more is refused. The words for infinity and NaN
    // are listed because number parsers commonly accept them. A comma is not taken as a decimal
    // point.
    const std::vector<Case> cases = {
        {"10", 1000},
        {"2.5", 250},
        {" 7.25 ", 725},
        {"0.005", 1},  // half a piastre rounds away from zero
        {"100000000", 10'000'000'000},
        {"100000000.01", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e300", std::nullopt},
        {"2,5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedTip(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace velbay
