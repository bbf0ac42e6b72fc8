/*
 * Pins down the lockout arithmetic with tables of inputs and expected results, passing the current
 * time in as a number so that no real clock matters. A strike either raises the count or gives a
 * lockout end in milliseconds, secondsLeft turns such an end into whole seconds, and countdownTick
 * lowers those seconds until no value is left.
 */
#include "core/session/approval_lockout.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velbay;
namespace lockout = velbay::approval_lockout;

TEST(ApprovalLockout, SecondsLeftRoundUpAndNeverExceedFiveMinutes)
{
    constexpr std::int64_t now = 1'700'000'000'000;
    struct Case {
        std::int64_t end;
        std::optional<int> seconds;
    };
    const Case cases[] = {
        {0, std::nullopt},        // never locked
        {now - 1, std::nullopt},  // a past end locks nothing
        {now, std::nullopt},      // ends exactly now
        {now + 1, 1},             // rounded up
        {now + 1000, 1},
        {now + 1001, 2},
        {now + 299'001, 300},
        {now + 300'000, 300},
        {now + 300'001, 300},  // clock moved back: clamped
        {now + 86'400'000LL * 365, 300},
        {std::numeric_limits<std::int64_t>::max(), 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lockout::secondsLeft(c.end, now), c.seconds) << c.end - now;
    }
    // The distance from the smallest 64-bit time to this end does not fit in 64 bits, so a plain
    // subtraction would overflow before the clamp could apply.
    EXPECT_EQ(lockout::secondsLeft(now, std::numeric_limits<std::int64_t>::min()), 300);
}

TEST(ApprovalLockout, TheThirdStrikeInARowLocksAndResetsTheCount)
{
    constexpr std::int64_t now = 5'000;
    struct Case {
        int stored;
        int strikes;
        std::optional<std::int64_t> end;
    };
    // A stored 2 makes this the third strike: the count returns to 0 and the end is 5,000 +
    // 300,000 = 305,000. A stored -3 counts as 0, and the largest int must lock without being
    // incremented past its range.
    const Case cases[] = {
        {0, 1, std::nullopt},  {1, 2, std::nullopt},
        {2, 0, now + 300'000}, {7, 0, now + 300'000},  // a count left too high by an older run still locks
        {-3, 1, std::nullopt}, {std::numeric_limits<int>::max(), 0, now + 300'000},
    };
    for (const auto& c : cases) {
        const auto after = lockout::strike(c.stored, now);
        EXPECT_EQ(after.strikes, c.strikes) << c.stored;
        EXPECT_EQ(after.lockoutEndMs, c.end) << c.stored;
    }
}

TEST(ApprovalLockout, CountdownTicksDownToNothing)
{
    const std::pair<std::optional<int>, std::optional<int>> cases[] = {
        {300, 299}, {2, 1}, {1, std::nullopt}, {0, std::nullopt}, {std::nullopt, std::nullopt}, {-4, std::nullopt},
    };
    for (const auto& [before, after] : cases) {
        EXPECT_EQ(lockout::countdownTick(before), after) << before.value_or(-99);
    }
}
