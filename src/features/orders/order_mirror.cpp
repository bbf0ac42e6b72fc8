/*
 * Brings one cloud order document into the till's order and item rows. localOrderStateOf() notes
 * the local row and any undelivered change, CloudOrder::of() reduces the document to a server
 * number and, if it is whole, its JSON, and applyCloudOrder() compares the noted state with the
 * present one to decide what may be written. mirroredOrderRow() and mirroredItems() only compute
 * rows from their arguments; the writing is done in applyCloudOrder(). The first state must be
 * taken before the document is read, or a local change made during the read would go unnoticed.
 */
#include "features/orders/order_mirror.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/models/cart.h"
#include "core/models/json_fields.h"
#include "core/repositories/document_fields.h"
#include "core/repositories/order_document.h"

#include <QHash>
#include <QSet>

namespace velbay {
namespace {

using namespace json_fields;

// Given to local lines the cloud no longer lists, and compared against so that a line already
// voided is not written again.
const QString kVoidedItem = QStringLiteral("voided");

// The sync queue is searched by this text, so it must match the target its entries are stored
// under; otherwise a waiting change would look delivered and could be overwritten.
QString orderTarget(const QString& tenantId, const QString& orderId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId).toString();
}

bool holds(const nlohmann::json& object, const char* key)
{
    return object.contains(key);
}

// A member the document holds replaces the local value (null clears it); one it lacks keeps it.
void takeText(const nlohmann::json& object, const char* key, std::optional<QString>& into)
{
    if (holds(object, key)) {
        into = optionalText(object, key);
    }
}

// Chosen when the row's field is a plain QString, which cannot be cleared: a null leaves the local
// text as it was, unlike in the overload above.
void takeText(const nlohmann::json& object, const char* key, QString& into)
{
    if (const auto text = optionalText(object, key)) {
        into = *text;
    }
}

// Zero is written only when the document really holds it; without a number the local value stays.
void takeInteger(const nlohmann::json& object, const char* key, std::int64_t& into)
{
    if (const auto number = optionalTruncatedInteger(object, key)) {
        into = *number;
    }
}

// The line as the cart it came from would have it: its configuration is summarised the way a sale stores it.
CartLine configuredLine(const nlohmann::json& item)
{
    CartLine line;
    line.variantNameAr = optionalText(item, "variantName_snapshot_ar");
    line.variantNameEn = optionalText(item, "variantName_snapshot_en");
    line.modifiers = records<ModifierSelection>(optionalArray(item, "modifiers"));
    return line;
}

// The line comes in by value and is overlaid member by member, so the caller still has the
// original to compare the result with.
OrderItemRow mirroredItem(OrderItemRow item, const nlohmann::json& cloud)
{
    takeText(cloud, "productId", item.productId);
    takeInteger(cloud, "quantity", item.qty);
    takeInteger(cloud, "unitPrice_piastres", item.unitPricePiastres);
    takeInteger(cloud, "itemDiscount_piastres", item.discountPiastres);
    takeText(cloud, "notes", item.notes);
    takeText(cloud, "status", item.itemStatus);
    // The printers are stored as one JSON text, so the list is replaced as a whole: an empty list
    // clears them, a missing one keeps them.
    if (holds(cloud, "kitchenPrinterIds")) {
        item.kitchenPrinterIdsJson = QString::fromStdString(textArray(textList(cloud, "kitchenPrinterIds")).dump());
    }
    item.kitchenPrinted = boolean(cloud, "kitchenPrinted", item.kitchenPrinted);
    takeText(cloud, "categoryId", item.categoryId);
    takeText(cloud, "name_snapshot_ar", item.nameSnapshotAr);
    takeText(cloud, "name_snapshot_en", item.nameSnapshotEn);
    // The row stores finished summaries, so both languages are made anew as soon as one of the
    // members behind them is present; with none, the stored ones stay.
    if (holds(cloud, "modifiers") || holds(cloud, "variantName_snapshot_ar") ||
        holds(cloud, "variantName_snapshot_en")) {
        const CartLine line = configuredLine(cloud);
        item.modifierSummaryAr = line.configurationSummary(true);
        item.modifierSummaryEn = line.configurationSummary(false);
    }
    return item;
}

}  // namespace

