#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace velbay::backend {

// The back end's clock, per project: the system clock plus an offset that tests set through the admin
// surface to step over token lifetimes and throttle windows without waiting. Every test has its own
// project, so moving one project's clock never disturbs another test.
class ProjectClock {
public:
    std::int64_t nowMs(const QString& projectId) const;
    void setOffsetMs(const QString& projectId, std::int64_t offsetMs);
    std::int64_t offsetMs(const QString& projectId) const { return m_offsets.value(projectId, 0); }

private:
    QHash<QString, std::int64_t> m_offsets;
};

}  // namespace velbay::backend
