/*
 * Maps ProductRow onto the "products" table. Identity, names, price, category and update time have
 * no SQL default and must come with the row, while stock, availability and the JSON columns fall
 * back to the same values the struct starts with.
 */
#include "core/db/tables/products_table.h"

namespace velbay {

const Table<ProductRow>& ProductRow::table()
{
    // Lists default to '[]' and the price maps, keyed by id, to '{}', so a reader meets the
    // expected JSON type even when nothing was set. stock_min_threshold has no default on purpose
    // of meaning: none says untracked, which a 0 could not express.
    static const Table<ProductRow> table{
        "products",
        QStringLiteral("ProductRow"),
        QStringLiteral("ProductsCompanion"),
        {
            column("id", &ProductRow::id),
            column("tenant_id", &ProductRow::tenantId),
            column("branch_id", &ProductRow::branchId),
            column("name_ar", &ProductRow::nameAr),
            column("name_en", &ProductRow::nameEn),
            column("price_piastres", &ProductRow::pricePiastres),
            column("category_id", &ProductRow::categoryId),
            column("barcode", &ProductRow::barcode),
            column("stock_qty", &ProductRow::stockQty, {.defaultSql = "0.0"}),
            column("stock_min_threshold", &ProductRow::stockMinThreshold),
            column("is_available", &ProductRow::isAvailable, {.defaultSql = "1"}),
            column("variants_json", &ProductRow::variantsJson, {.defaultSql = "'[]'"}),
            column("modifier_groups_json", &ProductRow::modifierGroupsJson, {.defaultSql = "'[]'"}),
            column("kitchen_printer_ids_json", &ProductRow::kitchenPrinterIdsJson, {.defaultSql = "'[]'"}),
            column("channel_prices_json", &ProductRow::channelPricesJson, {.defaultSql = "'{}'"}),
            column("branch_prices_json", &ProductRow::branchPricesJson, {.defaultSql = "'{}'"}),
            column("image_url", &ProductRow::imageUrl),
            column("updated_at_utc_ms", &ProductRow::updatedAtUtcMs),
        },
    };
    return table;
}

}  // namespace velbay
