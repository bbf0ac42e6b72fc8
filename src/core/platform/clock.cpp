#include "core/platform/clock.h"

#include "core/utils/datetime.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace velbay {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::int64_t intervalMs, bool repeating, std::function<void()> callback)
    {
        timer_.setTimerType(Qt::CoarseTimer);
        timer_.setSingleShot(!repeating);
        timer_.setInterval(std::chrono::milliseconds(intervalMs));
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(callback));
        timer_.start();
    }

private:
    QTimer timer_;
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
