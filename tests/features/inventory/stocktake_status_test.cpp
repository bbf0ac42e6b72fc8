// When a stocktake is due, at the edges of its interval.
#include "features/inventory/stocktake_schedule.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Checks isDue() for a fixed present time on both sides of the limit, and the key built from a
// tenant and a branch.
TEST(StocktakeStatus, IsDueAtTheEdgesOfItsInterval)
{
    constexpr std::int64_t kNow = 1'800'000'000'000;
    constexpr std::int64_t kWeek = 7 * 86'400'000LL;
    struct Case {
        const char* name;
        std::optional<std::int64_t> intervalDays;
        std::optional<std::int64_t> lastDone;
        bool due;
    };
    // The limit itself is due: an age of 7 * 86,400,000 = 604,800,000 ms is, 604,799,999 ms is
    // not. An absent, zero or negative interval turns the schedule off, even when the last count
    // was ten weeks ago.
    const Case cases[] = {
        {"seven days, never done", 7, std::nullopt, true},
        {"exactly seven days ago", 7, kNow - kWeek, true},
        {"1 ms less than seven days ago", 7, kNow - kWeek + 1, false},
        {"done just now", 1, kNow, false},
        {"no interval", std::nullopt, std::nullopt, false},
        {"interval 0", 0, std::nullopt, false},
        {"negative interval", -3, kNow - 10 * kWeek, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((StocktakeStatus{c.intervalDays, c.lastDone, kNow}.isDue()), c.due);
    }
    EXPECT_EQ(stocktakeLastDoneKey(QStringLiteral("demo"), QStringLiteral("br_downtown")),
              QStringLiteral("stocktake_last_demo_br_downtown"));
}

}  // namespace
}  // namespace velbay
