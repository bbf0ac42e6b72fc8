/*
 * Adds a project's stored offset to the system time; a project without an entry runs on system
 * time.
 */
#include "local-backend/project_clock.h"

#include "core/utils/datetime.h"

namespace velbay::backend {

std::int64_t ProjectClock::nowMs(const QString& projectId) const
{
    return velbay::nowMs() + m_offsets.value(projectId, 0);
}

void ProjectClock::setOffsetMs(const QString& projectId, std::int64_t offsetMs)
{
    // A missing entry already reads as 0.
    if (offsetMs == 0) {
        m_offsets.remove(projectId);
    } else {
        m_offsets.insert(projectId, offsetMs);
    }
}

}  // namespace velbay::backend
