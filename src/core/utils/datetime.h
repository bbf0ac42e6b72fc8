#pragma once

#include <QDateTime>

#include <cstdint>

namespace velbay {

// The current instant as whole milliseconds since the Unix epoch (UTC), rounded down.
std::int64_t nowMs();

// Microseconds since the epoch to milliseconds, rounding toward negative infinity.
std::int64_t floorMicrosToMs(std::int64_t micros);

// The instant in the machine's local time zone. Throws std::range_error outside ±8.64e15 ms.
QDateTime fromMs(std::int64_t ms);

}  // namespace velbay
