/*
 * Rebuilds a cart from a stored order document. The document is turned into JSON, its status and
 * items are checked, each usable item becomes a cart line, and the order's own fields are set
 * last. An empty result means the order cannot be opened as a cart, with no reason given to the
 * caller.
 */
#include "features/cart/remote_order_cart.h"

#include "core/db/tables/orders_table.h"
#include "core/models/json_fields.h"
#include "core/utils/ids.h"

namespace velbay {
namespace {

using namespace json_fields;

CartLine lineFromItem(const nlohmann::json& item, std::int64_t quantity)
{
    CartLine line;
    // Later steps find a line by its id, so a line without one could not be voided or changed.
    line.lineId = optionalText(item, "id").value_or(newId());
    line.productId = optionalText(item, "productId").value_or(QString());
    // The category the line was priced under where it was made: a promotion of the category holds here too.
    line.categoryId = optionalText(item, "categoryId");
    line.variantId = optionalText(item, "variantId");
    line.nameAr = optionalText(item, "name_snapshot_ar").value_or(QString());
    line.nameEn = optionalText(item, "name_snapshot_en").value_or(QString());
    line.variantNameAr = optionalText(item, "variantName_snapshot_ar");
    line.variantNameEn = optionalText(item, "variantName_snapshot_en");
    line.quantity = quantity;
    line.unitPricePiastres = truncatedInteger(item, "unitPrice_piastres", 0);
    line.itemDiscountPiastres = truncatedInteger(item, "itemDiscount_piastres", 0);
    line.notes = optionalText(item, "notes");
    line.kitchenPrinterIds = textList(item, "kitchenPrinterIds");
    line.modifiers = records<ModifierSelection>(optionalArray(item, "modifiers"));
    // A stored quantity of 3 gives a sent quantity of 3, so no unit of the line counts as new for
    // the kitchen.
    line.sentQty = quantity;
    return line;
}

}  // namespace

std::optional<CartState> cartFromOrderDocument(const cloud::DocumentSnapshot& document)
{
    if (!document.exists) {
        return std::nullopt;
    }
    try {
        const nlohmann::json order = cloud::valueToJson(cloud::Value(document.data));
        // An order without a status passes this check and is treated as open.
        if (const auto status = optionalText(order, "status"); status && OrderStatus::isSettled(*status)) {
            return std::nullopt;
        }
        const nlohmann::json* items = present(order, "items");
        if (items == nullptr || !items->is_array() || items->empty()) {
            return std::nullopt;
        }
        QList<CartLine> lines;
        for (const nlohmann::json& item : *items) {
            if (!item.is_object()) {
                continue;
            }
            const std::int64_t quantity = truncatedInteger(item, "quantity", 0);
            if (quantity >= 1) {
                lines.append(lineFromItem(item, quantity));
            }
        }
        // The items array can hold entries and still yield no line, for example a single item with
        // quantity 0.
        if (lines.isEmpty()) {
            return std::nullopt;
        }
        CartState cart = CartState::empty;
        cart.lines = lines;
        cart.tableId = optionalText(order, "tableId");
        cart.orderType = orderTypeFromWire(optionalText(order, "type").value_or(QString()));
        cart.customerId = optionalText(order, "customerId");
        cart.fireOrderId = document.id();
        // Checked once the cart is filled, so that the lines and their amounts are covered too.
        if (cart.outOfBoundsKey()) {
            return std::nullopt;
        }
        return cart;
    } catch (const JsonFieldError&) {
        // One unreadable member refuses the whole order: a cart with a line left out would show a
        // total that is too low.
        return std::nullopt;
    }
}

}  // namespace velbay
