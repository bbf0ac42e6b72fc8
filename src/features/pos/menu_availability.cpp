#include "features/pos/menu_availability.h"

namespace velbay {

QCoro::Task<void> recordMenuAvailability(AvailabilityRepository& availability, AuditLogWriter& audit,
                                         PosSession session, QString productId, bool available,
                                         ManagerOverrideResult approval)
{
    co_await availability.setAvailable(available, session.branchId, approval.approval.userId, productId,
                                       session.tenantId);
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["available"] = available;
    payload["reason"] = approval.reason.toStdString();
    AuditEntry entry{.action = QStringLiteral("menu.availability"),
                     .actorUserId = session.cashierId,
                     .branchId = session.branchId,
                     .overrideByUserId = approval.approval.userId,
                     .payload = std::move(payload),
                     .targetType = QStringLiteral("product"),
                     .tenantId = session.tenantId,
                     .targetId = productId};
    co_await audit.log(std::move(entry));
}

}  // namespace velbay
