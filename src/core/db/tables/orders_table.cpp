#include "core/db/tables/orders_table.h"

namespace velbay {

const Table<OrderRow>& OrderRow::table()
{
    static const Table<OrderRow> table{
        "orders",
        QStringLiteral("OrderRow"),
        QStringLiteral("OrdersCompanion"),
        {
            column("id", &OrderRow::id),
            column("local_id", &OrderRow::localId, {.defaultSql = "0"}),
            column("tenant_id", &OrderRow::tenantId),
            column("branch_id", &OrderRow::branchId),
            column("status", &OrderRow::status),
            column("total_piastres", &OrderRow::totalPiastres, {.defaultSql = "0"}),
            column("payment_method", &OrderRow::paymentMethod),
            column("cashier_id", &OrderRow::cashierId),
            column("shift_id", &OrderRow::shiftId),
            column("customer_id", &OrderRow::customerId),
            column("sync_status", &OrderRow::syncStatus),
            column("server_order_number", &OrderRow::serverOrderNumber),
            column("local_order_number", &OrderRow::localOrderNumber),
            column("order_discount_piastres", &OrderRow::orderDiscountPiastres, {.defaultSql = "0"}),
            column("payments_json", &OrderRow::paymentsJson, {.defaultSql = "'[]'"}),
            column("created_at_utc_ms", &OrderRow::createdAtUtcMs),
            column("updated_at_utc_ms", &OrderRow::updatedAtUtcMs),
            column("parent_order_id", &OrderRow::parentOrderId),
            column("order_type", &OrderRow::orderType),
            column("table_id", &OrderRow::tableId),
            column("delivery_fee_piastres", &OrderRow::deliveryFeePiastres, {.defaultSql = "0"}),
            column("customer_name", &OrderRow::customerName),
            column("customer_phone", &OrderRow::customerPhone),
            column("customer_address", &OrderRow::customerAddress),
            column("channel_ref", &OrderRow::channelRef),
            column("channel_name", &OrderRow::channelName),
            column("tip_piastres", &OrderRow::tipPiastres, {.defaultSql = "0"}),
            column("settlement_conflict", &OrderRow::settlementConflict, {.defaultSql = "0"}),
        },
        // Without these, each of the queries below scans every order the till ever took: a shift's orders
        // (close-shift summary, orders history), the branch's orders of today (the daily number), its open
        // orders (closing a shift) and its orders still waiting for a server number (re-run after every
        // order write). See bench/tables_bench.cpp. The daily number, taken inside every sale's
        // transaction, reads its two numbers from the index itself instead of every order row of today.
        {
            {"orders_tenant_shift", {"tenant_id", "shift_id"}},
            {"orders_branch_created_numbers",
             {"branch_id", "created_at_utc_ms", "server_order_number", "local_order_number"}},
            {"orders_branch_status", {"branch_id", "status"}},
            {"orders_branch_unnumbered", {"branch_id", "server_order_number", "created_at_utc_ms"}},
        },
    };
    return table;
}

Partial<OrderRow> newOrderInsert(const QString& id, const QString& tenantId, const QString& branchId,
                                 const QString& status, const QString& cashierId, const QString& shiftId,
                                 std::int64_t createdAtUtcMs, std::int64_t updatedAtUtcMs)
{
    return Partial<OrderRow>()
        .set(&OrderRow::id, id)
        .set(&OrderRow::tenantId, tenantId)
        .set(&OrderRow::branchId, branchId)
        .set(&OrderRow::status, status)
        .set(&OrderRow::cashierId, cashierId)
        .set(&OrderRow::shiftId, shiftId)
        .set(&OrderRow::syncStatus, OrderSyncStatus::pending)
        .set(&OrderRow::createdAtUtcMs, createdAtUtcMs)
        .set(&OrderRow::updatedAtUtcMs, updatedAtUtcMs);
}

}  // namespace velbay
