#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// A menu product as last copied from the cloud for one branch of the tenant (tagged with that branch).
// The only local change is the stock quantity.
struct ProductRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString nameAr;
    QString nameEn;
    std::int64_t pricePiastres = 0;
    QString categoryId;
    std::optional<QString> barcode;
    double stockQty = 0.0;
    std::optional<double> stockMinThreshold;  // none: stock not tracked
    bool isAvailable = true;
    QString variantsJson = QStringLiteral("[]");
    QString modifierGroupsJson = QStringLiteral("[]");
    QString kitchenPrinterIdsJson = QStringLiteral("[]");
    QString channelPricesJson = QStringLiteral("{}");  // channel id -> piastres
    QString branchPricesJson = QStringLiteral("{}");   // branch id -> piastres
    std::optional<QString> imageUrl;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const ProductRow&) const = default;
    static const Table<ProductRow>& table();
};

}  // namespace velbay
