/*
 * Moves an order through its life with single UPDATEs by id: kitchen, payment, account, void and
 * refund. Each of these local status changes starts from touched(), which puts the order back to
 * pending; setServerNumber() or markSyncedIfNumbered() ends that state. No update tests the
 * earlier status, so callers decide which step is allowed, and a result of 0 tells them that no
 * row matched. Writes that span an order and its items run as one unit. The watch methods rerun
 * the plain reads of this class on the worker.
 */
#include "core/db/daos/orders_dao.h"

#include "core/utils/datetime.h"

namespace velbay {

namespace {

// The common start of the local status changes: callers chain their own columns onto it, so the
// new status, the pending mark and the update time land in one statement.
Partial<OrderRow> touched(std::int64_t nowMs)
{
    return Partial<OrderRow>()
        .set(&OrderRow::syncStatus, OrderSyncStatus::pending)
        .set(&OrderRow::updatedAtUtcMs, nowMs);
}

// Serves orders and order items alike, as both tables have an "id" column; the id is the one
// argument bound to it.
constexpr const char* byId = R"("id" = ?)";

}  // namespace

void OrdersDao::insertOrderWithItems(const Partial<OrderRow>& order, const std::vector<Partial<OrderItemRow>>& items)
{
    // The items stand or fall with their order: an exception at the third item also takes back the
    // order and the first two. These are plain inserts, so an id already stored is such a failure.
    m_sql.atomically([&](Sql& sql) {
        sql.insert(order);
        for (const auto& item : items) {
            sql.insert(item);
        }
    });
}

int OrdersDao::setServerNumber(const QString& id, std::int64_t number)
{
    // The number and the synced mark go in together, so a reader never meets the new number on an
    // order still pending from before. The update time is left alone.
    return m_sql.update(Partial<OrderRow>()
                            .set(&OrderRow::serverOrderNumber, number)
                            .set(&OrderRow::syncStatus, OrderSyncStatus::synced),
                        byId, id);
}

int OrdersDao::markSyncedIfNumbered(const QString& id)
{
    // The test for a number sits inside the UPDATE, leaving no gap between check and write. A
    // result of 0 means either an unknown id or an order still without a server number.
    return m_sql.update(Partial<OrderRow>().set(&OrderRow::syncStatus, OrderSyncStatus::synced),
                        R"("id" = ? AND "server_order_number" IS NOT NULL)", id);
}

int OrdersDao::markPaid(const QString& id, const PaidOrderChanges& changes, std::int64_t nowMs)
{
    // The order joins the paying shift here, which is what makes listByShift() and
    // takingsByShift() return it under that shift.
    return m_sql.update(touched(nowMs)
                            .set(&OrderRow::status, OrderStatus::paid)
                            .set(&OrderRow::shiftId, changes.shiftId)
                            .set(&OrderRow::totalPiastres, changes.totalPiastres)
                            .set(&OrderRow::paymentMethod, changes.paymentMethod)
                            .set(&OrderRow::orderDiscountPiastres, changes.orderDiscountPiastres)
                            .set(&OrderRow::paymentsJson, changes.paymentsJson)
                            .set(&OrderRow::deliveryFeePiastres, changes.deliveryFeePiastres)
                            .set(&OrderRow::customerName, changes.customerName)
                            .set(&OrderRow::customerPhone, changes.customerPhone)
                            .set(&OrderRow::customerAddress, changes.customerAddress)
                            .set(&OrderRow::channelRef, changes.channelRef)
                            .set(&OrderRow::channelName, changes.channelName),
                        byId, id);
}

int OrdersDao::markSettlementConflict(const QString& id)
{
    // Raises the flag alone: status, sync status and update time keep their values, as this does
    // not start from touched().
    return m_sql.update(Partial<OrderRow>().set(&OrderRow::settlementConflict, true), byId, id);
}

int OrdersDao::markOnAccount(const QString& id, std::int64_t totalPiastres, const std::optional<QString>& customerId,
                             std::int64_t nowMs)
{
    // Shift and payment columns stay as they were; settleAccount() fills them when the money comes
    // in.
    return m_sql.update(touched(nowMs)
                            .set(&OrderRow::status, OrderStatus::onAccount)
                            .set(&OrderRow::totalPiastres, totalPiastres)
                            .set(&OrderRow::customerId, customerId),
                        byId, id);
}

int OrdersDao::settleAccount(const QString& id, const QString& paymentMethod, const QString& paymentsJson,
                             const QString& shiftId, std::int64_t nowMs)
{
    // The total is not written, so the one set by markOnAccount() stands. The shift becomes the
    // one that took the money.
    return m_sql.update(touched(nowMs)
                            .set(&OrderRow::status, OrderStatus::paid)
                            .set(&OrderRow::paymentMethod, paymentMethod)
                            .set(&OrderRow::shiftId, shiftId)
                            .set(&OrderRow::paymentsJson, paymentsJson),
                        byId, id);
}

int OrdersDao::markSentToKitchen(const QString& id, std::int64_t totalPiastres, std::int64_t nowMs)
{
    // This status is the one openKitchenOrderOfTable() looks for, so any later status change takes
    // the order off its table there.
    return m_sql.update(
        touched(nowMs).set(&OrderRow::status, OrderStatus::sentToKitchen).set(&OrderRow::totalPiastres, totalPiastres),
        byId, id);
}

int OrdersDao::markVoided(const QString& id, std::int64_t nowMs)
{
    return m_sql.update(touched(nowMs).set(&OrderRow::status, OrderStatus::voided), byId, id);
}

int OrdersDao::setRefundStatus(const QString& id, const QString& status, std::int64_t nowMs)
{
    // The status is stored as given, without a check that it is a refund status.
    return m_sql.update(touched(nowMs).set(&OrderRow::status, status), byId, id);
}

void OrdersDao::insertItem(const Partial<OrderItemRow>& item)
{
    // This and the next three methods write order items only; a changed order total has to be
    // written through an order method.
    m_sql.insert(item);
}

int OrdersDao::setItemQty(const QString& itemId, std::int64_t qty)
{
    return m_sql.update(Partial<OrderItemRow>().set(&OrderItemRow::qty, qty), byId, itemId);
}

int OrdersDao::updateItem(const QString& itemId, const Partial<OrderItemRow>& changes)
{
    return m_sql.update(changes, byId, itemId);
}

int OrdersDao::deleteItem(const QString& itemId)
{
    return m_sql.remove<OrderItemRow>(byId, itemId);
}

void OrdersDao::mirrorOrder(const OrderRow& order, const std::vector<OrderItemRow>& items)
{
    m_sql.atomically([&](Sql& sql) {
        // The update matches by id and counts the row even when its values are the same, so the
        // insert runs only for an order not yet stored.
        if (sql.update(Partial<OrderRow>::whole(order), byId, order.id) == 0) {
            sql.insert(order);
        }
        // Items missing from the list are kept: with a and b stored and b and c given, b is
        // updated, c inserted and a stays.
        for (const OrderItemRow& item : items) {
            if (sql.update(Partial<OrderItemRow>::whole(item), byId, item.id) == 0) {
                sql.insert(item);
            }
        }
    });
}

std::optional<OrderRow> OrdersDao::openKitchenOrderOfTable(const QString& tableId)
{
    // If a table has several such orders the newest wins, and rowid decides between two of the
    // same millisecond.
    return m_sql.selectOne<OrderRow>(
        R"(WHERE "table_id" = ? AND "status" = ? ORDER BY "created_at_utc_ms" DESC, rowid DESC)", tableId,
        OrderStatus::sentToKitchen);
}

std::optional<OrderRow> OrdersDao::findById(const QString& id)
{
    return m_sql.selectOne<OrderRow>(R"(WHERE "id" = ?)", id);
}

std::vector<OrderItemRow> OrdersDao::itemsFor(const QString& orderId)
{
    return m_sql.select<OrderItemRow>(R"(WHERE "order_id" = ?)", orderId);
}

std::vector<OrderRow> OrdersDao::listUnnumbered(const QString& tenantId, const QString& branchId)
{
    // Orders beyond the limit are the oldest ones; they come into view as newer ones get their
    // numbers.
    return m_sql.select<OrderRow>(R"(WHERE "tenant_id" = ? AND "branch_id" = ? AND "server_order_number" IS NULL )"
                                  R"(ORDER BY "created_at_utc_ms" DESC LIMIT ?)",
                                  tenantId, branchId, unnumberedLimit);
}

std::vector<OrderRow> OrdersDao::listByShift(const QString& tenantId, const QString& shiftId)
{
    return m_sql.select<OrderRow>(R"(WHERE "tenant_id" = ? AND "shift_id" = ? ORDER BY "created_at_utc_ms" DESC)",
                                  tenantId, shiftId);
}

std::vector<OrderRow> OrdersDao::takingsByShift(const QString& tenantId, const QString& shiftId)
{
    std::vector<OrderRow> orders;
    // Reads seven columns instead of whole rows. The other fields, the id among them, keep their
    // defaults, so these rows must not be written back. The column numbers below follow the order
    // of this SELECT.
    m_sql.query(R"(SELECT "status", "total_piastres", "payment_method", "payments_json", "settlement_conflict", )"
                R"("server_order_number", "local_order_number" FROM "orders" )"
                R"(WHERE "tenant_id" = ? AND "shift_id" = ? ORDER BY "created_at_utc_ms" DESC)",
                {toSqlValue(tenantId), toSqlValue(shiftId)}, [&orders](const SQLite::Statement& statement) {
                    OrderRow& order = orders.emplace_back();
                    order.status = FieldTraits<QString>::fromSql(statement.getColumn(0));
                    order.totalPiastres = FieldTraits<std::int64_t>::fromSql(statement.getColumn(1));
                    order.paymentMethod = FieldTraits<std::optional<QString>>::fromSql(statement.getColumn(2));
                    order.paymentsJson = FieldTraits<QString>::fromSql(statement.getColumn(3));
                    order.settlementConflict = FieldTraits<bool>::fromSql(statement.getColumn(4));
                    order.serverOrderNumber = FieldTraits<std::optional<std::int64_t>>::fromSql(statement.getColumn(5));
                    order.localOrderNumber = FieldTraits<std::optional<std::int64_t>>::fromSql(statement.getColumn(6));
                    return true;
                });
    return orders;
}

std::int64_t OrdersDao::countOpenOrders(const QString& tenantId, const QString& branchId)
{
    // Paid, voided and on-account orders are not counted as open.
    return m_sql.scalar<std::int64_t>(R"(SELECT count("id") FROM "orders" WHERE "tenant_id" = ? AND "branch_id" = ? )"
                                      R"(AND "status" IN (?, ?, ?))",
                                      0, tenantId, branchId, OrderStatus::open, OrderStatus::sentToKitchen,
                                      OrderStatus::ready);
}

std::int64_t OrdersDao::maxOrderNumberSince(const QString& branchId, std::int64_t startUtcMs)
{
    // The server's number goes before the local one, and an order with neither counts as 0: server
    // 12 with local 9, local 14 alone and no number give 12, 14 and 0, so 14. With no orders max()
    // is NULL and the fallback 0 is returned.
    return m_sql.scalar<std::int64_t>(
        R"(SELECT max(coalesce("server_order_number", "local_order_number", 0)) FROM "orders" )"
        R"(WHERE "branch_id" = ? AND "created_at_utc_ms" >= ?)",
        0, branchId, startUtcMs);
}

std::int64_t OrdersDao::nextDailyOrderNumber(const QString& branchId, std::int64_t nowMs, const QTimeZone& zone)
{
    // The kept highest (core/db/schema.cpp) answers in one step; the day is counted only when the kept row
    // is of another day or was dropped by a write that may have lowered it, and the count is kept.
    const std::int64_t dayStart = startOfLocalDayMs(nowMs, zone);
    std::optional<std::int64_t> kept;
    // A row kept for another day does not match, which leaves `kept` empty and leads to the count
    // below.
    m_sql.query(R"(SELECT "highest" FROM "daily_order_numbers" WHERE "branch_id" = ? AND "day_start_utc_ms" = ?)",
                {toSqlValue(branchId), toSqlValue(dayStart)}, [&kept](const SQLite::Statement& statement) {
                    kept = statement.getColumn(0).getInt64();
                    return false;
                });
    if (!kept) {
        kept = maxOrderNumberSince(branchId, dayStart);
        // There is one row per branch, so the first count of a new day writes over the day before.
        m_sql.execute(R"(INSERT INTO "daily_order_numbers" ("branch_id", "day_start_utc_ms", "highest") )"
                      R"(VALUES (?, ?, ?) ON CONFLICT("branch_id") DO UPDATE SET )"
                      R"("day_start_utc_ms" = excluded."day_start_utc_ms", "highest" = excluded."highest")",
                      branchId, dayStart, *kept);
    }
    // A highest of 41 gives 42, and a day without orders gives 1. The number is not reserved: a
    // second call before the order is inserted returns it again, so both belong in one
    // transaction.
    return *kept + 1;
}

std::vector<QString> OrdersDao::idsWithStatus(const QString& tenantId, const QString& branchId, const QString& status)
{
    std::vector<QString> ids;
    // Fetches the ids alone and in no set order.
    m_sql.query(R"(SELECT "id" FROM "orders" WHERE "tenant_id" = ? AND "branch_id" = ? AND "status" = ?)",
                {toSqlValue(tenantId), toSqlValue(branchId), toSqlValue(status)},
                [&ids](const SQLite::Statement& statement) {
                    ids.push_back(FieldTraits<QString>::fromSql(statement.getColumn(0)));
                    return true;
                });
    return ids;
}

std::vector<OrderRow> OrdersDao::listOnAccount(const QString& tenantId, const QString& branchId)
{
    return m_sql.select<OrderRow>(
        R"(WHERE "tenant_id" = ? AND "branch_id" = ? AND "status" = ? ORDER BY "created_at_utc_ms" DESC)", tenantId,
        branchId, OrderStatus::onAccount);
}

std::int64_t OrdersDao::sumPaidChildTotals(const QString& parentOrderId)
{
    // Only paid children count: 3000 and 2000 paid with 1500 still open give 5000. Without a paid
    // child sum() is NULL and the fallback 0 is returned.
    return m_sql.scalar<std::int64_t>(
        R"(SELECT sum("total_piastres") FROM "orders" WHERE "parent_order_id" = ? AND "status" = ?)", 0, parentOrderId,
        OrderStatus::paid);
}

std::unique_ptr<Watched<std::optional<OrderRow>>> OrdersDao::watchById(AppDatabase& db, const QString& id)
{
    // Watches the orders table alone, so a change to the order's items does not by itself rerun
    // the read. The id is copied into the closure, which outlives this call.
    return watch<std::optional<OrderRow>>(db, {&OrderRow::table()},
                                          [=](Sql& sql) { return OrdersDao(sql).findById(id); });
}

std::unique_ptr<Watched<std::vector<OrderRow>>> OrdersDao::watchUnnumbered(AppDatabase& db, const QString& tenantId,
                                                                           const QString& branchId)
{
    // The limit applies afresh at each run, so an order that gets its number makes room for an
    // older one.
    return watch<std::vector<OrderRow>>(db, {&OrderRow::table()},
                                        [=](Sql& sql) { return OrdersDao(sql).listUnnumbered(tenantId, branchId); });
}

std::unique_ptr<Watched<std::vector<OrderRow>>> OrdersDao::watchByShift(AppDatabase& db, const QString& tenantId,
                                                                        const QString& shiftId)
{
    return watch<std::vector<OrderRow>>(db, {&OrderRow::table()},
                                        [=](Sql& sql) { return OrdersDao(sql).listByShift(tenantId, shiftId); });
}

std::unique_ptr<Watched<std::vector<OrderRow>>> OrdersDao::watchOnAccount(AppDatabase& db, const QString& tenantId,
                                                                          const QString& branchId)
{
    // An order leaves this list once settleAccount() marks it paid.
    return watch<std::vector<OrderRow>>(db, {&OrderRow::table()},
                                        [=](Sql& sql) { return OrdersDao(sql).listOnAccount(tenantId, branchId); });
}

}  // namespace velbay
