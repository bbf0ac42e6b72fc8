#include "support/fake_clock.h"

namespace velbay::test {

class FakeClock::Handle final : public ClockTimer {
public:
    Handle(std::weak_ptr<State> state, std::int64_t id) : state_(std::move(state)), id_(id) {}
    ~Handle() override
    {
        if (const auto state = state_.lock()) {
            state->timers.erase(id_);
        }
    }

private:
    std::weak_ptr<State> state_;
    std::int64_t id_;
};

FakeClock::FakeClock(std::int64_t startMs) : state_(std::make_shared<State>())
{
    state_->now = startMs;
}

std::unique_ptr<ClockTimer> FakeClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                  std::function<void()> callback)
{
    const std::int64_t id = state_->nextId++;
    state_->timers[id] = Entry{state_->now + intervalMs, std::max<std::int64_t>(intervalMs, 1), repeating,
                               std::move(callback)};
    return std::make_unique<Handle>(state_, id);
}

void FakeClock::advance(std::int64_t ms)
{
    const std::int64_t target = state_->now + ms;
    for (;;) {
        auto next = state_->timers.end();
        for (auto it = state_->timers.begin(); it != state_->timers.end(); ++it) {
            if (it->second.due <= target && (next == state_->timers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == state_->timers.end()) {
            break;
        }
        state_->now = std::max(state_->now, next->second.due);
        // The callback may stop this timer or start others, so it runs on a copy.
        const std::function<void()> callback = next->second.callback;
        if (next->second.repeating) {
            next->second.due += next->second.interval;
        } else {
            state_->timers.erase(next);
        }
        callback();
    }
    state_->now = target;
}

}  // namespace velbay::test
