/*
 * Decides whether the device is within a branch's geofence. The check goes through service,
 * permission and position in that order, and stops at the first step that fails. Only a position
 * that was read reaches the judgement, which uses the branch's box if it has one and its circle
 * otherwise.
 */
#include "features/pos/geofence.h"

#include "core/state/first_within.h"

#include <cmath>

namespace velbay {

QString geofenceOutcomeText(GeofenceOutcome outcome)
{
    switch (outcome) {
    case GeofenceOutcome::ok:
        return QStringLiteral("GeofenceOutcome.ok");
    case GeofenceOutcome::outside:
        return QStringLiteral("GeofenceOutcome.outside");
    case GeofenceOutcome::denied:
        return QStringLiteral("GeofenceOutcome.denied");
    case GeofenceOutcome::unavailable:
        return QStringLiteral("GeofenceOutcome.unavailable");
    }
    // Reached only by a value outside the enumerators; it gives a null string.
    return {};
}

GeofenceCheck judgeGeofence(const Branch& branch, const GeoPosition& position)
{
    const double lat = position.latitude;
    const double lng = position.longitude;
    if (branch.hasGeofenceBox()) {
        const double minLat = *branch.geoMinLat;
        const double maxLat = *branch.geoMaxLat;
        const double minLng = *branch.geoMinLng;
        const double maxLng = *branch.geoMaxLng;
        // Comparisons with a NaN are false, so a NaN anywhere lands outside.
        const bool inside = minLat <= lat && lat <= maxLat && minLng <= lng && lng <= maxLng;
        const double centreLat = (maxLat + minLat) / 2;
        const double centreLng = (maxLng + minLng) / 2;
        // The box alone decides; distance and radius are only reported. For latitudes 30.0 to 30.2
        // and longitudes 31.0 to 31.4, a point at 30.25, 31.2 is outside, although its roughly 17
        // km to the centre is less than the half diagonal of about 22 km.
        return {inside ? GeofenceOutcome::ok : GeofenceOutcome::outside,
                distanceBetweenM(lat, lng, centreLat, centreLng),
                distanceBetweenM(centreLat, centreLng, minLat, minLng)};
    }
    const double radius = branch.geoRadiusM.value_or(Branch::kDefaultGeoRadiusM);
    // Without a box, the branch must have a centre: both optionals are dereferenced unchecked.
    const double distance = distanceBetweenM(lat, lng, *branch.geoLat, *branch.geoLng);
    const bool inside = !std::isnan(distance) && !std::isnan(radius) && distance <= radius;
    return {inside ? GeofenceOutcome::ok : GeofenceOutcome::outside, distance, radius};
}

// The branch is taken by value so it lives across the suspensions; location and clock are
// references and must outlive the task.
QCoro::Task<GeofenceCheck> checkBranchGeofence(Branch branch, Location& location, Clock& clock)
{
    if (!branch.hasGeofence()) {
        co_return GeofenceCheck{};
    }
    const double radius = branch.geoRadiusM.value_or(Branch::kDefaultGeoRadiusM);
    const GeofenceCheck unavailable{GeofenceOutcome::unavailable, std::nullopt, radius};
    try {
        if (!co_await location.isServiceEnabled()) {
            co_return unavailable;
        }
        LocationPermission permission = co_await location.checkPermission();
        // Only a plain denial prompts the user. A permanent one goes straight to the denied
        // outcome.
        if (permission == LocationPermission::denied) {
            permission = co_await location.requestPermission();
        }
        if (permission == LocationPermission::denied || permission == LocationPermission::deniedForever) {
            co_return GeofenceCheck{GeofenceOutcome::denied, std::nullopt, radius};
        }
        // A failed read and one that takes longer than kPositionWaitMs both leave no position.
        const std::optional<GeoPosition> position = co_await firstWithin(
            clock, kPositionWaitMs, location.currentPosition(std::chrono::milliseconds(kPositionTimeLimitMs)));
        if (!position) {
            co_return unavailable;
        }
        co_return judgeGeofence(branch, *position);
    } catch (const std::exception&) {
        co_return unavailable;
    }
}

}  // namespace velbay
