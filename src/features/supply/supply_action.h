#pragma once

// The state of a supply-chain action a screen starts (an approval, a report, a dispatch): it carries no
// value, only whether the last action is running, done or failed. A failure is also rethrown to the
// caller, which shows its failure text.
#include "core/state/async_value.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <variant>

namespace velbay {

class SupplyActionState : public StateHolder<AsyncValue<std::monostate>> {
public:
    SupplyActionState() : StateHolder(AsyncValue<std::monostate>::ready({})) {}

protected:
    template <class T>
    QCoro::Task<T> track(QCoro::Task<T> action)
    {
        setValue(AsyncValue<std::monostate>::loading());
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(action);
                setValue(AsyncValue<std::monostate>::ready({}));
            } else {
                T answer = co_await std::move(action);
                setValue(AsyncValue<std::monostate>::ready({}));
                co_return answer;
            }
        } catch (const std::exception& error) {
            setValue(AsyncValue<std::monostate>::failed(QString::fromUtf8(error.what())));
            throw;
        } catch (...) {
            setValue(AsyncValue<std::monostate>::failed(QStringLiteral("unknown error")));
            throw;
        }
    }
};

}  // namespace velbay
