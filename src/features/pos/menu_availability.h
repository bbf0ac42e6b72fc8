#pragma once

// Taking a product off the branch's menu ("86") or putting it back, once a manager has approved it: the
// cloud override first, then its audit record. A failed override write throws before any audit record
// exists; a failed audit record throws after the override stands. Each step is awaited, so the caller
// tells the cashier only when both are done.
//     co_await recordMenuAvailability(availability, audit, session, product.id, false, *approval);
#include "core/repositories/availability_repository.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session.h"
#include "core/sync/audit_log_writer.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace velbay {

QCoro::Task<void> recordMenuAvailability(AvailabilityRepository& availability, AuditLogWriter& audit,
                                         PosSession session, QString productId, bool available,
                                         ManagerOverrideResult approval);

}  // namespace velbay
