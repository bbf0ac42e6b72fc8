#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace velbay {

// A running timer of a Clock; destroying it stops the timer.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// The till's source of time: the current instant and timers measured on the same clock. Services take
// one so that tests can move time on with a fake instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant in UTC epoch milliseconds.
    virtual std::int64_t nowMs() const = 0;

    // Calls `callback` on the event loop after `intervalMs`, and again every `intervalMs` when
    // `repeating`. The timer lives as long as the returned handle.
    virtual std::unique_ptr<ClockTimer> startTimer(std::int64_t intervalMs, bool repeating,
                                                   std::function<void()> callback) = 0;
};

// The wall clock of the machine, with Qt timers.
class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
    std::unique_ptr<ClockTimer> startTimer(std::int64_t intervalMs, bool repeating,
                                           std::function<void()> callback) override;
};

namespace detail {
// Wakes a coroutine waiting in sleepOn().
class ClockWaiter : public QObject {
    Q_OBJECT
signals:
    void fired();
};
}  // namespace detail

// Waits `ms` on `clock`: the fake clock of a test moves the wait on without real time passing. The
// coroutine goes on from the event loop, after the timer's own callback has returned.
QCoro::Task<void> sleepOn(Clock& clock, std::int64_t ms);

}  // namespace velbay
