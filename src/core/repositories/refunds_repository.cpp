/*
 * Turns one refund into a local row, a refund status for its order and queued operations, and sums
 * an order's refunds. Ids, times and the row are fixed before the transaction starts; inside it
 * the insert comes first, because the sum that picks the status reads the table. The same time
 * stamps the row, the status and the queue entries, so the till and the cloud agree on when it
 * happened.
 */
#include "core/repositories/refunds_repository.h"

#include "core/db/daos/orders_dao.h"
#include "core/db/daos/refunds_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/models/json_fields.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using json_fields::textOrNull;
using json_fields::utf8;

// Builds the "refund" member of the queued operation. It also carries the lines and the restock
// choice, which recordRefund does not set on the local row.
Json refundBody(const RefundInput& in, const QString& id, std::int64_t nowMs)
{
    // Starts as an array, so a refund without lines sends [] and not null.
    Json lines = Json::array();
    for (const RefundLine& line : in.lines) {
        Json entry;
        entry["productId"] = utf8(line.productId);
        entry["qty"] = line.qty;
        lines.push_back(std::move(entry));
    }
    Json body;
    body["id"] = utf8(id);
    body["tenantId"] = utf8(in.tenantId);
    body["branchId"] = utf8(in.branchId);
    body["orderId"] = utf8(in.orderId);
    body["shiftId"] = utf8(in.shiftId);
    body["cashierId"] = utf8(in.cashierId);
    body["amount_piastres"] = in.amountPiastres;
    body["method"] = utf8(in.method);
    body["cashLike"] = in.cashLike;
    body["originalMethods"] = json_fields::textArray(in.originalMethods);
    body["byUserId"] = utf8(in.byUserId);
    body["approverUserId"] = textOrNull(in.approverUserId);
    body["reason"] = textOrNull(in.reason);
    body["restock"] = in.restock;
    body["lines"] = std::move(lines);
    body["stockRestored"] = false;  // the back office restores stock, never the till
    body["createdAt"] = nowMs;
    return body;
}

}  // namespace

RefundsRepository::RefundsRepository(AppDatabase& db, Clock& clock) : m_db(db), m_clock(clock) {}

QCoro::Task<RefundRow> RefundsRepository::recordRefund(RefundInput input)
{
    const std::int64_t now = m_clock.nowMs();
    RefundRow row;
    // Made once, here: the row, the read-back and the queued body must all name the same refund.
    row.id = newId();
    row.tenantId = input.tenantId;
    row.branchId = input.branchId;
    row.orderId = input.orderId;
    row.shiftId = input.shiftId;
    row.cashierId = input.cashierId;
    row.amountPiastres = input.amountPiastres;
    row.method = input.method;
    row.cashLike = input.cashLike;
    row.originalMethodsJson = QString::fromStdString(json_fields::textArray(input.originalMethods).dump());
    row.byUserId = input.byUserId;
    row.approverUserId = input.approverUserId;
    row.reason = input.reason;
    row.createdAtUtcMs = now;
    // The sum and the status share the insert's transaction, so two refunds of one order at once both count.
    const auto write = [input, row, now](Sql& sql) {
        RefundsDao refunds(sql);
        refunds.insert(row);
        std::optional<QString> orderStatus;
        OrdersDao orders(sql);
        if (const auto order = orders.findById(input.orderId)) {
            // The new row is already in this sum. With a total of 10000 and an earlier refund of
            // 4000, a refund of 5000 gives 9000, still partial; one of 6000 gives 10000, which is
            // not below the total, so the order is refunded.
            const Piastres refunded = refunds.totalRefundedFor(input.orderId);
            orderStatus = refunded < order->totalPiastres ? OrderStatus::partiallyRefunded : OrderStatus::refunded;
            orders.setRefundStatus(input.orderId, *orderStatus, now);
        }
        RefundRow stored = refunds.findById(row.id).value_or(row);

        SyncQueueDao queue(sql);
        Json create;
        create["tenantId"] = utf8(input.tenantId);
        create["refund"] = refundBody(input, row.id, now);
        queue.enqueue(syncop::queueRow(syncop::refundCreate, create, now));
        // Set only when the order was found above, so an unknown order gets no status patch.
        if (orderStatus) {
            Json patch;
            patch["tenantId"] = utf8(input.tenantId);
            patch["status"] = utf8(*orderStatus);
            patch["refundedAt"] = now;
            patch["updatedAt"] = now;
            queue.enqueue(syncop::queueRow(syncop::orderUpdate,
                                           syncop::orderUpdateEnvelope(input.tenantId, input.orderId, std::move(patch)),
                                           now));
        }
        return stored;
    };
    co_return co_await m_db.transaction(write);
}

QCoro::Task<Piastres> RefundsRepository::totalRefundedFor(QString orderId)
{
    co_return co_await m_db.run(&RefundsDao::totalRefundedFor, orderId);
}

}  // namespace velbay
