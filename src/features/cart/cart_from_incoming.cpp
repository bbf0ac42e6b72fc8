/*
 * Builds a delivery cart from an order map in one pass and publishes nothing itself. Each item
 * becomes its own line, even when two items name the same product, and the lookup adds category
 * and printers without touching the quoted price. Bounds are checked last, on the finished cart,
 * so an order beyond them throws instead of returning a partial cart.
 */
#include "features/cart/cart_from_incoming.h"

#include "core/models/incoming_order.h"
#include "core/repositories/product_menu_config.h"
#include "core/utils/ids.h"
#include "features/cart/kitchen_routing.h"

namespace velbay {

CartState cartFromIncoming(const cloud::Map& order, const ProductLookup& findProduct)
{
    const IncomingOrder incoming(QString(), order);
    QList<CartLine> lines;
    for (const IncomingOrderItem& item : incoming.items()) {
        CartLine line;
        line.lineId = newId();
        line.productId = item.productId;
        line.nameAr = item.nameAr;
        line.nameEn = item.nameEn;
        line.quantity = item.quantity;
        line.unitPricePiastres = item.unitPricePiastres;
        if (const std::optional<ProductRow> product = findProduct(line.productId)) {
            line.categoryId = lineCategoryId(*product);
            line.kitchenPrinterIds = kitchenPrinterIds(*product);
        }
        lines.append(line);
    }
    CartState cart = CartState::empty;
    cart.lines = lines;
    cart.orderType = OrderType::delivery;
    // Read later by withTenantTaxSettings, which then treats the prices as holding their tax, and
    // by withPromotions, which then applies none.
    cart.fromCallCentre = true;
    cart.deliveryFeePiastres = incoming.number(QStringLiteral("deliveryFee_piastres"));
    // An empty text from the call centre is no detail: the cart would print an empty phone row.
    cart.customerName = incoming.nonEmptyText(QStringLiteral("customerName"));
    cart.customerPhone = incoming.nonEmptyText(QStringLiteral("customerPhone"));
    cart.customerAddress = incoming.nonEmptyText(QStringLiteral("customerAddress"));
    cart.channelRef = incoming.nonEmptyText(QStringLiteral("channelRef"));
    if (const auto field = cart.outOfBoundsKey()) {
        throw CartFormatError(*field, "is beyond the till's bounds");
    }
    return cart;
}

}  // namespace velbay
