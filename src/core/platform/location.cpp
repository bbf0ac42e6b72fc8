/*
 * Measures distances between coordinates and reads the machine's position through QtPositioning.
 * Each query creates its own source, so the calls share only the refusal flag: currentPosition()
 * sets it on an access error and clears it on a valid fix, checkPermission() reports it and
 * requestPermission() forgets it.
 */
#include "core/platform/location.h"

#include "core/platform/clock.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QProcess>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <memory>
#include <numbers>

namespace velbay {
namespace {

constexpr double kEarthRadiusM = 6378137.0;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

std::unique_ptr<QGeoPositionInfoSource> defaultSource()
{
    return std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createDefaultSource(nullptr));
}

}  // namespace

double distanceBetweenM(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude)
{
    const double dLat = radians(toLatitude - fromLatitude);
    const double dLng = radians(toLongitude - fromLongitude);
    // Haversine term: 0 for equal points and 1 for opposite ones. One degree of latitude along a
    // meridian gives about 111319 m.
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(radians(fromLatitude)) *
                                                                   std::cos(radians(toLatitude)) * std::sin(dLng / 2) *
                                                                   std::sin(dLng / 2);
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return kEarthRadiusM * c;
}

SystemLocation::SystemLocation(QObject* parent) : Location(parent) {}

SystemLocation::~SystemLocation() = default;

QCoro::Task<bool> SystemLocation::isServiceEnabled()
{
    const auto source = defaultSource();
    // Without a default source the service counts as switched off.
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> SystemLocation::checkPermission()
{
    // A successful read also answers undetermined; this class never reports whileInUse or always.
    co_return m_accessRefused ? LocationPermission::denied : LocationPermission::undetermined;
}

QCoro::Task<LocationPermission> SystemLocation::requestPermission()
{
    // Nothing to prompt with on Qt 6.4: the only request there is, is the next read. Keeping the refusal
    // here would refuse every later check without reading, and "Check again" could never succeed.
    m_accessRefused = false;
    co_return LocationPermission::undetermined;
}

QCoro::Task<GeoPosition> SystemLocation::currentPosition(std::chrono::milliseconds timeLimit)
{
    const std::shared_ptr<QGeoPositionInfoSource> source = defaultSource();
    if (!source) {
        throw LocationError("no location source");
    }
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    // The object may be destroyed while the coroutine is suspended, so the flag is touched after
    // the wait only if this pointer is still set.
    QPointer<SystemLocation> self(this);
    detail::ClockWaiter waiter;  // woken once, by whatever the source answers first
    QGeoPositionInfo fix;
    std::optional<QGeoPositionInfoSource::Error> failure;
    bool settled = false;
    // Both signals end here, and the source may send more than one; only the first wakes the
    // waiter.
    const auto settle = [&waiter, &settled] {
        if (!settled) {
            settled = true;
            emit waiter.fired();
        }
    };
    // The waiter is the context object, so the connections end with it and the handlers cannot run
    // on locals that are gone.
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &waiter,
                     [&fix, settle](const QGeoPositionInfo& update) {
                         fix = update;
                         settle();
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, &waiter,
                     [&failure, settle](QGeoPositionInfoSource::Error error) {
                         failure = error;
                         settle();
                     });
    // The time limit is kept by the source itself, which reports its expiry as an error and so
    // ends the wait.
    source->requestUpdate(static_cast<int>(timeLimit.count()));
    co_await qCoro(&waiter, &detail::ClockWaiter::fired);
    if (failure) {
        // Only a refused access is remembered; a timeout or another failure leaves the flag as it
        // was.
        if (*failure == QGeoPositionInfoSource::AccessError && self) {
            self->m_accessRefused = true;
        }
        throw LocationError("no position");
    }
    if (!fix.isValid()) {
        throw LocationError("no position");
    }
    if (self) {
        self->m_accessRefused = false;
    }
    co_return GeoPosition{fix.coordinate().latitude(), fix.coordinate().longitude()};
}

void SystemLocation::openSettings()
{
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("explorer.exe"), {QStringLiteral("ms-settings:privacy-location")});
#endif
}

}  // namespace velbay
