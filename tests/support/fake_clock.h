#pragma once

#include "core/platform/clock.h"

#include <map>
#include <memory>

namespace velbay::test {

// A clock that stands still until a test moves it. Timers fire, in time order, only inside advance().
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startMs = 1'760'000'000'000);

    std::int64_t nowMs() const override { return m_state->now; }
    std::unique_ptr<ClockTimer> startTimer(std::int64_t intervalMs, bool repeating,
                                           std::function<void()> callback) override;

    // Moves time forward by `ms`, firing every timer that falls due on the way at its own time.
    void advance(std::int64_t ms);
    void set(std::int64_t nowMs) { m_state->now = nowMs; }
    int activeTimers() const { return static_cast<int>(m_state->timers.size()); }
    // How many timers would fire if the clock moved on by `ms` now.
    int timersDueWithin(std::int64_t ms) const;

private:
    struct Entry {
        std::int64_t due = 0;
        std::int64_t interval = 0;
        bool repeating = false;
        std::function<void()> callback;
    };
    struct State {
        std::int64_t now = 0;
        std::int64_t nextId = 0;
        std::map<std::int64_t, Entry> timers;
    };
    class Handle;
    std::shared_ptr<State> m_state;
};

}  // namespace velbay::test
