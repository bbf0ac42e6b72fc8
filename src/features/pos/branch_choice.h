#pragma once

// The rules of choosing the branch to work at today, without the screen that asks: which branches a
// cashier is offered, when an open shift keeps them from a branch, and how long the geofence gate may
// take. The branch picker only shows what these decide.
#include "core/db/tables/shifts_table.h"
#include "core/models/branch.h"
#include "core/platform/clock.h"
#include "core/platform/location.h"
#include "features/pos/geofence.h"

#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <vector>

namespace velbay {

// The active branches among `allowedIds`, in the order of `active`. A cashier without a list of branches
// may work at every branch of the tenant.
QList<Branch> branchesOpenTo(const QList<Branch>& active, const QStringList& allowedIds);

// Whether one of the cashier's open shifts is at another branch than `branchId`. An open shift there is
// the cashier's own to go on with; one anywhere else must be closed first. A shift whose branch the
// cloud does not name counts as elsewhere.
bool hasShiftOpenElsewhere(const std::vector<ShiftRow>& openShifts, const QString& branchId);

// How long the whole location check may take before it counts as "no position".
inline constexpr std::int64_t kGeofenceCheckLimitMs = 20'000;

// The geofence gate of a branch: checkBranchGeofence, or `unavailable` once `limitMs` have passed on
// `clock` without its answer. Never throws.
QCoro::Task<GeofenceCheck> checkBranchGeofenceWithin(Branch branch, Location& location, Clock& clock,
                                                     std::int64_t limitMs = kGeofenceCheckLimitMs);

}  // namespace velbay
