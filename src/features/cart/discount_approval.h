#pragma once

// Who may lower or change what a cart costs, as one rule the cart panel asks at each step:
//   - an order discount above the actor's discount limit (equal is allowed) needs a manager holding
//     "pos.order.discount.unlimited", and that approval is recorded;
//   - an item discount needs "pos.order.discount.item": an actor without it is approved before the
//     percent is even asked, and that approval also covers the limit; an actor with it needs the
//     "unlimited" approval only above the limit; an item discount applied under any approval is recorded;
//   - a custom price always needs a manager holding "pos.price.override", and is always recorded.
//     const ApprovalRule first = cartApproval(CartChange::itemDiscount, actor, std::nullopt, false);
//     ... ask for first.permission when there is one, then the percent ...
//     const ApprovalRule second = cartApproval(CartChange::itemDiscount, actor, percent, approved);
#include "core/session/branch_user.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session.h"
#include "core/sync/audit_log_writer.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

enum class CartChange { orderDiscount, itemDiscount, customPrice };

struct ApprovalRule {
    std::optional<QString> permission;  // what the approving manager must hold; none: no approval at this step
    bool audited = false;               // whether the change, once made, is written to the audit log

    friend bool operator==(const ApprovalRule&, const ApprovalRule&) = default;
};

// The step of `change` for `actor`: `percent` is the discount's whole percent (none before it is known,
// the item discount's first step), `approved` whether a manager already approved this change.
ApprovalRule cartApproval(CartChange change, const BranchUser& actor, std::optional<std::int64_t> percent,
                          bool approved);

// The audit record of a change a manager approved, by the signed-in cashier of `session`: its payload
// is the approval's reason followed by `details`, in their order.
AuditEntry approvedChangeEntry(const PosSession& session, const QString& action, const QString& targetType,
                               const std::optional<QString>& targetId, const ManagerOverrideResult& approval,
                               const nlohmann::ordered_json& details);

}  // namespace velbay
