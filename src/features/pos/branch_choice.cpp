/*
 * Decides which branches are offered, whether an open shift lies at another branch, and how long
 * the geofence check may run.
 */
#include "features/pos/branch_choice.h"

#include "core/state/first_within.h"

#include <QSet>

#include <algorithm>

namespace velbay {

QList<Branch> branchesOpenTo(const QList<Branch>& active, const QStringList& allowedIds)
{
    // An empty set means no restriction. With A, B, C active and C, A allowed, the result is A, C.
    const QSet<QString> allowed(allowedIds.begin(), allowedIds.end());
    QList<Branch> offered;
    for (const Branch& branch : active) {
        if (allowed.isEmpty() || allowed.contains(branch.id)) {
            offered.append(branch);
        }
    }
    return offered;
}

bool hasShiftOpenElsewhere(const std::vector<ShiftRow>& openShifts, const QString& branchId)
{
    return std::any_of(openShifts.begin(), openShifts.end(),
                       [&branchId](const ShiftRow& shift) { return shift.branchId != branchId; });
}

QCoro::Task<GeofenceCheck> checkBranchGeofenceWithin(Branch branch, Location& location, Clock& clock,
                                                     std::int64_t limitMs)
{
    QCoro::Task<GeofenceCheck> check = checkBranchGeofence(std::move(branch), location, clock);
    const std::optional<GeofenceCheck> answered = co_await firstWithin(clock, limitMs, std::move(check));
    // A timeout carries neither distance nor radius. The default limit of 20 s spans the
    // permission request too, not just the 15 s position wait.
    co_return answered.value_or(GeofenceCheck{GeofenceOutcome::unavailable, {}, {}});
}

}  // namespace velbay
