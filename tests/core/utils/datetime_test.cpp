#include "core/utils/datetime.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velbay;

TEST(FloorMicrosToMs, RoundsTowardNegativeInfinity)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {999, 0}, {1000, 1}, {1999, 1}, {-1, -1}, {-999, -1}, {-1000, -1}, {-1001, -2},
    };
    for (const auto& [micros, ms] : cases) {
        EXPECT_EQ(floorMicrosToMs(micros), ms) << micros;
    }
}

TEST(FromMs, GivesTheSameInstantInLocalTime)
{
    const std::int64_t ms = 1'735'689'600'123;
    const QDateTime local = fromMs(ms);
    EXPECT_EQ(local.toMSecsSinceEpoch(), ms);
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_NEAR(static_cast<double>(nowMs()), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 1000.0);
}

TEST(FromMs, RefusesInstantsOutsideTheDateTimeRange)
{
    EXPECT_NO_THROW(fromMs(8'640'000'000'000'000));
    EXPECT_THROW(fromMs(8'640'000'000'000'001), std::range_error);
    EXPECT_THROW(fromMs(-8'640'000'000'000'001), std::range_error);
}
