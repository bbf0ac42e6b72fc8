#pragma once

// What is still due on a cart whose order went to the kitchen: its total less what partial payments took on
// that order. The cart panel's Charge button and the payment sheet show the same figure from here.
#include "core/repositories/orders_repository.h"
#include "core/state/container.h"
#include "core/state/loaded_value.h"
#include "core/utils/money.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace velbay {

// The total less what partial payments took, never below 0 nor above the total.
inline Piastres amountDue(Piastres totalPiastres, Piastres prepaidPiastres)
{
    return std::clamp<Piastres>(totalPiastres - prepaidPiastres, 0, std::max<Piastres>(totalPiastres, 0));
}

// What partial payments have taken on an order so far. The payment sheet reloads it when it opens; a
// partial payment reloads it once stored.
inline const FamilyProvider<LoadedValue<Piastres>, QString> prepaidPiastresProvider{
    "prepaidPiastresProvider", [](Container& c, const QString& orderId) {
        auto& orders = c.read(ordersRepositoryProvider);
        return std::make_unique<LoadedValue<Piastres>>(
            [&orders, orderId] { return orders.sumPartialPaymentsFor(orderId); });
    }};

}  // namespace velbay
