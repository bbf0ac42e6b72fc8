#pragma once

// What the Accept button of an incoming order does, without a window: check the open shift, prepare the
// delivery cart, take the order in the cloud, and only then put the cart in place. The cart is prepared
// before the order is taken, so that an order this till took is never lost to a cart that failed to load;
// installing it cannot fail.
//     const AcceptIncomingOutcome outcome = co_await container.read(incomingOrderAcceptanceProvider).accept(order);
//     switch (outcome.kind) { case AcceptIncomingOutcome::Kind::inCart: ...  }
#include "core/models/incoming_order.h"
#include "core/platform/clock.h"
#include "core/repositories/shifts_repository.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/callcenter/incoming_orders_service.h"
#include "features/cart/cart_notifier.h"

#include <QCoro/QCoroTask>

namespace velbay {

struct AcceptIncomingOutcome {
    enum class Kind {
        inCart,          // taken by this till; the cart now holds it as a delivery
        noShift,         // the cashier has no open shift here; nothing was written
        takenElsewhere,  // another till took it first, or it is gone; nothing was written
        failed,          // the cart could not be prepared (nothing taken) or the cloud did not answer
    };
    Kind kind = Kind::failed;
};

class IncomingOrderAcceptance {
public:
    struct Parts {
        ActiveShiftNotifier& activeShift;
        IncomingOrdersService& orders;
        CartNotifier& cart;
        Clock& clock;
    };

    explicit IncomingOrderAcceptance(Parts parts) : m_parts(parts) {}

    QCoro::Task<AcceptIncomingOutcome> accept(IncomingOrder order);

private:
    Parts m_parts;
    Lifetime m_lifetime;
};

inline const Provider<IncomingOrderAcceptance> incomingOrderAcceptanceProvider{
    "incomingOrderAcceptanceProvider", [](Container& c) {
        return std::make_unique<IncomingOrderAcceptance>(
            IncomingOrderAcceptance::Parts{.activeShift = c.read(activeShiftProvider),
                                           .orders = c.read(incomingOrdersServiceProvider),
                                           .cart = c.read(cartProvider),
                                           .clock = c.read(clockProvider)});
    }};

}  // namespace velbay
