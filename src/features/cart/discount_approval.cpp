/*
 * Decides which permission a cart change still needs and whether it must be logged, then builds
 * the log entry. The rule keeps no state: the caller asks again once the percent or an approval is
 * known, passing both in.
 */
#include "features/cart/discount_approval.h"

namespace velbay {
namespace {

const QString kItemDiscount = QStringLiteral("pos.order.discount.item");
const QString kUnlimitedDiscount = QStringLiteral("pos.order.discount.unlimited");
const QString kPriceOverride = QStringLiteral("pos.price.override");

}  // namespace

ApprovalRule cartApproval(CartChange change, const BranchUser& actor, std::optional<std::int64_t> percent,
                          bool approved)
{
    // False while the percent is unknown, so the limit cannot trigger at the first step. With a
    // limit of 10, 10 passes and 11 is over.
    const bool overLimit = percent && *percent > actor.discountLimitPercent;
    switch (change) {
    case CartChange::customPrice:
        return {.permission = approved ? std::nullopt : std::optional(kPriceOverride), .audited = true};
    case CartChange::orderDiscount:
        if (overLimit && !approved) {
            return {.permission = kUnlimitedDiscount, .audited = true};
        }
        return {.permission = std::nullopt, .audited = approved};
    case CartChange::itemDiscount:
        if (!percent) {
            const bool mayDiscount = actor.hasPermission(kItemDiscount);
            return {.permission = mayDiscount ? std::nullopt : std::optional(kItemDiscount), .audited = !mayDiscount};
        }
        // With a limit of 10, 15 percent unapproved asks for the unlimited permission; asked again
        // as approved, it falls through to no permission, audited.
        if (overLimit && !approved) {
            return {.permission = kUnlimitedDiscount, .audited = true};
        }
        return {.permission = std::nullopt, .audited = approved};
    }
    return {};
}

AuditEntry approvedChangeEntry(const PosSession& session, const QString& action, const QString& targetType,
                               const std::optional<QString>& targetId, const ManagerOverrideResult& approval,
                               const nlohmann::ordered_json& details)
{
    nlohmann::ordered_json payload;
    // toStdString yields UTF-8, the encoding the JSON library expects.
    payload["reason"] = approval.reason.toStdString();
    for (const auto& [key, value] : details.items()) {
        payload[key] = value;
    }
    // The cashier is the actor; the approving manager is kept separately as the override.
    return AuditEntry{.action = action,
                      .actorUserId = session.cashierId,
                      .branchId = session.branchId,
                      .overrideByUserId = approval.approval.userId,
                      .payload = std::move(payload),
                      .targetType = targetType,
                      .tenantId = session.tenantId,
                      .targetId = targetId};
}

}  // namespace velbay
