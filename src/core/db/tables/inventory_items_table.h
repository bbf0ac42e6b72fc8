#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// The local mirror of one item of the tenant's cloud ingredient catalogue.
struct InventoryItemRow {
    QString id;
    QString tenantId;
    QString nameAr;
    QString nameEn;
    QString unit = QStringLiteral("pcs");
    std::optional<QString> subUnit;
    std::optional<double> subUnitsPerUnit;
    std::optional<QString> category;
    QString costMode = QStringLiteral("manual");  // or "last_purchase"
    std::optional<std::int64_t> costPricePiastres;
    bool isActive = true;
    QString source = QStringLiteral("purchase");  // or "manufactured"
    std::optional<QString> purchaseCycle;         // "daily", "weekly", "monthly"
    std::optional<std::int64_t> defaultCountIntervalDays;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const InventoryItemRow&) const = default;
    static const Table<InventoryItemRow>& table();
};

}  // namespace velbay
