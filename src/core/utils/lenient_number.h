#pragma once

// The lenient readers of numbers written outside the till or passed through the cloud, which may turn a
// whole number into a real on the way (1250 comes back as 1250.0).
#include <nlohmann/json.hpp>

#include <cstdint>

namespace velbay {

// The integer part of `x` (toward zero), held to the 64-bit range: 1e300 gives the largest int64, -1e300
// the smallest, and NaN gives 0.
std::int64_t saturatingTruncate(double x);

// Any JSON number, whole or real, as its integer part toward zero (saturating as above); any other value
// (null, string, bool, array, object) gives 0.
std::int64_t lenientInt(const nlohmann::json& value);

// An int64 held to the range of int, for fields kept as int (a port, a paper width).
int clampToInt(std::int64_t value);

}  // namespace velbay
