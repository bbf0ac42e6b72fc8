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
        m_timer.setTimerType(Qt::CoarseTimer);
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
