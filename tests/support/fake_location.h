#pragma once

#include "core/platform/location.h"

#include <QCoro/QCoroSignal>

namespace velbay::test {

// A location service that a test sets by hand and that counts what was asked of it.
class FakeLocation final : public Location {
    Q_OBJECT
public:
    enum class Fix {
        answer,  // the position at once
        fail,    // a LocationError at once
        hang,    // no answer until release() or the end of the fake
    };

    bool serviceEnabled = true;
    LocationPermission permission = LocationPermission::whileInUse;
    LocationPermission permissionAfterRequest = LocationPermission::denied;
    Fix fix = Fix::answer;
    GeoPosition position;

    int permissionRequests = 0;
    int positionReads = 0;

    ~FakeLocation() override { release(); }

    QCoro::Task<bool> isServiceEnabled() override { co_return serviceEnabled; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        ++permissionRequests;
        permission = permissionAfterRequest;
        co_return permission;
    }
    QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds) override
    {
        ++positionReads;
        if (fix == Fix::hang) {
            co_await qCoro(this, &FakeLocation::released);
            throw LocationError("released");
        }
        if (fix == Fix::fail) {
            throw LocationError("no fix");
        }
        co_return position;
    }
    void openSettings() override {}

    // Ends every hanging read with an error.
    void release() { emit released(); }

signals:
    void released();
};

}  // namespace velbay::test
