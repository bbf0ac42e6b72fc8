/*
 * Describes the "order_items" table and builds the partial row from which a new order line is
 * inserted. The two halves depend on each other: a column that is neither optional nor given a SQL
 * default has to be among the values the insert form takes.
 */
#include "core/db/tables/order_items_table.h"

namespace velbay {

const Table<OrderItemRow>& OrderItemRow::table()
{
    // defaultSql is SQL text, so string defaults carry their own single quotes: 'pending' and
    // '[]', but a bare 0. Each one repeats the field's initial value in the header. The foreign
    // key ties a line to an existing order and would remove the lines along with their order.
    static const Table<OrderItemRow> table{
        "order_items",
        QStringLiteral("OrderItemRow"),
        QStringLiteral("OrderItemsCompanion"),
        {
            column("id", &OrderItemRow::id),
            column("order_id", &OrderItemRow::orderId, {.constraint = "REFERENCES orders (id) ON DELETE CASCADE"}),
            column("product_id", &OrderItemRow::productId),
            column("qty", &OrderItemRow::qty),
            column("unit_price_piastres", &OrderItemRow::unitPricePiastres),
            column("discount_piastres", &OrderItemRow::discountPiastres, {.defaultSql = "0"}),
            column("notes", &OrderItemRow::notes),
            column("item_status", &OrderItemRow::itemStatus, {.defaultSql = "'pending'"}),
            column("marked_at_utc_ms", &OrderItemRow::markedAtUtcMs),
            column("kitchen_printer_ids_json", &OrderItemRow::kitchenPrinterIdsJson, {.defaultSql = "'[]'"}),
            column("kitchen_printed", &OrderItemRow::kitchenPrinted, {.defaultSql = "0"}),
            column("modifier_summary_ar", &OrderItemRow::modifierSummaryAr),
            column("modifier_summary_en", &OrderItemRow::modifierSummaryEn),
            column("category_id", &OrderItemRow::categoryId),
            column("name_snapshot_ar", &OrderItemRow::nameSnapshotAr),
            column("name_snapshot_en", &OrderItemRow::nameSnapshotEn),
            column("modifier_ids_json", &OrderItemRow::modifierIdsJson, {.defaultSql = "'[]'"}),
        },
        // Receipts, the refund sheet and every order document read an order's lines.
        {{"order_items_order", {"order_id"}}},
    };
    return table;
}

Partial<OrderItemRow> newOrderItemInsert(const QString& id, const QString& orderId, const QString& productId,
                                         std::int64_t qty, std::int64_t unitPricePiastres)
{
    // These five are exactly the columns without a SQL default whose fields are not optional. A
    // new required column needs a parameter here too, or a default above.
    return Partial<OrderItemRow>()
        .set(&OrderItemRow::id, id)
        .set(&OrderItemRow::orderId, orderId)
        .set(&OrderItemRow::productId, productId)
        .set(&OrderItemRow::qty, qty)
        .set(&OrderItemRow::unitPricePiastres, unitPricePiastres);
}

}  // namespace velbay
