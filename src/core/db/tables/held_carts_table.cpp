/*
 * Describes the held_carts table for HeldCartRow and derives the row id of a dine-in table's tab.
 */
#include "core/db/tables/held_carts_table.h"

namespace velbay {

const Table<HeldCartRow>& HeldCartRow::table()
{
    // The status default repeats the text of HeldCartStatus::held, so the two must change
    // together.
    static const Table<HeldCartRow> table{
        "held_carts",
        QStringLiteral("HeldCartRow"),
        QStringLiteral("HeldCartsCompanion"),
        {
            column("id", &HeldCartRow::id),
            column("tenant_id", &HeldCartRow::tenantId),
            column("branch_id", &HeldCartRow::branchId),
            column("cashier_id", &HeldCartRow::cashierId),
            column("label", &HeldCartRow::label),
            column("cart_json", &HeldCartRow::cartJson),
            column("status", &HeldCartRow::status, {.defaultSql = "'held'"}),
            column("created_at_utc_ms", &HeldCartRow::createdAtUtcMs),
        },
    };
    return table;
}

// Table id "5" gives "tbl_5" each time, so a tab can be looked up from its table alone.
QString tableTabId(const QString& tableId)
{
    return QStringLiteral("tbl_") + tableId;
}

}  // namespace velbay
