// The lenient integer reader shared by every reader of numbers that passed through the cloud.
#include "core/utils/lenient_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

// Passes JSON values of several kinds through lenientInt and compares the integers that come back:
// reals lose their fraction, numbers out of range end at the nearest int64 limit, and NaN and the
// non-numbers tried give 0. The last two checks narrow a 64-bit value to int with clampToInt.
TEST(LenientNumberTest, NumbersAreTruncatedTowardZeroAndEverythingElseIsZero)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* name;
        nlohmann::json value;
        std::int64_t expected;
    } cases[] = {
        {"whole", 1250, 1250},
        {"real of a whole number", 1250.0, 1250},
        {"real", 2.7, 2},
        {"negative real toward zero", -2.7, -2},
        {"text", "1250", 0},
        {"bool", true, 0},
        {"null", nullptr, 0},
        {"object", nlohmann::json::object(), 0},
        {"huge real saturates", 1e300, max},
        {"huge negative real saturates", -1e300, min},
        {"beyond int64 unsigned", std::numeric_limits<std::uint64_t>::max(), max},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinity", std::numeric_limits<double>::infinity(), max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lenientInt(c.value), c.expected) << c.name;
    }
    // The 1 is made 64 bits wide before the shift, since shifting a 32-bit int by 40 is undefined.
    // 2^40 is 1099511627776, far above 2147483647.
    EXPECT_EQ(clampToInt(std::int64_t{1} << 40), std::numeric_limits<int>::max());
    EXPECT_EQ(clampToInt(-(std::int64_t{1} << 40)), std::numeric_limits<int>::min());
}

}  // namespace
}  // namespace velbay
