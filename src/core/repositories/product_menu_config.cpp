/*
 * Decodes the JSON text columns of a product row into menu choices, printer ids and prices, and
 * picks the price that applies to a sale. Nothing is cached: each call parses its column again.
 * The price look-ups share pricesIn, which leaves out unusable entries so that the next price in
 * line applies.
 */
#include "core/repositories/product_menu_config.h"

#include "core/models/json_fields.h"

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// An empty column becomes JSON null, which is neither object nor array, so the callers here answer
// with an empty result instead of a parse error.
nlohmann::json parsed(const QString& column)
{
    return column.isEmpty() ? nlohmann::json() : nlohmann::json::parse(column.toStdString());
}

QMap<QString, Piastres> pricesIn(const QString& column)
{
    const nlohmann::json prices = parsed(column);
    QMap<QString, Piastres> byId;
    if (!prices.is_object()) {
        return byId;
    }
    for (const auto& [id, price] : prices.items()) {
        // One bad entry costs only itself; the other ids keep their prices.
        if (!price.is_number()) {
            continue;
        }
        try {
            byId.insert(QString::fromStdString(id), json_fields::truncatedNumber(price, id.c_str()));
        } catch (const json_fields::JsonFieldError&) {
            // A price no 64-bit integer holds is no price.
        }
    }
    return byId;
}

// The channel's own price; an empty channel id is no channel.
std::optional<Piastres> channelPrice(const ProductRow& row, const std::optional<QString>& channelId)
{
    if (!channelId || channelId->isEmpty()) {
        return std::nullopt;
    }
    const QMap<QString, Piastres> prices = pricesIn(row.channelPricesJson);
    // Looks for the entry itself, so a stored price of 0 counts as a price and differs from having
    // none.
    const auto price = prices.constFind(*channelId);
    return price == prices.cend() ? std::nullopt : std::optional<Piastres>(*price);
}

}  // namespace

QList<ProductVariant> variants(const ProductRow& row)
{
    return decodeVariants(row.variantsJson);
}

QList<ModifierGroup> modifierGroups(const ProductRow& row)
{
    return decodeModifierGroups(row.modifierGroupsJson);
}

bool hasVariants(const ProductRow& row)
{
    return !variants(row).isEmpty();
}

bool hasModifierGroups(const ProductRow& row)
{
    return !modifierGroups(row).isEmpty();
}

bool needsConfiguration(const ProductRow& row)
{
    // The modifier groups are decoded only when the row has no variants.
    return hasVariants(row) || hasModifierGroups(row);
}

QStringList kitchenPrinterIds(const ProductRow& row)
{
    const nlohmann::json ids = parsed(row.kitchenPrinterIdsJson);
    QStringList texts;
    if (!ids.is_array()) {
        return texts;
    }
    // Order and duplicates are kept; entries that are not text are skipped.
    for (const nlohmann::json& id : ids) {
        if (id.is_string()) {
            texts.append(QString::fromStdString(id.get<std::string>()));
        }
    }
    return texts;
}

QMap<QString, Piastres> channelPrices(const ProductRow& row)
{
    return pricesIn(row.channelPricesJson);
}

QMap<QString, Piastres> branchPrices(const ProductRow& row)
{
    return pricesIn(row.branchPricesJson);
}

Piastres priceForChannel(const ProductRow& row, const std::optional<QString>& channelId)
{
    return channelPrice(row, channelId).value_or(row.pricePiastres);
}

Piastres priceFor(const ProductRow& row, const std::optional<QString>& channelId, const QString& branchId)
{
    if (const auto price = channelPrice(row, channelId)) {
        return *price;
    }
    // With base 5000, branch prices {"b1": 4500} and channel prices {"c1": 6000}, c1 in b1 costs
    // 6000, no channel in b1 4500, and no channel in b2 5000.
    return branchPrices(row).value(branchId, row.pricePiastres);
}

}  // namespace velbay
