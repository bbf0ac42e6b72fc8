#pragma once

// What a supply-chain action a screen starts (a new order request, a save, an approval, a report, a
// dispatch) came to, in one shape for all of them, and the state such an action keeps while it runs.
//
// An outcome is done, with what the action made; refused, when the stored state no longer allowed it
// (another user or till acted first: a request no longer a draft, an order no longer confirmed or in
// progress, requests changed since they were counted); or failed, for anything else (no cloud, no
// network, a document that cannot be read). Nothing is thrown to the screen; it switches on the kind and
// picks the words:
//     const SupplyOutcome<QString> outcome = co_await factory.submitReport(report);
//     if (outcome.kind == SupplyOutcome<QString>::Kind::done) { ... outcome.payload ... }
//
// The action's state carries no value, only whether the last action is running, done or failed (with
// the error's text, for the log).
#include "core/cloud/cloud_error.h"
#include "core/state/async_value.h"
#include "core/state/state_holder.h"
#include "features/supply/supply_repository.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <variant>

namespace velbay {

enum class SupplyOutcomeKind { done, refused, failed };

template <class Payload = std::monostate>
struct SupplyOutcome {
    using Kind = SupplyOutcomeKind;

    Kind kind = Kind::failed;
    Payload payload = {};  // done; a refusal may say what it found (WarehouseDispatchAnswer)
    QString error = {};    // refused, failed: what went wrong, for the log

    bool done() const { return kind == Kind::done; }
};

// Whether `error` says the stored state refused the action, rather than that it could not be done.
inline SupplyOutcomeKind supplyFailureKind(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrderRequestNotEditable&) {
        return SupplyOutcomeKind::refused;
    } catch (const ProductionOrderStateError&) {
        return SupplyOutcomeKind::refused;
    } catch (const cloud::CloudError& cloudError) {
        return cloudError.code() == cloud::codes::FailedPrecondition ? SupplyOutcomeKind::refused
                                                                     : SupplyOutcomeKind::failed;
    } catch (...) {
        return SupplyOutcomeKind::failed;
    }
}

class SupplyActionState : public StateHolder<AsyncValue<std::monostate>> {
public:
    SupplyActionState() : StateHolder(AsyncValue<std::monostate>::ready({})) {}

protected:
    // Runs `action`, running meanwhile, and answers how it came out; throws nothing.
    template <class T>
    QCoro::Task<SupplyOutcome<std::conditional_t<std::is_void_v<T>, std::monostate, T>>> track(QCoro::Task<T> action)
    {
        using Outcome = SupplyOutcome<std::conditional_t<std::is_void_v<T>, std::monostate, T>>;
        setValue(AsyncValue<std::monostate>::loading());
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(action);
            } else {
                outcome.payload = co_await std::move(action);
            }
            outcome.kind = Outcome::Kind::done;
        } catch (const std::exception& error) {
            outcome.kind = supplyFailureKind(std::current_exception());
            outcome.error = QString::fromUtf8(error.what());
        } catch (...) {
            outcome.error = QStringLiteral("unknown error");
        }
        setValue(outcome.done() ? AsyncValue<std::monostate>::ready({})
                                : AsyncValue<std::monostate>::failed(outcome.error));
        co_return outcome;
    }
};

}  // namespace velbay
