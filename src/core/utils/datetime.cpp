/*
 * Converts between epoch counts and Qt date-times; the clock reading passes through the flooring
 * helper, so instants before 1970 round down as later ones do.
 */
#include "core/utils/datetime.h"

#include <chrono>
#include <stdexcept>

namespace velbay {
namespace {

constexpr std::int64_t kDateTimeLimitMs = 8'640'000'000'000'000;

}  // namespace

std::int64_t floorMicrosToMs(std::int64_t micros)
{
    std::int64_t ms = micros / 1000;
    // Division truncates toward zero, so a negative remainder needs one step down: -1500 gives -1,
    // then -2.
    if (micros % 1000 < 0) {
        --ms;
    }
    return ms;
}

std::int64_t nowMs()
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return floorMicrosToMs(micros.count());
}

QDateTime fromMs(std::int64_t ms)
{
    // Both limits themselves are accepted; only instants beyond them throw.
    if (ms > kDateTimeLimitMs || ms < -kDateTimeLimitMs) {
        throw std::range_error("fromMs: instant outside the date-time range");
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

std::int64_t startOfLocalDayMs(std::int64_t ms, const QTimeZone& zone)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    return day.startOfDay(zone).toMSecsSinceEpoch();
}

}  // namespace velbay
