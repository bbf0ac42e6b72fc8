/*
 * Maps the inventory_items table to InventoryItemRow. Each column takes its SQL type and
 * nullability from the member it names, so changing a member's type also changes the column
 * definition and what an insert requires.
 */
#include "core/db/tables/inventory_items_table.h"

namespace velbay {

const Table<InventoryItemRow>& InventoryItemRow::table()
{
    // An insert that leaves out unit, cost_mode, is_active or source stores 'pcs', 'manual', 1 or
    // 'purchase'. A null counts as left out when a full row is written, but as a value when set in
    // a partial one.
    static const Table<InventoryItemRow> table{
        "inventory_items",
        QStringLiteral("InventoryItemRow"),
        QStringLiteral("InventoryItemsCompanion"),
        {
            column("id", &InventoryItemRow::id),
            column("tenant_id", &InventoryItemRow::tenantId),
            column("name_ar", &InventoryItemRow::nameAr),
            column("name_en", &InventoryItemRow::nameEn),
            column("unit", &InventoryItemRow::unit, {.defaultSql = "'pcs'"}),
            column("sub_unit", &InventoryItemRow::subUnit),
            column("sub_units_per_unit", &InventoryItemRow::subUnitsPerUnit),
            column("category", &InventoryItemRow::category),
            column("cost_mode", &InventoryItemRow::costMode, {.defaultSql = "'manual'"}),
            column("cost_price_piastres", &InventoryItemRow::costPricePiastres),
            column("is_active", &InventoryItemRow::isActive, {.defaultSql = "1"}),
            column("source", &InventoryItemRow::source, {.defaultSql = "'purchase'"}),
            column("purchase_cycle", &InventoryItemRow::purchaseCycle),
            column("default_count_interval_days", &InventoryItemRow::defaultCountIntervalDays),
            column("updated_at_utc_ms", &InventoryItemRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
