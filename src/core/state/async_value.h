#pragma once

// The value of a state holder that is loaded asynchronously: loading, then ready with a value or
// failed with a message. whenReady() (owned_wait.h) lets a flow wait for the loaded value with a time-out:
//     const DeviceProvisioning binding = co_await whenReady(provisioning, clock, 15'000, lifetime());
#include "core/state/state_holder.h"

#include <QString>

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

// Thrown by whenReady() when the load failed (carrying the holder's message) or the wait was abandoned.
class LoadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velbay
