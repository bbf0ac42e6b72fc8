#include "features/pos/geofence.h"

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <memory>

namespace velbay {
namespace {

// Carries the position read to the waiting check, unless the check gave up first.
struct PositionRace {
    detail::ClockWaiter waiter;
    std::optional<GeoPosition> position;
    bool settled = false;

    void settle()
    {
        if (!settled) {
            settled = true;
            emit waiter.fired();
        }
    }
};

QCoro::Task<void> readInto(Location& location, std::weak_ptr<PositionRace> weakRace)
{
    std::optional<GeoPosition> position;
    try {
        position = co_await location.currentPosition(std::chrono::milliseconds(kPositionTimeLimitMs));
    } catch (const std::exception&) {
        position.reset();
    }
    if (const auto race = weakRace.lock()) {
        race->position = position;
        race->settle();
    }
}

// The position, or nothing when the read failed or took longer than kPositionWaitMs on `clock`.
QCoro::Task<std::optional<GeoPosition>> positionWithin(Location& location, Clock& clock)
{
    const auto race = std::make_shared<PositionRace>();
    const auto timer = clock.startTimer(kPositionWaitMs, false, [raw = race.get()] { raw->settle(); });
    // The read runs on by itself; a late answer finds the race gone and is dropped.
    readInto(location, race);
    if (!race->settled) {
        co_await qCoro(&race->waiter, &detail::ClockWaiter::fired);
    }
    co_return race->position;
}

}  // namespace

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
        return {inside ? GeofenceOutcome::ok : GeofenceOutcome::outside,
                distanceBetweenM(lat, lng, centreLat, centreLng),
                distanceBetweenM(centreLat, centreLng, minLat, minLng)};
    }
    const double radius = branch.geoRadiusM.value_or(Branch::kDefaultGeoRadiusM);
    const double distance = distanceBetweenM(lat, lng, *branch.geoLat, *branch.geoLng);
    const bool inside = !std::isnan(distance) && !std::isnan(radius) && distance <= radius;
    return {inside ? GeofenceOutcome::ok : GeofenceOutcome::outside, distance, radius};
}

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
        if (permission == LocationPermission::denied) {
            permission = co_await location.requestPermission();
        }
        if (permission == LocationPermission::denied || permission == LocationPermission::deniedForever) {
            co_return GeofenceCheck{GeofenceOutcome::denied, std::nullopt, radius};
        }
        const std::optional<GeoPosition> position = co_await positionWithin(location, clock);
        if (!position) {
            co_return unavailable;
        }
        co_return judgeGeofence(branch, *position);
    } catch (const std::exception&) {
        co_return unavailable;
    }
}

}  // namespace velbay
