#pragma once

// The value of a state holder that is loaded asynchronously: loading, then ready with a value or
// failed with a message. whenReady() lets a flow wait for the loaded value with a time-out:
//     const DeviceProvisioning binding = co_await whenReady(provisioning, clock, 15'000);
#include "core/platform/clock.h"
#include "core/state/state_holder.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace velbay {

template <class T>
struct AsyncValue {
    enum class Status { Loading, Ready, Failed };

    Status status = Status::Loading;
    std::optional<T> data;
    QString error;

    static AsyncValue loading() { return {}; }
    static AsyncValue ready(T value) { return {Status::Ready, std::move(value), {}}; }
    static AsyncValue failed(QString message) { return {Status::Failed, std::nullopt, std::move(message)}; }

    bool isLoading() const { return status == Status::Loading; }
    bool isReady() const { return status == Status::Ready; }
    bool hasFailed() const { return status == Status::Failed; }

    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;
};

// Thrown by whenReady() when the value did not load in time.
class LoadTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by whenReady() when the load failed, carrying the holder's message.
class LoadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
// Wakes a waiting coroutine once: on the holder's change or on the clock's time-out.
class ReadyWaiter : public QObject {
    Q_OBJECT
signals:
    void settled();
};
}  // namespace detail

// The holder's value once it is not loading any more. Throws LoadTimeout after `timeoutMs` on `clock`,
// LoadFailed when the load failed, and LoadFailed as well when the holder is destroyed meanwhile.
template <class T>
QCoro::Task<T> whenReady(StateHolder<AsyncValue<T>>& holder, Clock& clock, std::int64_t timeoutMs)
{
    QPointer<StateHolder<AsyncValue<T>>> watched(&holder);
    if (holder.value().isLoading()) {
        detail::ReadyWaiter waiter;
        bool timedOut = false;
        bool settled = false;
        // The awaiting coroutine resumes through a queued call, so a second wake-up in the same turn of
        // the event loop would resume it twice: only the first one is sent.
        const auto settle = [&waiter, &settled] {
            if (!settled) {
                settled = true;
                emit waiter.settled();
            }
        };
        QObject::connect(&holder, &StateHolderBase::changed, &waiter, [&holder, settle] {
            if (!holder.value().isLoading()) {
                settle();
            }
        });
        QObject::connect(&holder, &QObject::destroyed, &waiter, settle);
        const auto timer = clock.startTimer(timeoutMs, false, [&timedOut, &settled, settle] {
            timedOut = !settled;
            settle();
        });
        co_await qCoro(&waiter, &detail::ReadyWaiter::settled);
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
