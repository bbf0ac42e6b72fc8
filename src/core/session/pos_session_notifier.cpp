/*
 * Each change builds a complete new session from the current one and hands it to setValue once, so
 * followers do not see a half-changed record.
 */
#include "core/session/pos_session_notifier.h"

namespace velbay {

void PosSessionNotifier::setTenant(const QString& tenantId)
{
    setValue(value().copyWith({.tenantId = tenantId.trimmed()}));
}

void PosSessionNotifier::setCashier(const Cashier& cashier)
{
    // Designated initialisers must follow the field order of Changes, not that of Cashier.
    setValue(value().copyWith({.tenantId = cashier.tenantId,
                               .cashierId = cashier.cashierId,
                               .cashierName = cashier.cashierName,
                               .branchIds = cashier.branchIds,
                               .roleId = cashier.roleId,
                               .permissions = cashier.permissions}));
}

void PosSessionNotifier::selectBranch(const QString& branchId, const QString& branchName)
{
    setValue(value().copyWith({.branchId = branchId, .branchName = branchName}));
}

void PosSessionNotifier::signOut()
{
    PosSession next = PosSession::signedOut();
    // Copied before setValue, while value() still holds the old session.
    next.tenantId = value().tenantId;
    setValue(std::move(next));
}

}  // namespace velbay
