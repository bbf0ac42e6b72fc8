#include "core/platform/clock.h"

#include "core/utils/datetime.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

namespace velbay {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::int64_t intervalMs, bool repeating, std::function<void()> callback)
    {
        // A coarse timer may fire up to 5 % early: right for a poll, wrong for a wait that must last at least
        // its time (the splash's 1.2 s ended after 1.14 s), so a single wait is precise.
        m_timer.setTimerType(repeating ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_timer.setSingleShot(!repeating);
        m_timer.setInterval(std::chrono::milliseconds(intervalMs));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

}  // namespace

std::int64_t SystemClock::nowMs() const
{
    return velbay::nowMs();
}

std::unique_ptr<ClockTimer> SystemClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                    std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(intervalMs, repeating, std::move(callback));
}

QCoro::Task<void> sleepOn(Clock& clock, std::int64_t ms)
{
    detail::ClockWaiter waiter;
    const auto timer = clock.startTimer(ms, false, [&waiter] { emit waiter.fired(); });
    co_await qCoro(&waiter, &detail::ClockWaiter::fired);
}

}  // namespace velbay
