/*
 * Maps TableRow, a dining table rather than a database one, onto "restaurant_tables". Seats,
 * status, position, size and sort order have SQL defaults that repeat the struct's initial values,
 * so a change to one belongs in both places.
 */
#include "core/db/tables/restaurant_tables_table.h"

namespace velbay {

const Table<TableRow>& TableRow::table()
{
    // Position and size are fractions of the floor: the default width of 0.12 covers 120 units of
    // a floor 1000 wide. The order and seating time have no default, as a free table has neither.
    static const Table<TableRow> table{
        "restaurant_tables",
        QStringLiteral("TableRow"),
        QStringLiteral("RestaurantTablesCompanion"),
        {
            column("id", &TableRow::id),
            column("tenant_id", &TableRow::tenantId),
            column("branch_id", &TableRow::branchId),
            column("label", &TableRow::label),
            column("section", &TableRow::section),
            column("capacity", &TableRow::capacity, {.defaultSql = "4"}),
            column("status", &TableRow::status, {.defaultSql = "'free'"}),
            column("current_order_id", &TableRow::currentOrderId),
            column("seated_at_utc_ms", &TableRow::seatedAtUtcMs),
            column("pos_x", &TableRow::posX, {.defaultSql = "0.0"}),
            column("pos_y", &TableRow::posY, {.defaultSql = "0.0"}),
            column("width", &TableRow::width, {.defaultSql = "0.12"}),
            column("height", &TableRow::height, {.defaultSql = "0.12"}),
            column("sort_order", &TableRow::sortOrder, {.defaultSql = "0"}),
            column("updated_at_utc_ms", &TableRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