LocalOrderState localOrderStateOf(Sql& sql, const QString& tenantId, const QString& orderId)
{
    return LocalOrderState{.row = OrdersDao(sql).findById(orderId),
                           .undelivered = SyncQueueDao(sql).hasUnfinishedFor(orderTarget(tenantId, orderId))};
}

CloudOrder CloudOrder::of(const cloud::DocumentSnapshot& document, const QString& tenantId, std::int64_t readAtMs)
{
    CloudOrder read{.id = document.id(),
                    .tenantId = tenantId,
                    .readAtMs = readAtMs,
                    .serverNumber = std::nullopt,
                    .order = std::nullopt};
    // With neither number nor order, applyCloudOrder() writes nothing for a missing document.
    if (!document.exists) {
        return read;
    }
    if (const cloud::Value* number = document.field(QStringLiteral("orderNumber"))) {
        read.serverNumber = document_fields::truncated(*number);
    }
    const cloud::Value* status = document.field(QStringLiteral("status"));
    const cloud::Value* items = document.field(QStringLiteral("items"));
    // mirroredItems() dereferences the "items" list without a check and relies on this test.
    if (status && status->stringValue() && items && items->arrayValue()) {
        read.order = cloud::valueToJson(cloud::Value(document.data));
    }
    return read;
}

OrderRow mirroredOrderRow(const std::optional<OrderRow>& base, const CloudOrder& cloud)
{
    OrderRow row;
    if (base) {
        row = *base;
    } else {
        row.id = cloud.id;
        row.tenantId = cloud.tenantId;
        // The read time only stands in until the document gives better times below.
        row.createdAtUtcMs = cloud.readAtMs;
        row.updatedAtUtcMs = cloud.readAtMs;
    }
    if (!cloud.order) {
        return row;
    }
    const nlohmann::json& order = *cloud.order;
    if (!base) {
        // Only a new row takes where and when the order was made; the till's own number stays its own.
        takeText(order, "branchId", row.branchId);
        // The order of these two matters, as the later one wins: with localCreatedAt 1000,
        // createdAt 1200 and a read at 5000 the row gets 1200; without createdAt it gets 1000, and
        // with neither it stays 5000.
        takeInteger(order, "localCreatedAt", row.createdAtUtcMs);
        takeInteger(order, "createdAt", row.createdAtUtcMs);
        takeText(order, "parentOrderId", row.parentOrderId);
    }
    takeText(order, "status", row.status);
    // The till that took the payment owns the sale: its shift counts the takings, not this one.
    takeText(order, "shiftId", row.shiftId);
    takeText(order, "cashierId", row.cashierId);
    takeInteger(order, "total_piastres", row.totalPiastres);
    // The till keeps the order discount and the promotions as one amount, as its sale stored them.
    if (holds(order, "discount_piastres") || holds(order, "promoDiscount_piastres")) {
        row.orderDiscountPiastres =
            truncatedInteger(order, "discount_piastres", 0) + truncatedInteger(order, "promoDiscount_piastres", 0);
    }
    takeInteger(order, "deliveryFee_piastres", row.deliveryFeePiastres);
    takeInteger(order, "tip_piastres", row.tipPiastres);
    // Decoded into tenders and encoded again, so the row holds the till's own form of them and not
    // the document's text.
    if (const nlohmann::json* payments = optionalArray(order, "payments")) {
        row.paymentsJson = encodePayments(storedTenders(QString::fromStdString(payments->dump())));
    }
    takeText(order, "paymentMethodSummary", row.paymentMethod);
    takeText(order, "customerId", row.customerId);
    takeText(order, "customerName", row.customerName);
    takeText(order, "customerPhone", row.customerPhone);
    takeText(order, "customerAddress", row.customerAddress);
    takeText(order, "channelRef", row.channelRef);
    takeText(order, "channelName", row.channelName);
    takeText(order, "tableId", row.tableId);
    takeText(order, "type", row.orderType);
    takeInteger(order, "updatedAt", row.updatedAtUtcMs);
    // A document without a number neither clears a known one nor marks the row as synced.
    if (cloud.serverNumber) {
        row.serverOrderNumber = cloud.serverNumber;
        row.syncStatus = OrderSyncStatus::synced;
    }
    return row;
}

