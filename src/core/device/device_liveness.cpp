#include "core/device/device_liveness.h"

#include <QtNumeric>

#include <cmath>

namespace velbay {

std::optional<std::int64_t> lastSeenAtMs(const cloud::DocumentSnapshot& device)
{
    if (!device.exists) {
        return std::nullopt;
    }
    const cloud::Value* value = device.field(QStringLiteral("lastSeenAt"));
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto whole = value->intValue()) {
        return whole;
    }
    const auto real = value->doubleValue();
    // A real far outside the range of epoch milliseconds cannot be truncated to an integer safely.
    if (!real || !std::isfinite(*real) || std::fabs(*real) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*real));
}

bool isLiveAt(std::int64_t lastSeenAtMs, std::int64_t nowMs)
{
    std::int64_t age = 0;
    if (qSubOverflow(nowMs, lastSeenAtMs, &age)) {
        return false;  // centuries apart, one way or the other
    }
    return age < kDeviceLiveWindowMs && age >= -kDeviceClockAheadMs;
}

}  // namespace velbay
