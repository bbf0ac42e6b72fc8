/*
 * Describes the "kitchen_print_marks" table by pairing each column with its KitchenPrintMarkRow
 * field. No column has a SQL default and no field is optional, so whoever inserts a mark has to
 * supply all five values.
 */
#include "core/db/tables/kitchen_print_marks_table.h"

namespace velbay {

const Table<KitchenPrintMarkRow>& KitchenPrintMarkRow::table()
{
    static const Table<KitchenPrintMarkRow> table{
        "kitchen_print_marks",
        QStringLiteral("KitchenPrintMarkRow"),
        QStringLiteral("KitchenPrintMarksCompanion"),
        {
            column("id", &KitchenPrintMarkRow::id),
            column("order_id", &KitchenPrintMarkRow::orderId),
            column("printer_id", &KitchenPrintMarkRow::printerId),
            column("ticket_json", &KitchenPrintMarkRow::ticketJson),
            column("created_at_utc_ms", &KitchenPrintMarkRow::createdAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
