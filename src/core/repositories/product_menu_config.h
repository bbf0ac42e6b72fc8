#pragma once

// What a local product row's menu columns hold, decoded, and the price of the product for a sales
// channel and a branch. The columns are written only by the catalogue copy; a column that is not JSON
// throws nlohmann::json::parse_error.
//     const Piastres unitPrice = priceFor(row, cart.channelId, session.branchId);
//     if (needsConfiguration(row)) { /* open the item configuration */ }
#include "core/db/tables/products_table.h"
#include "core/models/menu.h"
#include "core/utils/money.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velbay {

QList<ProductVariant> variants(const ProductRow& row);
QList<ModifierGroup> modifierGroups(const ProductRow& row);
bool hasVariants(const ProductRow& row);
bool hasModifierGroups(const ProductRow& row);
// A tap on such a product asks for its choices before it goes into the cart.
bool needsConfiguration(const ProductRow& row);

// The printers the product's kitchen tickets go to, in order.
QStringList kitchenPrinterIds(const ProductRow& row);

// Channel id -> price, branch id -> price.
QMap<QString, Piastres> channelPrices(const ProductRow& row);
QMap<QString, Piastres> branchPrices(const ProductRow& row);

// The channel's price when the channel (not empty) has one, else the base price. Branch prices are not
// looked at.
Piastres priceForChannel(const ProductRow& row, const std::optional<QString>& channelId);

// The price of a new cart line: the channel's price, else the branch's, else the base price.
Piastres priceFor(const ProductRow& row, const std::optional<QString>& channelId, const QString& branchId);

}  // namespace velbay
