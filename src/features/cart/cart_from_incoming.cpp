#include "features/cart/cart_from_incoming.h"

#include "core/models/json_fields.h"
#include "core/repositories/product_menu_config.h"
#include "core/utils/ids.h"
#include "features/cart/kitchen_routing.h"

namespace velbay {
namespace {

// The call centre's order is taken as it comes: a member of an unexpected type is as good as absent.
std::optional<QString> incomingText(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = json_fields::present(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::int64_t incomingNumber(const nlohmann::json& object, const char* key)
{
    try {
        return json_fields::truncatedInteger(object, key, 0);
    } catch (const json_fields::JsonFieldError&) {
        return 0;
    }
}

}  // namespace

CartState cartFromIncoming(const cloud::Map& order, const ProductLookup& findProduct)
{
    const nlohmann::json data = cloud::valueToJson(cloud::Value(order));
    QList<CartLine> lines;
    if (const nlohmann::json* items = json_fields::present(data, "items"); items != nullptr && items->is_array()) {
        for (const nlohmann::json& item : *items) {
            if (!item.is_object()) {
                continue;
            }
            CartLine line;
            line.lineId = newId();
            line.productId = incomingText(item, "productId").value_or(QString());
            line.nameAr = incomingText(item, "name_ar").value_or(QString());
            line.nameEn = incomingText(item, "name_en").value_or(QString());
            line.quantity = incomingNumber(item, "quantity");
            line.unitPricePiastres = incomingNumber(item, "unitPrice_piastres");
            if (const std::optional<ProductRow> product = findProduct(line.productId)) {
                line.categoryId = lineCategoryId(*product);
                line.kitchenPrinterIds = kitchenPrinterIds(*product);
            }
            lines.append(line);
        }
    }
    CartState cart = CartState::empty;
    cart.lines = lines;
    cart.orderType = OrderType::delivery;
    cart.deliveryFeePiastres = incomingNumber(data, "deliveryFee_piastres");
    cart.customerName = incomingText(data, "customerName");
    cart.customerPhone = incomingText(data, "customerPhone");
    cart.customerAddress = incomingText(data, "customerAddress");
    cart.channelRef = incomingText(data, "channelRef");
    if (const auto field = cart.outOfBoundsKey()) {
        throw CartFormatError(*field, "is beyond the till's bounds");
    }
    return cart;
}

}  // namespace velbay
