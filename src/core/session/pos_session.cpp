/*
 * Makes a changed copy of a session, leaving the original as it was.
 */
#include "core/session/pos_session.h"

namespace velbay {

// Only an unset optional keeps the old value: a branchId set to an empty string clears the branch.
PosSession PosSession::copyWith(const Changes& changes) const
{
    PosSession next = *this;
    next.tenantId = changes.tenantId.value_or(tenantId);
    next.branchId = changes.branchId.value_or(branchId);
    next.branchName = changes.branchName.value_or(branchName);
    next.cashierId = changes.cashierId.value_or(cashierId);
    next.cashierName = changes.cashierName.value_or(cashierName);
    next.branchIds = changes.branchIds.value_or(branchIds);
    next.roleId = changes.roleId.value_or(roleId);
    next.permissions = changes.permissions.value_or(permissions);
    return next;
}

}  // namespace velbay
