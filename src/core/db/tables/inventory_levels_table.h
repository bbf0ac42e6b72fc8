#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// Part of the schema but never filled: ingredient levels are read from the cloud.
struct InventoryLevelRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString itemId;
    double onHandQty = 0.0;
    std::optional<double> minThreshold;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const InventoryLevelRow&) const = default;
    static const Table<InventoryLevelRow>& table();
};

}  // namespace velbay
