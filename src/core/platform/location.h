#pragma once

// Where the till stands, for the branch geofence. The branch picker asks through this interface so that
// tests can stand anywhere with a fake, and Windows and Linux each answer through QtPositioning.
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stdexcept>

namespace velbay {

enum class LocationPermission { denied, deniedForever, whileInUse, always, undetermined };

struct GeoPosition {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
};

// No position: the service failed, refused access, or found no fix within the time limit.
class LocationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Location : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the device's location service is switched on.
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    // Asks the user where the platform can; answers the state after the request.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // One fix with high accuracy and no distance filter; throws LocationError when none comes within
    // `timeLimit`.
    virtual QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds timeLimit) = 0;
    // Opens the system's location settings, where the platform has them.
    virtual void openSettings() = 0;
};

// The great-circle distance in metres between two points, by the haversine formula on a sphere of radius
// 6378137 m. A NaN coordinate gives NaN.
double distanceBetweenM(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);

// Location through QtPositioning's default source. Qt 6.4 has no permission API: the permission reads
// as undetermined until a read is refused for lack of access, and as denied from then on, so that the
// geofence tells "refused" apart from "no fix"; asking for it again forgets the refusal, so that the next
// check reads the location again.
class SystemLocation final : public Location {
    Q_OBJECT
public:
    explicit SystemLocation(QObject* parent = nullptr);
    ~SystemLocation() override;

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds timeLimit) override;
    void openSettings() override;

private:
    bool m_accessRefused = false;
};

}  // namespace velbay
