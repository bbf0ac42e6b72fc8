/*
 * Checks the conversions between microseconds, milliseconds and local date-times, and the search
 * for the start of a calendar day. Tables of inputs and expected values drive the rounding and day
 * cases, and a failure prints its row's input or label. The day cases pass in both instant and
 * zone, so the machine's own clock and zone don't matter.
 */
#include "core/utils/datetime.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velbay;

TEST(FloorMicrosToMs, RoundsTowardNegativeInfinity)
{
    // Plain integer division truncates toward zero and would give 0 for -1 and -1 for -1001;
    // flooring gives -1 and -2.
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
    // The two clocks are read one after the other, so they may differ slightly; a second is
    // allowed.
    EXPECT_NEAR(static_cast<double>(nowMs()), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 1000.0);
}

TEST(FromMs, RefusesInstantsOutsideTheDateTimeRange)
{
    // The upper limit itself is accepted; one millisecond beyond it throws, as does the same
    // distance below zero.
    EXPECT_NO_THROW(fromMs(8'640'000'000'000'000));
    EXPECT_THROW(fromMs(8'640'000'000'000'001), std::range_error);
    EXPECT_THROW(fromMs(-8'640'000'000'000'001), std::range_error);
}

TEST(StartOfLocalDayMs, TakesTheCalendarDayOfTheGivenZone)
{
    const QTimeZone cairo("Africa/Cairo");
    ASSERT_TRUE(cairo.isValid());
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    };
    struct Case {
        const char* what;
        std::int64_t now;
        QTimeZone zone;
        std::int64_t start;
    };
    const Case cases[] = {
        // Winter: UTC+2, so 00:00 local is 22:00 UTC of the day before.
        {"winter noon", utc(2024, 1, 10, 10, 0), cairo, utc(2024, 1, 9, 22, 0)},
        {"one ms after midnight", utc(2024, 1, 9, 22, 0) + 1, cairo, utc(2024, 1, 9, 22, 0)},
        {"one ms before midnight", utc(2024, 1, 9, 22, 0) - 1, cairo, utc(2024, 1, 8, 22, 0)},
        // 2023-04-28: clocks go from 00:00 to 01:00, so the day starts at 01:00 (+3) = 22:00 UTC.
        {"spring forward at midnight", utc(2023, 4, 28, 9, 0), cairo, utc(2023, 4, 27, 22, 0)},
        // 2023-10-27: 23:00-24:00 of the 26th runs twice; the 27th starts once, at 00:00 (+2).
        {"fall back before midnight", utc(2023, 10, 27, 9, 0), cairo, utc(2023, 10, 26, 22, 0)},
        {"the repeated hour belongs to the day before", utc(2023, 10, 26, 21, 30), cairo, utc(2023, 10, 25, 21, 0)},
        {"UTC zone", utc(2024, 1, 10, 23, 59), QTimeZone::utc(), utc(2024, 1, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startOfLocalDayMs(c.now, c.zone), c.start) << c.what;
    }
}
