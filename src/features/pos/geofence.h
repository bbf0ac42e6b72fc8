#pragma once

#include "core/models/branch.h"
#include "core/platform/clock.h"
#include "core/platform/location.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

enum class GeofenceOutcome { ok, outside, denied, unavailable };

// "GeofenceOutcome.ok", "GeofenceOutcome.outside", ...
QString geofenceOutcomeText(GeofenceOutcome outcome);

struct GeofenceCheck {
    GeofenceOutcome outcome = GeofenceOutcome::ok;
    std::optional<double> distanceM;  // from the device to the geofence centre
    std::optional<double> radiusM;    // the allowed distance (for a box: half its diagonal)

    friend bool operator==(const GeofenceCheck&, const GeofenceCheck&) = default;
};

// How long a position read may take on the platform, and how long the check waits for it in all.
inline constexpr std::int64_t kPositionTimeLimitMs = 12'000;
inline constexpr std::int64_t kPositionWaitMs = 15'000;

// The decision for a known position. A complete box decides alone (bounds inclusive); otherwise the
// centre and radius do (a distance equal to the radius is inside). Any NaN decides "outside".
GeofenceCheck judgeGeofence(const Branch& branch, const GeoPosition& position);

// Whether the device stands inside the branch's geofence. Never throws: a switched-off service or a
// failed or late position read gives `unavailable`, a refused permission `denied`. A branch without a
// geofence is `ok` at once, without asking the location service.
QCoro::Task<GeofenceCheck> checkBranchGeofence(Branch branch, Location& location, Clock& clock);

}  // namespace velbay
