#pragma once

// Waits that end with their owner. A flow that waits on the clock or on a loading value passes the
// Lifetime of what it works for (a screen's lifetime(), a service's current build); when that ends first,
// the flow goes on at once - its guard is false then, so it ends without a word - instead of staying
// suspended for ever:
//     co_await sleepFor(clock, 1'200, lifetime());
//     if (!alive) co_return;
// Between the co_await and the guard check a flow touches nothing: it may be going on inside the owner's
// destructor.
#include "core/platform/clock.h"
#include "core/state/async_value.h"
#include "core/state/lifetime.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>

namespace velbay {

class OwnedWait {
public:
    explicit OwnedWait(const Lifetime& owner);
    OwnedWait(const OwnedWait&) = delete;
    OwnedWait& operator=(const OwnedWait&) = delete;
    ~OwnedWait();

    // Ends the wait; the coroutine goes on from the event loop, after the caller has returned.
    void wake();
    bool ownerEnded() const { return m_ownerEnded; }

    bool isOver() const { return m_woken || m_ownerEnded; }

    // co_await wait.untilOver(): until wake() or the owner's end.
    struct Awaiter {
        OwnedWait* wait;
        bool await_ready() const { return wait->isOver(); }
        void await_suspend(std::coroutine_handle<> waiting) { wait->m_waiting = waiting; }
        void await_resume() const {}
    };
    Awaiter untilOver() { return Awaiter{this}; }

private:
    void resume();

    QObject m_context;
    QMetaObject::Connection m_ownerConnection;
    std::coroutine_handle<> m_waiting;
    bool m_woken = false;
    bool m_ownerEnded = false;
};

// Waits `ms` on `clock`, or until `owner` ends.
QCoro::Task<> sleepFor(Clock& clock, std::int64_t ms, const Lifetime& owner);

// The holder's value once it has loaded. Throws LoadTimeout after `timeoutMs` on `clock`, LoadFailed when
// the load failed, when the holder went away, or when `owner` ended first.
template <class T>
QCoro::Task<T> whenReady(StateHolder<AsyncValue<T>>& holder, Clock& clock, std::int64_t timeoutMs,
                         const Lifetime& owner)
{
    QPointer<StateHolder<AsyncValue<T>>> watched(&holder);
    if (holder.value().isLoading()) {
        OwnedWait wait(owner);
        bool timedOut = false;
        QObject context;
        QObject::connect(&holder, &StateHolderBase::changed, &context, [&holder, &wait] {
            if (!holder.value().isLoading()) {
                wait.wake();
            }
        });
        QObject::connect(&holder, &QObject::destroyed, &context, [&wait] { wait.wake(); });
        const auto timer = clock.startTimer(timeoutMs, false, [&wait, &timedOut] {
            timedOut = !wait.isOver();
            wait.wake();
        });
        co_await wait.untilOver();
        if (wait.ownerEnded()) {
            throw LoadFailed("the owner of the wait ended");
        }
        if (timedOut) {
            throw LoadTimeout("the value did not load in time");
        }
    }
    if (!watched) {
        throw LoadFailed("the value went away while loading");
    }
    const AsyncValue<T>& current = watched->value();
    if (current.hasFailed() || !current.data) {
        throw LoadFailed(current.error.toStdString());
    }
    co_return *current.data;
}

}  // namespace velbay
