/*
 * Fills the container's session notifier in order, tenant, cashier, then branch, so that code
 * reading the session finds a cashier at work.
 */
#include "support/branch_session.h"

#include "core/session/pos_session_notifier.h"

namespace velbay::test {

void signInAtBranch(Container& container, const QString& tenantId, const QString& branchId,
                    const QStringList& permissions, const QString& branchName)
{
    PosSessionNotifier& session = container.read(posSessionProvider);
    session.setTenant(tenantId);
    // The tenant goes in twice, on the session and on the cashier, both from one argument so that
    // they cannot disagree.
    session.setCashier({.branchIds = {},
                        .cashierId = QStringLiteral("u_cashier"),
                        .cashierName = QStringLiteral("Cashier"),
                        .permissions = permissions,
                        .roleId = QStringLiteral("cashier"),
                        .tenantId = tenantId});
    session.selectBranch(branchId, branchName.isEmpty() ? branchId : branchName);
}

}  // namespace velbay::test
