/*
 * Turns an incoming order into this till's cart in four steps: wait for the active shift, prepare
 * the cart, take the order, install the cart. Each step runs only if the one before it succeeded,
 * and exceptions come back as an outcome kind instead of reaching the caller. After each await the
 * guard is checked before members are used again.
 */
#include "features/callcenter/incoming_order_acceptance.h"

#include "core/state/owned_wait.h"

namespace velbay {
namespace {

constexpr std::int64_t kAcceptShiftWaitMs = 30'000;

}  // namespace

QCoro::Task<AcceptIncomingOutcome> IncomingOrderAcceptance::accept(IncomingOrder order)
{
    using Kind = AcceptIncomingOutcome::Kind;
    const Guard alive(&m_lifetime);
    try {
        auto reading = whenReady(m_parts.activeShift, m_parts.clock, kAcceptShiftWaitMs, m_lifetime);
        const std::optional<ShiftRow> shift = co_await std::move(reading);
        if (!alive) {
            co_return AcceptIncomingOutcome{Kind::failed};
        }
        requireSettleShift(shift ? std::optional<QString>(shift->id) : std::nullopt);
    } catch (const StateError&) {
        // StateError is itself a std::exception, so its catch has to come first, or a missing
        // shift would be reported as failed.
        co_return AcceptIncomingOutcome{Kind::noShift};
    } catch (const std::exception&) {
        co_return AcceptIncomingOutcome{Kind::failed};
    }
    try {
        auto preparing = m_parts.cart.prepareFromIncoming(order.data());
        CartState cart = co_await std::move(preparing);
        if (!alive) {
            co_return AcceptIncomingOutcome{Kind::failed};
        }
        auto accepting = m_parts.orders.accept(order.id());
        const bool taken = co_await std::move(accepting);
        if (!alive) {
            co_return AcceptIncomingOutcome{Kind::failed};
        }
        if (!taken) {
            co_return AcceptIncomingOutcome{Kind::takenElsewhere};
        }
        m_parts.cart.install(std::move(cart));
        co_return AcceptIncomingOutcome{Kind::inCart};
    } catch (const std::exception&) {
        co_return AcceptIncomingOutcome{Kind::failed};
    }
}

}  // namespace velbay
