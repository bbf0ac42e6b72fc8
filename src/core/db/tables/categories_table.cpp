/*
 * Maps the categories table to CategoryRow through one shared description, built on first use.
 */
#include "core/db/tables/categories_table.h"

namespace velbay {

const Table<CategoryRow>& CategoryRow::table()
{
    // The defaults matter only when a partial row leaves the column absent. A CategoryRow written
    // through its column map sends sortOrder and isActive itself, even when they are 0 and true.
    static const Table<CategoryRow> table{
        "categories",
        QStringLiteral("CategoryRow"),
        QStringLiteral("CategoriesCompanion"),
        {
            column("id", &CategoryRow::id),
            column("tenant_id", &CategoryRow::tenantId),
            column("name_ar", &CategoryRow::nameAr),
            column("name_en", &CategoryRow::nameEn),
            column("sort_order", &CategoryRow::sortOrder, {.defaultSql = "0"}),
            column("is_active", &CategoryRow::isActive, {.defaultSql = "1"}),
            column("image_url", &CategoryRow::imageUrl),
            column("parent_id", &CategoryRow::parentId),
            column("updated_at_utc_ms", &CategoryRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
