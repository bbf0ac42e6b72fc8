#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// Order statuses written or read by the till ("open", "pending" and "ready" are set elsewhere).
namespace OrderStatus {
inline const QString open = QStringLiteral("open");
inline const QString pending = QStringLiteral("pending");
inline const QString ready = QStringLiteral("ready");
inline const QString paid = QStringLiteral("paid");
inline const QString onAccount = QStringLiteral("on_account");
inline const QString sentToKitchen = QStringLiteral("sent_to_kitchen");
inline const QString voided = QStringLiteral("voided");
inline const QString refunded = QStringLiteral("refunded");
inline const QString partiallyRefunded = QStringLiteral("partially_refunded");

// An order in one of these states is over: nothing more is sold, paid or fired on it.
inline bool isSettled(const QString& status)
{
    return status == paid || status == voided || status == refunded || status == partiallyRefunded;
}
}  // namespace OrderStatus

// Local sync marker of an order: "pending" after every local change, "synced" once the server's number is in.
namespace OrderSyncStatus {
inline const QString pending = QStringLiteral("pending");
inline const QString synced = QStringLiteral("synced");
}  // namespace OrderSyncStatus

// One order created on this till; its lines are OrderItemRows.
struct OrderRow {
    QString id;
    std::int64_t localId = 0;  // never written; every row holds 0
    QString tenantId;
    QString branchId;
    QString status;
    std::int64_t totalPiastres = 0;
    std::optional<QString> paymentMethod;  // the one tender's method, "split", "on_account", or none
    QString cashierId;
    QString shiftId;
    std::optional<QString> customerId;
    QString syncStatus = OrderSyncStatus::pending;
    std::optional<std::int64_t> serverOrderNumber;
    std::optional<std::int64_t> localOrderNumber;  // the till's daily number
    std::int64_t orderDiscountPiastres = 0;
    QString paymentsJson = QStringLiteral("[]");  // the tenders
    std::int64_t createdAtUtcMs = 0;
    std::int64_t updatedAtUtcMs = 0;
    std::optional<QString> parentOrderId;  // set on the child order of a partial payment
    std::optional<QString> orderType;      // "dine_in", "takeaway", "delivery"
    std::optional<QString> tableId;
    std::int64_t deliveryFeePiastres = 0;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerAddress;
    std::optional<QString> channelRef;
    std::optional<QString> channelName;
    // The sale's tip, inside totalPiastres: a reprint shows it on its own untaxed row, as the sale's receipt did.
    std::int64_t tipPiastres = 0;
    // This till's settlement reached the cloud after another till had settled the order: both payments are
    // recorded against it, and this one is due back to the customer.
    bool settlementConflict = false;

    bool operator==(const OrderRow&) const = default;
    static const Table<OrderRow>& table();
};

// The insert form of a new order: the nine required values, sync status "pending"; set the rest as needed.
Partial<OrderRow> newOrderInsert(const QString& id, const QString& tenantId, const QString& branchId,
                                 const QString& status, const QString& cashierId, const QString& shiftId,
                                 std::int64_t createdAtUtcMs, std::int64_t updatedAtUtcMs);

}  // namespace velbay
