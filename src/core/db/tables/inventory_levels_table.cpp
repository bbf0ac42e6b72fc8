/*
 * Maps InventoryLevelRow onto the "inventory_levels" table, pairing each column name with the
 * field it holds. Only the on-hand quantity carries a SQL default, equal to the field's own
 * initial value, so the two must change together.
 */
#include "core/db/tables/inventory_levels_table.h"

namespace velbay {

const Table<InventoryLevelRow>& InventoryLevelRow::table()
{
    static const Table<InventoryLevelRow> table{
        "inventory_levels",
        QStringLiteral("InventoryLevelRow"),
        QStringLiteral("InventoryLevelsCompanion"),
        {
            column("id", &InventoryLevelRow::id),
            column("tenant_id", &InventoryLevelRow::tenantId),
            column("branch_id", &InventoryLevelRow::branchId),
            column("item_id", &InventoryLevelRow::itemId),
            column("on_hand_qty", &InventoryLevelRow::onHandQty, {.defaultSql = "0.0"}),
            column("min_threshold", &InventoryLevelRow::minThreshold),
            column("updated_at_utc_ms", &InventoryLevelRow::updatedAtUtcMs),
        },
    };
    // Built on the first call, then shared: every caller gets the same object.
    return table;
}

}  // namespace velbay
