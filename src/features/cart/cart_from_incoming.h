#pragma once

// An accepted call-centre order as the till's cart: a delivery with the caller's details, one line per
// ordered item at the price the call centre quoted, each routed to its product's own kitchen printers.
//     const CartState cart = cartFromIncoming(order.data, [&](const QString& id) { return byId.value(id); });
// The tax settings are a new cart's; the cart's holder applies the tenant's.
#include "core/cloud/value.h"
#include "core/db/tables/products_table.h"
#include "core/models/cart.h"

#include <QString>

#include <functional>
#include <optional>

namespace velbay {

using ProductLookup = std::function<std::optional<ProductRow>(const QString& productId)>;

// Keys read: "deliveryFee_piastres", "customerName", "customerPhone", "customerAddress", "channelRef",
// and "items", each map of it with "productId", "name_ar", "name_en", "quantity",
// "unitPrice_piastres", all through IncomingOrder's reader. The customer's details and the reference are
// taken only when a non-empty text. A product the lookup does not know gives its line no category and no
// printers. Throws CartFormatError, naming the field, for a quantity or amount beyond the cart's bounds.
CartState cartFromIncoming(const cloud::Map& order, const ProductLookup& findProduct);

}  // namespace velbay
