#pragma once

// The answer of a task, unless it fails or `ms` pass on `clock` first. The task runs on by itself after
// the time is up; its late answer is dropped. Timed on a Clock so that tests move past it with a fake:
//     const std::optional<DocumentSnapshot> read = co_await firstWithin(clock, 6'000, store.get(path));
//     if (!read) { /* failed or too slow */ }
#include "core/platform/clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velbay {
namespace detail {

template <class T>
struct FirstWithinRace {
    ClockWaiter waiter;
    std::optional<T> answer;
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
    std::optional<T> answer;
    try {
        answer = co_await std::move(task);
    } catch (...) {
        answer.reset();
    }
    if (const auto race = weakRace.lock()) {
        race->answer = std::move(answer);
        race->settle();
    }
}

}  // namespace detail

template <class T>
QCoro::Task<std::optional<T>> firstWithin(Clock& clock, std::int64_t ms, QCoro::Task<T> task)
{
    const auto race = std::make_shared<detail::FirstWithinRace<T>>();
    const auto timer = clock.startTimer(ms, false, [raw = race.get()] { raw->settle(); });
    detail::answerInto<T>(std::move(task), race);
    if (!race->settled) {
        co_await qCoro(&race->waiter, &detail::ClockWaiter::fired);
    }
    co_return std::move(race->answer);
}

}  // namespace velbay
