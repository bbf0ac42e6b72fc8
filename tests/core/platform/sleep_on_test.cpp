#include "core/platform/clock.h"

#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velbay;

namespace {

QCoro::Task<void> wakeAfter(Clock& clock, std::int64_t ms, bool& woke)
{
    co_await sleepOn(clock, ms);
    woke = true;
}

}  // namespace

TEST(SleepOn, WakesWhenTheFakeClockPassesTheWaitAndNotBefore)
{
    test::FakeClock clock;
    bool woke = false;
    auto task = wakeAfter(clock, 500, woke);

    clock.advance(499);
    QCoreApplication::processEvents();
    EXPECT_FALSE(woke);

    clock.advance(1);
    EXPECT_FALSE(woke);  // the coroutine goes on from the event loop, not inside the timer callback
    QCoreApplication::processEvents();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.activeTimers(), 0);
}

// A wait on the system clock lasts at least its time: a coarse timer ended the splash's 1.2 s up to 5 % early.
TEST(SleepOn, TheSystemClocksWaitNeverEndsEarly)
{
    SystemClock clock;
    for (const std::int64_t ms : {40, 200}) {
        bool woke = false;
        QElapsedTimer waited;
        waited.start();
        auto task = wakeAfter(clock, ms, woke);
        while (!woke) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        EXPECT_GE(waited.elapsed(), ms);
    }
}
