#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace velbay {

// A new ULID in its canonical 26-character Crockford base-32 text: 48 bits of the current time in
// milliseconds, then 80 bits from a cryptographically secure source, drawn afresh for every id.
QString newId();

// The ULID text for a given time and random part; newId() is this with nowMs() and fresh bytes.
QString encodeUlid(std::int64_t timestampMs, const std::array<std::uint8_t, 10>& randomBytes);

// The millisecond timestamp carried by a ULID, or -1 when the text is not a canonical ULID.
std::int64_t ulidTimestampMs(const QString& ulid);

}  // namespace velbay
