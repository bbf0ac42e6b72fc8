#include "core/db/tables/customers_table.h"

namespace velbay {

const Table<CustomerRow>& CustomerRow::table()
{
    static const Table<CustomerRow> table{
        "customers",
        QStringLiteral("CustomerRow"),
        QStringLiteral("CustomersCompanion"),
        {
            column("id", &CustomerRow::id),
            column("tenant_id", &CustomerRow::tenantId),
            column("name", &CustomerRow::name),
            column("phone", &CustomerRow::phone),
            column("email", &CustomerRow::email),
            column("loyalty_points", &CustomerRow::loyaltyPoints, {.defaultSql = "0"}),
            column("total_spent_piastres", &CustomerRow::totalSpentPiastres, {.defaultSql = "0"}),
            column("order_count", &CustomerRow::orderCount, {.defaultSql = "0"}),
            column("is_active", &CustomerRow::isActive, {.defaultSql = "1"}),
            column("created_at_utc_ms", &CustomerRow::createdAtUtcMs),
            column("updated_at_utc_ms", &CustomerRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
