#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// Part of the schema but never filled: recipes are read from the cloud.
struct RecipeLineRow {
    QString id;
    QString tenantId;
    QString productId;
    std::optional<QString> variantId;
    QString itemId;
    double qtyPerUnit = 0.0;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const RecipeLineRow&) const = default;
    static const Table<RecipeLineRow>& table();
};

}  // namespace velbay
