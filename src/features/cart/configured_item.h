#pragma once

#include "core/models/cart.h"
#include "core/models/menu.h"

#include <QList>

#include <optional>

namespace velbay {

// What the item configuration sheet hands the cart for one product: the chosen variant, if the product
// has any, and the chosen modifier options by group and, within a group, by option order (not by tap).
struct ConfiguredItem {
    std::optional<ProductVariant> variant;
    QList<ModifierSelection> modifiers;

    friend bool operator==(const ConfiguredItem&, const ConfiguredItem&) = default;
};

}  // namespace velbay
