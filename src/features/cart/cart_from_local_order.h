#pragma once

// A table's cart brought level with the order its kitchen sends recorded on this till, for a tab that is
// missing or was saved before a send (the cloud's copy of the order cannot always be read):
//     cart = withLocalOrderLines(savedTab, *openOrder, items);
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/models/cart.h"

#include <vector>

namespace velbay {

// The cart takes the order's id; every stored line that neither side voided is in it, its stored units
// counted as sent (up to the cart's quantity, which a cashier may have lowered). A line only the order has
// is made from its row, all of it sent: names, unit price, discount, note and printers (its options only as
// far as the unit price holds them).
CartState withLocalOrderLines(CartState cart, const OrderRow& order, const std::vector<OrderItemRow>& items);

}  // namespace velbay
