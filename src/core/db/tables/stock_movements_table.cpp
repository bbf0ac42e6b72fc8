/*
 * Maps StockMovementRow onto the "stock_movements" table. There are no SQL defaults, so a movement
 * must state its signed quantity, reason and user itself. ref_type is required while ref_id is
 * optional: a movement can name a kind of reference without pointing at a particular record.
 */
#include "core/db/tables/stock_movements_table.h"

namespace velbay {

const Table<StockMovementRow>& StockMovementRow::table()
{
    static const Table<StockMovementRow> table{
        "stock_movements",
        QStringLiteral("StockMovementRow"),
        QStringLiteral("StockMovementsCompanion"),
        {
            column("id", &StockMovementRow::id),
            column("tenant_id", &StockMovementRow::tenantId),
            column("branch_id", &StockMovementRow::branchId),
            column("product_id", &StockMovementRow::productId),
            column("delta_qty", &StockMovementRow::deltaQty),
            column("reason", &StockMovementRow::reason),
            column("ref_type", &StockMovementRow::refType),
            column("ref_id", &StockMovementRow::refId),
            column("user_id", &StockMovementRow::userId),
            column("notes", &StockMovementRow::notes),
            column("created_at_utc_ms", &StockMovementRow::createdAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
