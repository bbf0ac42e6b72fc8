#pragma once

#include "core/cloud/document_store.h"

#include <cstdint>
#include <optional>

namespace velbay {

// A device counts as live while its last heartbeat is less than this old. The session guard, the
// presence watch and the printing relays all judge other tills by it.
inline constexpr std::int64_t kDeviceLiveWindowMs = 90'000;

// The device document's "lastSeenAt" in epoch milliseconds (a real is truncated); nothing when the
// document or the field is missing or the field is not a finite number.
std::optional<std::int64_t> lastSeenAtMs(const cloud::DocumentSnapshot& device);

// How far another till's clock may run ahead of ours and its heartbeat still count. A "lastSeenAt" further
// in the future is not a heartbeat: a broken or hostile value would otherwise keep a device live for ever.
inline constexpr std::int64_t kDeviceClockAheadMs = 5 * 60'000;

// Whether a heartbeat at `lastSeenAtMs` is recent at `nowMs`. Safe for any pair of values.
bool isLiveAt(std::int64_t lastSeenAtMs, std::int64_t nowMs);

}  // namespace velbay
