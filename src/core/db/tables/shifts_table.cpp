/*
 * Maps ShiftRow onto the "shifts" table. No column has a SQL default, so the opening cash and the
 * status must be given explicitly when a shift is inserted. Closing time and closing cash are
 * optional because an open shift has neither yet.
 */
#include "core/db/tables/shifts_table.h"

namespace velbay {

const Table<ShiftRow>& ShiftRow::table()
{
    static const Table<ShiftRow> table{
        "shifts",
        QStringLiteral("ShiftRow"),
        QStringLiteral("ShiftsCompanion"),
        {
            column("id", &ShiftRow::id),
            column("tenant_id", &ShiftRow::tenantId),
            column("branch_id", &ShiftRow::branchId),
            column("cashier_id", &ShiftRow::cashierId),
            column("opened_at_utc_ms", &ShiftRow::openedAtUtcMs),
            column("closed_at_utc_ms", &ShiftRow::closedAtUtcMs),
            column("opening_cash_piastres", &ShiftRow::openingCashPiastres),
            column("closing_cash_piastres", &ShiftRow::closingCashPiastres),
            column("status", &ShiftRow::status),
            column("updated_at_utc_ms", &ShiftRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
