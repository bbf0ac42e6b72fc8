#pragma once

// Whether the cart's sent order is still this cart's to charge. Another till may pay, move or void an order
// this till holds in its cart; once this till learns of it (the floor's copy of the table, the local copy of
// the order), Charge is no longer offered for it:
//     const ChargeBlock block = chargeBlockOf(cart, tables, storedOrder);
#include "core/db/tables/orders_table.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/models/cart.h"

#include <optional>
#include <vector>

namespace velbay {

enum class ChargeBlock {
    none,
    settledElsewhere,  // the order is paid, charged to an account or voided
    movedElsewhere,    // its table no longer holds it
};

// `tables`: the branch's tables as this till knows them; `order`: the local row of the cart's sent order, if
// any. A cart never sent to the kitchen is never blocked.
ChargeBlock chargeBlockOf(const CartState& cart, const std::vector<TableRow>& tables,
                          const std::optional<OrderRow>& order);

}  // namespace velbay