// For local lines A, B and C and a cloud list of A changed, B unchanged and D, the answer is A, D
// and then C voided.
std::vector<OrderItemRow> mirroredItems(const std::vector<OrderItemRow>& local, const CloudOrder& cloud)
{
    std::vector<OrderItemRow> changed;
    // No order means the lines are unknown, not gone. An empty list in a whole order, by contrast,
    // voids every local line.
    if (!cloud.order) {
        return changed;
    }
    QHash<QString, OrderItemRow> byId;
    for (const OrderItemRow& item : local) {
        byId.insert(item.id, item);
    }
    QSet<QString> listed;
    for (const nlohmann::json& entry : *optionalArray(*cloud.order, "items")) {
        const std::optional<QString> id = entry.is_object() ? optionalText(entry, "id") : std::nullopt;
        // Entries without an id cannot be matched and are passed over; of entries sharing an id,
        // the first counts.
        if (!id || listed.contains(*id)) {
            continue;
        }
        listed.insert(*id);
        const auto found = byId.constFind(*id);
        OrderItemRow base;
        if (found != byId.constEnd()) {
            base = *found;
        } else {
            base.id = *id;
            base.orderId = cloud.id;
            base.markedAtUtcMs = cloud.readAtMs;
        }
        OrderItemRow mirrored = mirroredItem(base, entry);
        if (found == byId.constEnd() || mirrored != *found) {
            changed.push_back(std::move(mirrored));
        }
    }
    for (const OrderItemRow& item : local) {
        // Skipping lines already voided lets a repeated read answer no changes, which
        // applyCloudOrder() needs to see that there is nothing to write.
        if (!listed.contains(item.id) && item.itemStatus != kVoidedItem) {
            OrderItemRow voided = item;
            voided.itemStatus = kVoidedItem;
            changed.push_back(std::move(voided));
        }
    }
    return changed;
}

bool applyCloudOrder(Sql& sql, const CloudOrder& cloud, const LocalOrderState& before, const QString& branchId)
{
    OrdersDao orders(sql);
    const LocalOrderState now = localOrderStateOf(sql, cloud.tenantId, cloud.id);
    // A change made here while the document was read, or still on its way, is newer than what the read holds.
    const bool mayMirror = cloud.order && !before.undelivered && !now.undelivered && now.row == before.row;
    // The number is stored even when mirroring is barred, but needs a local row to go into.
    if (cloud.serverNumber && now.row && now.row->serverOrderNumber != cloud.serverNumber) {
        orders.setServerNumber(cloud.id, *cloud.serverNumber);
    }
    // A payment this till took after another till had settled the order stays as taken: its tenders are in
    // this drawer and its shift must count them until the refund is made, while the cloud keeps the first.
    if (!mayMirror || (now.row && now.row->settlementConflict)) {
        return false;
    }
    // A document that names no branch is refused as well. An order the till already holds is
    // mirrored whatever branch the document names.
    if (!now.row && optionalText(*cloud.order, "branchId") != branchId) {
        return false;
    }
    // Read again because setServerNumber() may just have changed the row, which the copy in `now`
    // would not show.
    std::optional<OrderRow> current = orders.findById(cloud.id);
    const OrderRow row = mirroredOrderRow(current, cloud);
    const std::vector<OrderItemRow> items =
        mirroredItems(current ? orders.itemsFor(cloud.id) : std::vector<OrderItemRow>{}, cloud);
    // False also means that the rows already agree with the cloud, so nothing is written.
    if (current && row == *current && items.empty()) {
        return false;
    }
    orders.mirrorOrder(row, items);
    return true;
}

}  // namespace velbay
