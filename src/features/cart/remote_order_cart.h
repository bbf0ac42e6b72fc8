#pragma once

// A table's open order as the till's cart, read back from its cloud order document (tenants/{tenant}/
// orders/{orderId}) when the till has no tab of its own for the table - the order was fired from another
// till or from the waiter application. Everything on a cloud order has gone to the kitchen, so every
// line comes back fully sent, and the cart's fired order is the document.
#include "core/cloud/document_store.h"
#include "core/models/cart.h"

#include <optional>

namespace velbay {

// None for a missing document, an order already settled ("paid", "voided", "refunded",
// "partially_refunded"), one without items, one whose items all have a quantity below 1, and one with
// a member of the wrong type, and one with a quantity or amount beyond the cart's bounds. Items that are not objects
// are skipped; lines without an "id" get a new one. The tax settings are a new cart's.
std::optional<CartState> cartFromOrderDocument(const cloud::DocumentSnapshot& document);

}  // namespace velbay
