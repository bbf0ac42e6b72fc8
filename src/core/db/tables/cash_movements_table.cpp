/*
 * Ties the cash_movements table to CashMovementRow in a single list of column and member pairs,
 * from which writes, reads and the text, JSON and hash forms of a row follow.
 */
#include "core/db/tables/cash_movements_table.h"

namespace velbay {

const Table<CashMovementRow>& CashMovementRow::table()
{
    // Built on the first call and kept until exit, since column maps hold pointers into its column
    // list. No column has a default, so an insert must supply all but category_id and note.
    static const Table<CashMovementRow> table{
        "cash_movements",
        QStringLiteral("CashMovementRow"),
        QStringLiteral("CashMovementsCompanion"),
        {
            column("id", &CashMovementRow::id),
            column("tenant_id", &CashMovementRow::tenantId),
            column("branch_id", &CashMovementRow::branchId),
            column("shift_id", &CashMovementRow::shiftId),
            column("cashier_id", &CashMovementRow::cashierId),
            column("type", &CashMovementRow::type),
            column("amount_piastres", &CashMovementRow::amountPiastres),
            column("category_id", &CashMovementRow::categoryId),
            column("note", &CashMovementRow::note),
            column("created_at_utc_ms", &CashMovementRow::createdAtUtcMs),
        },
        // The close-shift summary and report list one shift's movements.
        {{"cash_movements_shift", {"shift_id"}}},
    };
    return table;
}

}  // namespace velbay
