#pragma once

// Taking a product off the branch's menu ("86") or putting it back, once a manager has approved it: the
// cloud override first, then its audit record. A failed override write leaves no audit record; a failed
// audit record comes after the override stands. Each step is awaited, so the caller tells the cashier
// only when both are done:
//     const MenuAvailabilityOutcome outcome = co_await availability.setAvailable(product.id, false, *approval);
#include "core/repositories/availability_repository.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/sync/audit_log_writer.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace velbay {

// What a change of availability came to:
//     changed   the override and its audit record are written
//     noBranch  no branch is selected; nothing written
//     failed    the override (then nothing else) or its audit record could not be written
struct MenuAvailabilityOutcome {
    enum class Kind { changed, noBranch, failed };

    Kind kind = Kind::failed;
};

class MenuAvailabilityService {
public:
    MenuAvailabilityService(AvailabilityRepository& availability, AuditLogWriter& audit, PosSessionNotifier& session)
        : m_availability(availability), m_audit(audit), m_session(session)
    {
    }

    // For the signed-in cashier at the session's branch.
    QCoro::Task<MenuAvailabilityOutcome> setAvailable(QString productId, bool available,
                                                      ManagerOverrideResult approval);

private:
    AvailabilityRepository& m_availability;
    AuditLogWriter& m_audit;
    PosSessionNotifier& m_session;
};

inline const Provider<MenuAvailabilityService> menuAvailabilityServiceProvider{
    "menuAvailabilityServiceProvider", [](Container& c) {
        return std::make_unique<MenuAvailabilityService>(c.read(availabilityRepositoryProvider),
                                                         c.read(auditLogWriterProvider), c.read(posSessionProvider));
    }};

}  // namespace velbay
