/*
 * Narrows numbers by saturating instead of wrapping; JSON integers stay in integer arithmetic,
 * which keeps digits a double would lose above 2^53.
 */
#include "core/utils/lenient_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velbay {

std::int64_t saturatingTruncate(double x)
{
    // NaN fails both range comparisons below and would reach the cast, whose result is undefined
    // for it.
    if (std::isnan(x)) {
        return 0;
    }
    const double truncated = std::trunc(x);
    // 2^63 is exactly representable; every double strictly inside (-2^63, 2^63) converts without overflow.
    if (truncated >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (truncated <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(truncated);
}

std::int64_t lenientInt(const nlohmann::json& value)
{
    // Tested first because is_number_integer() is also true for unsigned values: 2^63 would skip
    // the cap and come out negative.
    if (value.is_number_unsigned()) {
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(std::min(value.get<std::uint64_t>(), max));
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return saturatingTruncate(value.get<double>());
    }
    return 0;
}

int clampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace velbay
