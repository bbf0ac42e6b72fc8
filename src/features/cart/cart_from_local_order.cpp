/*
 * Merges the order rows stored on this till into a cart, matching rows to lines by id. A row the
 * cart lacks becomes a new line, and a row it has can raise that line's sent count but changes
 * nothing else on it. The result goes back to the caller, who publishes it.
 */
#include "features/cart/cart_from_local_order.h"

#include "core/models/json_fields.h"

#include <algorithm>

namespace velbay {
namespace {

CartLine lineFromStoredItem(const OrderItemRow& item)
{
    CartLine line;
    line.lineId = item.id;
    line.productId = item.productId;
    line.categoryId = item.categoryId;
    line.nameAr = item.nameSnapshotAr.value_or(item.nameSnapshotEn.value_or(item.productId));
    line.nameEn = item.nameSnapshotEn.value_or(item.nameSnapshotAr.value_or(item.productId));
    line.quantity = item.qty;
    line.sentQty = item.qty;
    line.unitPricePiastres = item.unitPricePiastres;
    line.itemDiscountPiastres = item.discountPiastres;
    line.notes = item.notes;
    try {
        const nlohmann::json printers = nlohmann::json::parse(item.kitchenPrinterIdsJson.toStdString());
        for (const nlohmann::json& id : printers) {
            if (id.is_string()) {
                line.kitchenPrinterIds.append(QString::fromStdString(id.get<std::string>()));
            }
        }
    } catch (const std::exception&) {
        // A line without its printers is still the table's; the relay's fallback printer takes it.
    }
    return line;
}

}  // namespace

CartState withLocalOrderLines(CartState cart, const OrderRow& order, const std::vector<OrderItemRow>& items)
{
    cart.fireOrderId = order.id;
    for (const OrderItemRow& item : items) {
        const auto sameLine = [&item](const CartLine& line) { return line.lineId == item.id; };
        // A void on either side wins; without the second test, a line voided in the cart would
        // come back from its stored row.
        if (item.itemStatus == QLatin1String("voided") ||
            std::any_of(cart.voidedLines.cbegin(), cart.voidedLines.cend(), sameLine)) {
            continue;
        }
        const auto found = std::find_if(cart.lines.begin(), cart.lines.end(), sameLine);
        if (found == cart.lines.end()) {
            cart.lines.append(lineFromStoredItem(item));
            continue;
        }
        // A quantity the cashier lowered stays lowered; units the order has as sent count as sent.
        found->sentQty = std::max(found->sentQty, std::min(found->quantity, item.qty));
    }
    return cart;
}

}  // namespace velbay
