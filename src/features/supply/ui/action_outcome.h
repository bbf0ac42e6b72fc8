#pragma once

#include <QCoro/QCoroTask>

#include <exception>

namespace velbay {

// Whether `action` ran to its end. The inventory screens say every failure of an action the same way, with
// the generic text, so the failure itself is not needed.
inline QCoro::Task<bool> succeeded(QCoro::Task<void> action)
{
    try {
        co_await std::move(action);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

}  // namespace velbay
