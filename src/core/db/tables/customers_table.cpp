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
        // The picker searches by phone prefix on every digit; without these each search reads every
        // customer. A prefix of few customers is found through the phone and sorted; one held by many is
        // met early walking the names in order. Both carry the other column so the walk reads no row.
        // See bench/customer_search_bench.cpp.
        {
            {"customers_active_phone", {"tenant_id", "phone", "name"}, R"("is_active" = 1)"},
            {"customers_active_name", {"tenant_id", "name", "phone"}, R"("is_active" = 1)"},
        },
    };
    return table;
}

}  // namespace velbay
