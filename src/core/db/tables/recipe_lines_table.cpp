/*
 * Maps RecipeLineRow onto the "recipe_lines" table, one column per field. Nothing has a SQL
 * default, so a row must bring its own quantity; the variant is the one value that may be absent.
 */
#include "core/db/tables/recipe_lines_table.h"

namespace velbay {

const Table<RecipeLineRow>& RecipeLineRow::table()
{
    static const Table<RecipeLineRow> table{
        "recipe_lines",
        QStringLiteral("RecipeLineRow"),
        QStringLiteral("RecipeLinesCompanion"),
        {
            column("id", &RecipeLineRow::id),
            column("tenant_id", &RecipeLineRow::tenantId),
            column("product_id", &RecipeLineRow::productId),
            column("variant_id", &RecipeLineRow::variantId),
            column("item_id", &RecipeLineRow::itemId),
            column("qty_per_unit", &RecipeLineRow::qtyPerUnit),
            column("updated_at_utc_ms", &RecipeLineRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
