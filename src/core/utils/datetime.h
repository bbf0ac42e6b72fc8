#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

namespace velbay {

// The current instant as whole milliseconds since the Unix epoch (UTC), rounded down.
std::int64_t nowMs();

// Microseconds since the epoch to milliseconds, rounding toward negative infinity.
std::int64_t floorMicrosToMs(std::int64_t micros);

// The instant in the machine's local time zone. Throws std::range_error outside ±8.64e15 ms.
QDateTime fromMs(std::int64_t ms);

// The first instant (UTC epoch ms) of the calendar day that holds `ms` in `zone`. Where a zone skips
// midnight (a clock change at 00:00) the day starts at its first existing local time.
std::int64_t startOfLocalDayMs(std::int64_t ms, const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace velbay
