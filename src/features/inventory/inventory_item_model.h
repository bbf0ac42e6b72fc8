#pragma once

// One item of the tenant's ingredient catalogue, which the back office keeps in the cloud
// (tenants/{t}/inventory_items) and the till mirrors into its local inventory_items table. The reading
// of a cloud document is forgiving, except for the three texts every list shows: a "name", "name_ar" or
// "unit" that is there but not text refuses the document.
#include "core/cloud/value.h"
#include "core/db/tables/inventory_items_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

enum class ItemSource { purchase, manufactured };

// Exactly "manufactured" is manufactured; anything else, absence included, is purchase.
ItemSource itemSourceFromWire(const std::optional<QString>& wire);
QString itemSourceWire(ItemSource source);

enum class PurchaseCycle { daily, weekly, monthly };

// "daily", "weekly", "monthly"; any other text is no cycle.
std::optional<PurchaseCycle> purchaseCycleFromWire(const std::optional<QString>& wire);
QString purchaseCycleWire(PurchaseCycle cycle);

// A catalogue document that cannot be read; what() names the document and the member.
class InvalidInventoryItem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InventoryItemModel {
    QString id;
    QString tenantId;
    QString nameAr;
    QString name;
    QString unit = QStringLiteral("pcs");
    std::optional<QString> subUnit;
    std::optional<double> subUnitsPerUnit;  // only with subUnit
    std::optional<QString> category;
    QString costMode = QStringLiteral("manual");  // or "last_purchase"
    std::optional<std::int64_t> costPricePiastres;
    bool isActive = true;
    ItemSource source = ItemSource::purchase;
    std::optional<PurchaseCycle> purchaseCycle;  // never for a manufactured item
    std::optional<std::int64_t> defaultCountIntervalDays;

    bool operator==(const InventoryItemModel&) const = default;

    // Throws InvalidInventoryItem.
    static InventoryItemModel fromFirestore(const QString& documentId, const QString& tenantId, const cloud::Map& data);
    static InventoryItemModel fromRow(const InventoryItemRow& row);
    // The mirror row; `updatedAtUtcMs` is the document's own time when it has one, else the copy's.
    InventoryItemRow toRow(std::int64_t updatedAtUtcMs) const;
};

}  // namespace velbay
