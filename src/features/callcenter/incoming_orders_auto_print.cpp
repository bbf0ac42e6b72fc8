#include "features/callcenter/incoming_orders_auto_print.h"

namespace velbay {

IncomingOrdersAutoPrint::IncomingOrdersAutoPrint(PosSessionNotifier& session)
    : m_session(session), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void IncomingOrdersAutoPrint::build(BuildScope&)
{
    const PosSession& session = m_session.value();
    m_attendedBranchId = session.tenantId.isEmpty() ? QString() : session.branchId;
}

}  // namespace velbay
