/*
 * Simulates time with a map of pending timers and a current time, both in one shared state.
 * startTimer() adds an entry and returns a handle whose destruction removes it. advance() steps
 * from due time to due time and runs the callbacks inside the caller's own call.
 */
#include "support/fake_clock.h"

namespace velbay::test {

class FakeClock::Handle final : public ClockTimer {
public:
    Handle(std::weak_ptr<State> state, std::int64_t id) : m_state(std::move(state)), m_id(id) {}
    ~Handle() override
    {
        // The weak pointer lets a handle outlive the clock. After a one-shot timer has fired, the
        // erase finds nothing, since ids are not reused.
        if (const auto state = m_state.lock()) {
            state->timers.erase(m_id);
        }
    }

private:
    std::weak_ptr<State> m_state;
    std::int64_t m_id;
};

FakeClock::FakeClock(std::int64_t startMs) : m_state(std::make_shared<State>())
{
    m_state->now = startMs;
}

std::unique_ptr<ClockTimer> FakeClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                  std::function<void()> callback)
{
    const std::int64_t id = m_state->nextId++;
    // The step is at least 1, because a repeating timer with step 0 would stay due and advance()
    // would never end.
    m_state->timers[id] =
        Entry{m_state->now + intervalMs, std::max<std::int64_t>(intervalMs, 1), repeating, std::move(callback)};
    return std::make_unique<Handle>(m_state, id);
}

int FakeClock::timersDueWithin(std::int64_t ms) const
{
    int due = 0;
    for (const auto& [id, entry] : m_state->timers) {
        due += entry.due <= m_state->now + ms ? 1 : 0;
    }
    return due;
}

void FakeClock::advance(std::int64_t ms)
{
    const std::int64_t target = m_state->now + ms;
    for (;;) {
        auto next = m_state->timers.end();
        for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
            if (it->second.due <= target && (next == m_state->timers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_state->timers.end()) {
            break;
        }
        // set() can pass a due time without firing: with a timer due at 100, set(500) and then
        // advance(10) fire it at 500, not back at 100.
        m_state->now = std::max(m_state->now, next->second.due);
        // The callback may stop this timer or start others, so it runs on a copy.
        const std::function<void()> callback = next->second.callback;
        // The entry is moved on or erased before the callback runs, since the callback may destroy
        // the handle and leave `next` dangling.
        if (next->second.repeating) {
            next->second.due += next->second.interval;
        } else {
            m_state->timers.erase(next);
        }
        callback();
    }
    m_state->now = target;
}

}  // namespace velbay::test
