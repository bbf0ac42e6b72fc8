/*
 * Writes a manager-approved availability change for one product at the session's branch, then logs
 * it. Both writes are awaited in turn inside one try block, so an exception from either ends as
 * failed, and changed is returned only after both.
 */
#include "features/pos/menu_availability.h"

namespace velbay {

QCoro::Task<MenuAvailabilityOutcome> MenuAvailabilityService::setAvailable(QString productId, bool available,
                                                                           ManagerOverrideResult approval)
{
    // A copy, so the override and its audit record name the same branch and tenant even if the
    // session changes during an await.
    const PosSession session = m_session.value();
    if (session.branchId.isEmpty()) {
        co_return MenuAvailabilityOutcome{.kind = MenuAvailabilityOutcome::Kind::noBranch};
    }
    try {
        auto overriding = m_availability.setAvailable(available, session.branchId, approval.approval.userId, productId,
                                                      session.tenantId);
        co_await std::move(overriding);
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["available"] = available;
        payload["reason"] = approval.reason.toStdString();
        // The cashier is recorded as the actor and the approving manager as the one who overrode.
        AuditEntry entry{.action = QStringLiteral("menu.availability"),
                         .actorUserId = session.cashierId,
                         .branchId = session.branchId,
                         .overrideByUserId = approval.approval.userId,
                         .payload = std::move(payload),
                         .targetType = QStringLiteral("product"),
                         .tenantId = session.tenantId,
                         .targetId = productId};
        auto logging = m_audit.log(std::move(entry));
        co_await std::move(logging);
    } catch (const std::exception&) {
        co_return MenuAvailabilityOutcome{.kind = MenuAvailabilityOutcome::Kind::failed};
    }
    co_return MenuAvailabilityOutcome{.kind = MenuAvailabilityOutcome::Kind::changed};
}

}  // namespace velbay
