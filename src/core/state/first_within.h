#pragma once

// The answer of a task, unless it fails or `ms` pass on `clock` first. The task runs on by itself after
// the time is up; its late answer is dropped. Timed on a Clock so that tests move past it with a fake:
//     const std::optional<DocumentSnapshot> read = co_await firstWithin(clock, 6'000, store.get(path));
//     if (!read) { /* failed or too slow */ }
// When the caller must tell a failure from a late answer, `within` gives the answer, or throws the task's
// own exception or, when the time is up first, the one `late` makes:
//     const std::function<std::exception_ptr()> late = [] { return std::make_exception_ptr(WriteTimedOut()); };
//     co_await within(clock, 30'000, write(row), late);  // throws the write's failure or WriteTimedOut
#include "core/platform/clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velbay {
namespace detail {

template <class T>
struct FirstWithinRace {
    ClockWaiter waiter;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> answer{};
    std::exception_ptr error;
    bool settled = false;

    void settle()
    {
        if (!settled) {
            settled = true;
            emit waiter.fired();
        }
    }
};

template <class T>
QCoro::Task<void> answerInto(QCoro::Task<T> task, std::weak_ptr<FirstWithinRace<T>> weakRace)
{
    decltype(FirstWithinRace<T>::answer) answer{};
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            answer = true;
        } else {
            answer = co_await std::move(task);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (const auto race = weakRace.lock()) {
        if (!race->settled) {
            race->answer = std::move(answer);
            race->error = error;
        }
        race->settle();
    }
}

// Runs `task` against `ms` on `clock`; `late` is called when the time is up first.
template <class T>
QCoro::Task<std::shared_ptr<FirstWithinRace<T>>> race(Clock& clock, std::int64_t ms, QCoro::Task<T> task,
                                                      std::function<void(FirstWithinRace<T>&)> late)
{
    const auto race = std::make_shared<FirstWithinRace<T>>();
    const auto timer = clock.startTimer(ms, false, [raw = race.get(), late] {
        if (!raw->settled) {
            late(*raw);
        }
        raw->settle();
    });
    answerInto<T>(std::move(task), race);
    if (!race->settled) {
        co_await qCoro(&race->waiter, &ClockWaiter::fired);
    }
    co_return race;
}

}  // namespace detail

template <class T>
QCoro::Task<std::optional<T>> firstWithin(Clock& clock, std::int64_t ms, QCoro::Task<T> task)
{
    const std::function<void(detail::FirstWithinRace<T>&)> nothing = [](detail::FirstWithinRace<T>&) {};
    const auto settled = co_await detail::race<T>(clock, ms, std::move(task), nothing);
    if (settled->error) {
        co_return std::nullopt;
    }
    co_return std::move(settled->answer);
}

// The answer of `task` when it ends well within `ms` on `clock`; its own exception when it fails in time;
// the exception `late()` makes when the time runs out first.
template <class T>
QCoro::Task<T> within(Clock& clock, std::int64_t ms, QCoro::Task<T> task, std::function<std::exception_ptr()> late)
{
    const std::function<void(detail::FirstWithinRace<T>&)> timedOut = [late](detail::FirstWithinRace<T>& race) {
        race.error = late();
    };
    const auto settled = co_await detail::race<T>(clock, ms, std::move(task), timedOut);
    if (settled->error) {
        std::rethrow_exception(settled->error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*settled->answer);
    }
}

}  // namespace velbay
