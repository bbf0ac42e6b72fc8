// Who must approve a discount or a custom price, and which changes are recorded.
#include "features/cart/discount_approval.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Runs one table of cases through cartApproval and compares the whole returned rule: the
// permission key still to be asked for, or nullopt when none is, and whether the change is
// recorded. The two are independent, since an approved change asks for nothing more yet is still
// recorded.
TEST(CartApproval, AskedAndRecordedAsTheRolesAllow)
{
    BranchUser limited;
    limited.discountLimitPercent = 10;
    // Copying keeps the 10 percent limit, so this user differs from the first only by the item
    // key; 20 percent still calls for the unlimited key.
    BranchUser itemKey = limited;
    itemKey.permissions = {QStringLiteral("pos.order.discount.item")};
    const QString unlimited = QStringLiteral("pos.order.discount.unlimited");
    const struct {
        const char* name;
        CartChange change;
        // Held by reference, so both users must be declared before the table and outlive it.
        const BranchUser& actor;
        // With nullopt no percentage is compared with the limit, and the item key alone decides.
        std::optional<std::int64_t> percent;
        bool approved;
        ApprovalRule rule;
    } cases[] = {
        {"order at the limit", CartChange::orderDiscount, limited, 10, false, {std::nullopt, false}},
        {"order above the limit", CartChange::orderDiscount, limited, 11, false, {unlimited, true}},
        {"item without the key: asked first",
         CartChange::itemDiscount,
         limited,
         std::nullopt,
         false,
         {QStringLiteral("pos.order.discount.item"), true}},
        {"item: the first approval covers the limit",
         CartChange::itemDiscount,
         limited,
         90,
         true,
         {std::nullopt, true}},
        {"item key, within the limit", CartChange::itemDiscount, itemKey, std::nullopt, false, {std::nullopt, false}},
        {"item key, within the limit: nothing recorded",
         CartChange::itemDiscount,
         itemKey,
         10,
         false,
         {std::nullopt, false}},
        {"item key, above the limit", CartChange::itemDiscount, itemKey, 20, false, {unlimited, true}},
        {"custom price, whoever asks",
         CartChange::customPrice,
         itemKey,
         std::nullopt,
         false,
         {QStringLiteral("pos.price.override"), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cartApproval(c.change, c.actor, c.percent, c.approved), c.rule);
    }
}

}  // namespace
}  // namespace velbay
