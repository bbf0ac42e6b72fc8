#pragma once

// Orders and their lines. Every statement that any part of the till runs on "orders" or "order_items"
// is a named function here; repositories compose them (inside AppDatabase::transaction where a change
// must be atomic) and never write SQL of their own.

#include "core/db/sql.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/watched_query.h"

#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

// What paying an order that is already stored (sent to the kitchen earlier) changes on it.
struct PaidOrderChanges {
    QString shiftId;  // the shift that takes the payment owns the sale, whichever shift sent it
    std::int64_t totalPiastres = 0;
    QString paymentMethod;  // the tender summary
    QString paymentsJson = QStringLiteral("[]");
    std::int64_t orderDiscountPiastres = 0;
    std::int64_t deliveryFeePiastres = 0;
    std::optional<QString> customerName;  // written as given: none stores NULL
    std::optional<QString> customerPhone;
    std::optional<QString> customerAddress;
    std::optional<QString> channelRef;
    std::optional<QString> channelName;
};

class OrdersDao {
public:
    static constexpr int unnumberedLimit = 60;

    explicit OrdersDao(Sql& sql) : m_sql(sql) {}

    // ---- writes ----

    // The order, then each line in list order, all or nothing: alone in a transaction of its own, inside a
    // caller's as part of it (a failure midway must end the caller's transaction too).
    void insertOrderWithItems(const Partial<OrderRow>& order, const std::vector<Partial<OrderItemRow>>& items);
    // The server's number, and sync status "synced"; nothing else changes. Returns the rows changed.
    int setServerNumber(const QString& id, std::int64_t number);
    // Sync status "synced" again, only for an order that has the server's number. Returns the rows changed.
    int markSyncedIfNumbered(const QString& id);
    // Every other writer marks the order "pending" again and stamps its update time.
    int markPaid(const QString& id, const PaidOrderChanges& changes, std::int64_t nowMs);
    int markOnAccount(const QString& id, std::int64_t totalPiastres, const std::optional<QString>& customerId,
                      std::int64_t nowMs);
    // House-account settlement: paid, in the settling shift.
    int settleAccount(const QString& id, const QString& paymentMethod, const QString& paymentsJson,
                      const QString& shiftId, std::int64_t nowMs);
    int markSentToKitchen(const QString& id, std::int64_t totalPiastres, std::int64_t nowMs);
    int markVoided(const QString& id, std::int64_t nowMs);
    // "refunded" or "partially_refunded".
    int setRefundStatus(const QString& id, const QString& status, std::int64_t nowMs);
    // This till's settlement of the order met another till's in the cloud; nothing else changes.
    int markSettlementConflict(const QString& id);

    // A line added to a stored order by a later kitchen send.
    void insertItem(const Partial<OrderItemRow>& item);
    // A later kitchen send changed a line's quantity; nothing else of the line changes.
    int setItemQty(const QString& itemId, std::int64_t qty);
    // Paying an order rewrites a stored line with what the paid cart says of it.
    int updateItem(const QString& itemId, const Partial<OrderItemRow>& changes);
    int deleteItem(const QString& itemId);
    // Another till's change of an order, as the cloud holds it, written over this till's copy: the whole row
    // (a member the cloud cleared is cleared here too) and the lines given, each inserted or written whole,
    // all or nothing.
    void mirrorOrder(const OrderRow& order, const std::vector<OrderItemRow>& items);

    // ---- reads ----

    std::optional<OrderRow> findById(const QString& id);
    // The newest order of the table still "sent_to_kitchen": the one its kitchen sends are adding to.
    std::optional<OrderRow> openKitchenOrderOfTable(const QString& tableId);
    // The order's lines, in no defined order.
    std::vector<OrderItemRow> itemsFor(const QString& orderId);
    // Orders of the tenant and branch still waiting for the server's number, newest first, at most 60.
    std::vector<OrderRow> listUnnumbered(const QString& tenantId, const QString& branchId);
    // Every order of the shift (any branch, any status), newest first.
    std::vector<OrderRow> listByShift(const QString& tenantId, const QString& shiftId);
    // The same orders with only what the takings of a shift are made of read: status, total, payment method,
    // tenders, a settlement conflict and the numbers that name the order; every other member keeps its default. A
    // fraction of the whole rows' cost on a busy shift.
    std::vector<OrderRow> takingsByShift(const QString& tenantId, const QString& shiftId);
    // Orders of the branch in "open", "sent_to_kitchen" or "ready", whatever their shift or cashier.
    std::int64_t countOpenOrders(const QString& tenantId, const QString& branchId);
    // The largest of (server number, else local number, else 0) over the branch's orders created at or
    // after `startUtcMs`, any tenant; 0 when there is none.
    std::int64_t maxOrderNumberSince(const QString& branchId, std::int64_t startUtcMs);
    // The branch's next daily number: one more than the largest number of today, where today is the
    // calendar day of `nowMs` in `zone` (the machine's zone unless a test gives another).
    std::int64_t nextDailyOrderNumber(const QString& branchId, std::int64_t nowMs,
                                      const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The ids of the branch's orders in `status`.
    std::vector<QString> idsWithStatus(const QString& tenantId, const QString& branchId, const QString& status);
    // House-account orders of the branch, newest first.
    std::vector<OrderRow> listOnAccount(const QString& tenantId, const QString& branchId);
    // Sum of the totals of the "paid" partial-payment children of an order; 0 when none.
    std::int64_t sumPaidChildTotals(const QString& parentOrderId);

    // ---- watched: re-run after every committed write to "orders" ----

    static std::unique_ptr<Watched<std::optional<OrderRow>>> watchById(AppDatabase& db, const QString& id);
    static std::unique_ptr<Watched<std::vector<OrderRow>>> watchUnnumbered(AppDatabase& db, const QString& tenantId,
                                                                           const QString& branchId);
    static std::unique_ptr<Watched<std::vector<OrderRow>>> watchByShift(AppDatabase& db, const QString& tenantId,
                                                                        const QString& shiftId);
    static std::unique_ptr<Watched<std::vector<OrderRow>>> watchOnAccount(AppDatabase& db, const QString& tenantId,
                                                                          const QString& branchId);

private:
    Sql& m_sql;
};

}  // namespace velbay
