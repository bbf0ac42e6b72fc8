/*
 * Records sales, kitchen sends, account charges, partial payments and voids as rows of the local
 * database, and queues the matching cloud writes through the same transaction. The writing methods
 * read the clock once, copy their arguments into a lambda and hand it to the database. Inside it,
 * a settlement is first checked against the stored order, then the rows are written, then the
 * cloud document is queued. That order matters because enqueueOrderCommit reads numbers, creation
 * time and printed marks back from the rows. createFromCart instead builds everything beforehand
 * and fills in only the daily number inside. After a delivery, markSyncedAfterDelivery closes the
 * loop on the local row.
 */
#include "core/repositories/orders_repository.h"

#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/kitchen_print_marks_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/models/json_fields.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using json_fields::utf8;

// Stands where a tender summary would: an account charge has no tender yet. settleAccountOrder
// later sends the summary of the real tenders in its place.
const QString kOnAccount = QStringLiteral("on_account");

// An order paid, voided, refunded or charged to an account takes no further settlement: a second one would
// take its money twice (a moved table's order offered again, a sheet confirmed twice, another till's copy).
void refuseSecondSettlement(const std::optional<OrderRow>& stored)
{
    // An order with no local row passes, since it may have been sent from another till. For those
    // the "settles" flag on the queued write leaves the decision to the cloud side. Callers run
    // this before their first write, so a refusal leaves nothing half done.
    if (stored && (OrderStatus::isSettled(stored->status) || stored->status == OrderStatus::onAccount)) {
        throw OrderStateError(QStringLiteral("This order is already settled"));
    }
}

// The row of a cart line in a new order or a later kitchen send.
Partial<OrderItemRow> itemInsert(const CartLine& line, const QString& orderId, std::int64_t nowMs,
                                 const QString& itemStatus, bool kitchenPrinted)
{
    // The cart line's id becomes the row's id. Later sends, settlements and voids rely on that to
    // find the row of a line again. Names and configuration are copied as text, so the row keeps
    // what was sold even if the product is renamed afterwards.
    Partial<OrderItemRow> item =
        newOrderItemInsert(line.lineId, orderId, line.productId, line.quantity, line.unitPricePiastres)
            .set(&OrderItemRow::discountPiastres, line.itemDiscountPiastres)
            .set(&OrderItemRow::notes, line.notes)
            .set(&OrderItemRow::itemStatus, itemStatus)
            .set(&OrderItemRow::markedAtUtcMs, nowMs)
            .set(&OrderItemRow::kitchenPrinterIdsJson,
                 QString::fromStdString(json_fields::textArray(line.kitchenPrinterIds).dump()))
            .set(&OrderItemRow::modifierSummaryAr, line.configurationSummary(true))
            .set(&OrderItemRow::modifierSummaryEn, line.configurationSummary(false))
            .set(&OrderItemRow::categoryId, line.categoryId)
            .set(&OrderItemRow::nameSnapshotAr, std::optional<QString>(line.nameAr))
            .set(&OrderItemRow::nameSnapshotEn, std::optional<QString>(line.nameEn));
    // Set only for a printed line. Otherwise the column keeps whatever a new item row starts with.
    if (kitchenPrinted) {
        item.set(&OrderItemRow::kitchenPrinted, true);
    }
    return item;
}

// Decides the first status of the rows that itemInserts builds. A line without kitchen printers
// starts "ready" under both rules. They differ only for a line that has printers: "pending" under
// readyUnlessRouted, "ready" under allReady.
enum class ItemStatusRule {
    readyUnlessRouted,  // a paid cart that never went to the kitchen
    allReady,           // paid or charged after the kitchen send of another till
};

// Walks the live lines only, so the cart's voided lines get no row here. The rows start without a
// printed mark, since no caller of this function has printed anything itself.
std::vector<Partial<OrderItemRow>> itemInserts(const CartState& cart, const QString& orderId, std::int64_t nowMs,
                                               ItemStatusRule rule)
{
    std::vector<Partial<OrderItemRow>> items;
    items.reserve(static_cast<std::size_t>(cart.lines.size()));
    for (const CartLine& line : cart.lines) {
        const bool ready = rule == ItemStatusRule::allReady || line.kitchenPrinterIds.isEmpty();
        items.push_back(
            itemInsert(line, orderId, nowMs, ready ? QStringLiteral("ready") : QStringLiteral("pending"), false));
    }
    return items;
}

// Makes a stored order's lines those of the cart that settles it, so that its receipt and its records tell
// what was paid: a stored line takes the cart's quantity, price, discount, note and configuration and keeps
// its kitchen state; a line new since the kitchen send is added; a voided line stays as "voided". A line the
// cart lacks stays too: every stored line went to the kitchen, and a cart that lacks one (a tab saved before
// the send) must not erase what was cooked.
void replaceItemsWithCart(OrdersDao& orders, const CartState& cart, const QString& orderId, std::int64_t nowMs)
{
    // Rows by line id, read once before any change, so that each cart line can be told apart as
    // stored or new.
    QHash<QString, OrderItemRow> stored;
    for (const OrderItemRow& item : orders.itemsFor(orderId)) {
        stored.insert(item.id, item);
    }
    // Updates the row of a line, or inserts one if the order has none. Without a status, a stored
    // row keeps the one the kitchen gave it, and a new row starts "ready" or "pending" by whether
    // it has printers. A given status wins in both cases.
    const auto sync = [&](const CartLine& line, const std::optional<QString>& status) {
        const auto found = stored.constFind(line.lineId);
        if (found == stored.constEnd()) {
            const QString fresh =
                line.kitchenPrinterIds.isEmpty() ? QStringLiteral("ready") : QStringLiteral("pending");
            orders.insertItem(itemInsert(line, orderId, nowMs, status.value_or(fresh), false));
            return;
        }
        Partial<OrderItemRow> changes;
        changes.set(&OrderItemRow::qty, line.quantity)
            .set(&OrderItemRow::unitPricePiastres, line.unitPricePiastres)
            .set(&OrderItemRow::discountPiastres, line.itemDiscountPiastres)
            .set(&OrderItemRow::notes, line.notes)
            .set(&OrderItemRow::modifierSummaryAr, line.configurationSummary(true))
            .set(&OrderItemRow::modifierSummaryEn, line.configurationSummary(false));
        // Live lines pass no status, so a row the kitchen has already marked "ready" is not put
        // back to "pending" by a payment, and its mark time stays. Only a voided line changes
        // both.
        if (status) {
            changes.set(&OrderItemRow::itemStatus, *status).set(&OrderItemRow::markedAtUtcMs, nowMs);
        }
        orders.updateItem(line.lineId, changes);
        stored.remove(line.lineId);
    };
    for (const CartLine& line : cart.lines) {
        sync(line, std::nullopt);
    }
    // A partly voided line is in both lists under one id. With 3 sent and 1 voided, the live line
    // holds 2 and the voided entry 1. The live pass writes 2, and without this set the voided pass
    // would overwrite the row with quantity 1 and status "voided".
    QSet<QString> live;
    for (const CartLine& line : cart.lines) {
        live.insert(line.lineId);
    }
    for (const CartLine& line : cart.voidedLines) {
        // Part of a line voided: its row holds the units still sold, which the live line just wrote.
        if (!live.contains(line.lineId)) {
            sync(line, QStringLiteral("voided"));
        }
    }
}

// The cart as the kitchen has it: each line with its sent units only, lines with none left out.
CartState sentPartOf(CartState cart)
{
    // A line of 3 with 2 sent is kept as 2, a line of 1 with 2 sent is kept as 1, and a line with
    // 0 sent is dropped. The smaller number is taken so that units already removed from the cart
    // are not brought back. Totals asked of the result cover these lines only.
    QList<CartLine> sent;
    for (const CartLine& line : std::as_const(cart.lines)) {
        if (line.sentQty > 0) {
            sent.append(line.copyWith({.quantity = std::min(line.quantity, line.sentQty)}));
        }
    }
    cart.lines = std::move(sent);
    return cart;
}

// The tab and the marks that go with a kitchen send's order.
void writeKitchenSendRecord(Sql& sql, const KitchenSendRecord& record)
{
    // Runs in the transaction that writes the order, so the saved tab and the print marks appear
    // together with it or not at all. The marks stay until settleKitchenPrint deletes them by id.
    if (record.tab) {
        HeldCartsDao(sql).insert(*record.tab);
    }
    KitchenPrintMarksDao marks(sql);
    for (const KitchenPrintMarkRow& mark : record.marks) {
        marks.insert(mark);
    }
}

// The columns every new order of a cart takes from the session, the cart and the time.
Partial<OrderRow> cartOrderInsert(const CartState& cart, const QString& id, const PosSession& session,
                                  const QString& shiftId, const QString& status, Piastres totalPiastres,
                                  std::int64_t nowMs)
{
    // The total is a parameter because a settlement may override the cart's own, while discount
    // and tip still come from the cart. No daily number is set here. createFromCart and
    // createKitchenOrder add it once they have drawn one.
    return newOrderInsert(id, session.tenantId, session.branchId, status, session.cashierId, shiftId, nowMs, nowMs)
        .set(&OrderRow::totalPiastres, totalPiastres)
        .set(&OrderRow::orderDiscountPiastres, cart.discountPiastres())
        .set(&OrderRow::customerId, cart.customerId)
        .set(&OrderRow::orderType, std::optional<QString>(orderTypeWire(cart.orderType)))
        .set(&OrderRow::tableId, cart.tableId)
        .set(&OrderRow::tipPiastres, cart.tipPiastres);
}

// A stored order paid or charged now keeps the tip it was settled with, which its receipt prints.
void keepTip(Sql& sql, const QString& orderId, Piastres tipPiastres)
{
    // A separate update of one column, because the calls that mark a stored order paid or charged
    // are not given the tip.
    Partial<OrderRow> tip;
    tip.set(&OrderRow::tipPiastres, tipPiastres);
    sql.update(tip, R"("id" = ?)", orderId);
}

// A paid order adds what the receipt needs: the tenders, the customer's details and the channel.
Partial<OrderRow> paidOrderInsert(const CartState& cart, const QString& id, const PosSession& session,
                                  const QString& shiftId, Piastres totalPiastres, const QList<PaymentInput>& tenders,
                                  std::int64_t nowMs)
{
    // Builds on the common columns and fixes the status to paid. The summary and the tender list
    // come from the same tenders: one "cash" tender gives "cash", two tenders give "split", and
    // the list keeps the detail of both.
    return cartOrderInsert(cart, id, session, shiftId, OrderStatus::paid, totalPiastres, nowMs)
        .set(&OrderRow::paymentMethod, std::optional<QString>(summariseMethod(tenders)))
        .set(&OrderRow::paymentsJson, encodePayments(tenders))
        .set(&OrderRow::customerName, cart.customerName)
        .set(&OrderRow::customerPhone, cart.customerPhone)
        .set(&OrderRow::customerAddress, cart.customerAddress)
        .set(&OrderRow::channelRef, cart.channelRef)
        .set(&OrderRow::channelName, cart.channelName)
        .set(&OrderRow::deliveryFeePiastres, cart.deliveryFeePiastres);
}

void enqueue(Sql& sql, const QString& operation, const Json& envelope, std::int64_t nowMs)
{
    // Uses the caller's connection, so the queue row belongs to the transaction already open and
    // is committed or rolled back with the order's rows.
    SyncQueueDao(sql).enqueue(syncop::queueRow(operation, envelope, nowMs));
}

// One "payment.capture" per tender, in tender order.
std::vector<SyncQueueRow> paymentCaptureRows(const QString& orderId, const QString& branchId, const QString& cashierId,
                                             const QString& shiftId, const QString& tenantId,
                                             const QList<PaymentInput>& tenders, std::int64_t nowMs)
{
    // Kept apart from the queueing so that createFromCart can build the rows before it takes the
    // write lock. Each payment gets its id here and carries it in the queued envelope, so the id
    // is settled before the first delivery. No tenders give no rows.
    std::vector<SyncQueueRow> rows;
    for (const PaymentInput& tender : tenders) {
        Json envelope;
        envelope["tenantId"] = utf8(tenantId);
        envelope["payment"] = paymentDoc(newId(), orderId, branchId, shiftId, cashierId, tender, nowMs, tenantId);
        rows.push_back(syncop::queueRow(syncop::paymentCapture, envelope, nowMs));
    }
    return rows;
}

// The same rows for callers already inside a transaction. They queue the order's own write first,
// so the order stands ahead of its payments in the queue.
void enqueuePaymentCaptures(Sql& sql, const QString& orderId, const QString& branchId, const QString& cashierId,
                            const QString& shiftId, const QString& tenantId, const QList<PaymentInput>& tenders,
                            std::int64_t nowMs)
{
    SyncQueueDao queue(sql);
    for (const SyncQueueRow& row :
         paymentCaptureRows(orderId, branchId, cashierId, shiftId, tenantId, tenders, nowMs)) {
        queue.enqueue(row);
    }
}

// Wraps a document for the queue. The flags are written only when true, so a plain commit holds
// just the tenant and the order. Unprinted ids count only together with appendItems and are left
// out otherwise.
Json orderEnvelope(const PosSession& session, Json document, bool appendItems = false,
                   const QSet<QString>& unprintedItemIds = {}, bool settles = false)
{
    Json envelope;
    envelope["tenantId"] = utf8(session.tenantId);
    envelope["order"] = std::move(document);
    if (settles) {
        envelope[syncop::kSettlesKey] = true;
    }
    if (appendItems) {
        envelope[syncop::kAppendItemsKey] = true;
    }
    // A QSet has no fixed order, so the ids are sorted to give the same envelope text for the same
    // set of lines.
    if (appendItems && !unprintedItemIds.isEmpty()) {
        QStringList ids(unprintedItemIds.cbegin(), unprintedItemIds.cend());
        ids.sort();
        Json listed = Json::array();
        for (const QString& id : std::as_const(ids)) {
            listed.push_back(utf8(id));
        }
        envelope[syncop::kUnprintedItemIdsKey] = std::move(listed);
    }
    return envelope;
}

void enqueueOrderDocument(Sql& sql, const PosSession& session, Json document, std::int64_t nowMs,
                          bool appendItems = false, const QSet<QString>& unprintedItemIds = {}, bool settles = false)
{
    enqueue(sql, syncop::orderCommit,
            orderEnvelope(session, std::move(document), appendItems, unprintedItemIds, settles), nowMs);
}

// Sets the daily number in an order envelope's text written with none. The key's quotes could only be
// escaped inside a string value, so its one unescaped occurrence is the order's own key.
void setDailyNumber(QString& payload, std::int64_t number)
{
    // The search text has no space after the colon, so the payload must be compact JSON, and the
    // document must have been built without a local number. With number 17,
    // "localOrderNumber":null becomes "localOrderNumber":17 and the rest of the text stays as it
    // is.
    static const QString unnumbered = QStringLiteral(R"("localOrderNumber":null)");
    const qsizetype at = payload.indexOf(unnumbered);
    Q_ASSERT(at >= 0);
    payload.replace(at, unnumbered.size(), QStringLiteral(R"("localOrderNumber":%1)").arg(number));
}

// What the order document of a change needs besides the cart.
struct CommitInputs {
    // One reading of the clock for the whole change. It stamps both the document and its queue
    // row.
    std::int64_t nowMs = 0;
    QString orderId;
    // Stays 0 for a kitchen send and for an account charge. Only a payment sets it, to the total
    // it settles.
    Piastres paidPiastres = 0;
    // Empty while nothing is settled, "on_account" for a charge, and the tenders' summary for a
    // payment.
    std::optional<QString> paymentMethodSummary;
    QString shiftId;
    QString status;
    bool isAr = true;
    // When empty, the document takes the cart's total. When set, it must be the same override the
    // local row was given, or the row and the cloud order would show different totals.
    std::optional<Piastres> overrideTotalPiastres;
    QList<PaymentInput> payments;
    std::optional<QString> tableLabel;
    // A later send to an order that other tills may have extended meanwhile: its lines only add to theirs.
    bool appendItems = false;
    // With `appendItems`: lines whose printers failed, which the cloud order must show unprinted.
    QSet<QString> unprintedItemIds;
    // Pays or charges an order other tills may hold: the cloud order is weighed before it is written.
    bool settles = false;
};

// Queues the full order document of an order already written in this transaction, with the numbers
// and the printed marks as stored.
void enqueueOrderCommit(Sql& sql, const CartState& cart, const PosSession& session, const CommitInputs& in)
{
    // Needs the order's rows to be written already, because it reads them back instead of trusting
    // the cart for numbers and printed marks. Lines, prices and totals still come from the cart
    // that is passed in.
    OrdersDao orders(sql);
    OrderDocOptions options;
    options.isAr = in.isAr;
    options.overrideTotalPiastres = in.overrideTotalPiastres;
    options.tableLabel = in.tableLabel;
    // Item rows are read even if the order itself has no row here: a later send from this till may
    // have stored lines of an order that began on another till.
    for (const OrderItemRow& item : orders.itemsFor(in.orderId)) {
        options.printedByLineId.insert(item.id, item.kitchenPrinted);
    }
    std::optional<std::int64_t> localNumber;
    // Without a stored row both numbers stay empty and the document takes this write's time as its
    // creation time. With one, an order created at 23:50 and paid at 00:10 keeps its 23:50, so it
    // is still numbered in the day it was opened.
    if (const auto stored = orders.findById(in.orderId)) {
        localNumber = stored->localOrderNumber;
        options.serverOrderNumber = stored->serverOrderNumber;
        options.createdAtMs = stored->createdAtUtcMs;
    }
    enqueueOrderDocument(sql, session,
                         orderDoc(cart, localNumber, in.nowMs, in.orderId, in.paidPiastres, in.paymentMethodSummary,
                                  in.payments, session, in.shiftId, in.status, options),
                         in.nowMs, in.appendItems, in.unprintedItemIds, in.settles);
}

// A kitchen send's document: nothing paid yet, in the tenant's language, with the table's label.
CommitInputs kitchenCommit(std::int64_t nowMs, const QString& orderId, const QString& shiftId, bool isAr,
                           const std::optional<QString>& tableLabel)
{
    // Paid amount, payments and summary keep their empty defaults, and both appendItems and
    // settles stay false, which means a full document. A later send or a reprint turns appendItems
    // on afterwards, and a void may replace the status.
    CommitInputs in;
    in.nowMs = nowMs;
    in.orderId = orderId;
    in.shiftId = shiftId;
    in.status = OrderStatus::sentToKitchen;
    in.isAr = isAr;
    in.tableLabel = tableLabel;
    return in;
}

// "tenants/{t}/orders/{id}" -> id.
std::optional<QString> orderIdOfTarget(const QString& target)
{
    // "tenants/t1/orders/o9" splits into four segments and gives "o9". A payment's path fails on
    // the third segment, and a longer path fails on the count, so neither is taken for an order.
    const QStringList segments = target.split(QLatin1Char('/'));
    if (segments.size() != 4 || segments[0] != QLatin1String("tenants") || segments[2] != QLatin1String("orders")) {
        return std::nullopt;
    }
    return segments[3];
}

}  // namespace

// The time zone serves only the daily order number: it is passed on wherever the next number is
// read, together with the time of the order.
OrdersRepository::OrdersRepository(AppDatabase& db, Clock& clock, QTimeZone zone)
    : m_db(db), m_clock(clock), m_zone(std::move(zone))
{
}

// Arguments are taken by value, here and in the other coroutines: the task may be suspended at
// co_await after the caller's own objects are gone, and a reference could then dangle.
QCoro::Task<QString> OrdersRepository::createFromCart(CartState cart, QList<PaymentInput> tenders, PosSession session,
                                                      QString shiftId)
{
    // Checked before an id is drawn or a row is built. The exception is held in the task and
    // reaches the caller when it awaits the result.
    if (cart.lines.isEmpty()) {
        throw OrderStateError(QStringLiteral("Cannot create an order from an empty cart"));
    }
    // The id is drawn here and not by the database, because the item rows, the document and the
    // payments all have to name it before anything is stored.
    const QString id = newId();
    const std::int64_t now = m_clock.nowMs();
    // The rows and documents are built before the transaction, which holds the file's write lock: only
    // the daily number is read and set inside it, so that two commits cannot share it.
    const Piastres total = cart.totalPiastres();
    Partial<OrderRow> order = paidOrderInsert(cart, id, session, shiftId, total, tenders, now);
    std::vector<Partial<OrderItemRow>> items = itemInserts(cart, id, now, ItemStatusRule::readyUnlessRouted);
    // The order's queue row is written out now, with the number left null and set in the text later.
    SyncQueueRow commit =
        syncop::queueRow(syncop::orderCommit,
                         orderEnvelope(session, orderDoc(cart, std::nullopt, now, id, total, summariseMethod(tenders),
                                                         tenders, session, shiftId, OrderStatus::paid)),
                         now);
    // The payments are built with the same time and shift as the order, and already in the form of
    // queue rows, so the transaction only has to insert them.
    std::vector<SyncQueueRow> captures =
        paymentCaptureRows(id, session.branchId, session.cashierId, shiftId, session.tenantId, tenders, now);
    // The prepared rows are moved in, not copied. The lambda is mutable because the daily number
    // is still to be set in the captured order row and in the captured queue text.
    const auto write = [order = std::move(order), items = std::move(items), commit = std::move(commit),
                        captures = std::move(captures), branchId = session.branchId, now,
                        zone = m_zone](Sql& sql) mutable {
        OrdersDao orders(sql);
        // The number is read and used in one transaction. If it were read earlier, another commit
        // could take the same number before this order is inserted.
        const std::int64_t number = orders.nextDailyOrderNumber(branchId, now, zone);
        orders.insertOrderWithItems(order.set(&OrderRow::localOrderNumber, number), items);
        // Puts the number just stored in the row into the queued document too, so the receipt and
        // the cloud order agree. It has to happen before the row is queued.
        setDailyNumber(commit.payload, number);
        SyncQueueDao queue(sql);
        queue.enqueue(commit);
        for (const SyncQueueRow& row : captures) {
            queue.enqueue(row);
        }
    };
    co_await m_db.transaction(write);
    co_return id;
}

// Settles an order that went to the kitchen earlier. If it has a row here, that row and its items
// are brought up to the paying cart. If it came from another till, a paid row is inserted under
// the same id. Both ways end in one cloud commit and one capture per tender.
QCoro::Task<void> OrdersRepository::markExistingOrderPaid(CartState cart, QString orderId,
                                                          std::optional<Piastres> overrideTotalPiastres,
                                                          QList<PaymentInput> tenders, PosSession session,
                                                          QString shiftId, std::optional<std::int64_t> createdAtMs)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart, orderId, overrideTotalPiastres, tenders, session, shiftId, now, createdAtMs](Sql& sql) {
        OrdersDao orders(sql);
        // The override replaces the cart's total everywhere: with a cart of 9000 and an override
        // of 6000, the row's total, the paid amount and the document's total are all 6000.
        const Piastres total = overrideTotalPiastres.value_or(cart.totalPiastres());
        const QString summary = summariseMethod(tenders);
        const std::optional<OrderRow> existing = orders.findById(orderId);
        refuseSecondSettlement(existing);
        if (!existing) {
            // Sent to the kitchen from another till and never stored here, but for the lines a later send
            // from this till stored: those keep their rows and their kitchen state.
            QSet<QString> stored;
            for (const OrderItemRow& item : orders.itemsFor(orderId)) {
                stored.insert(item.id);
            }
            // The item rows are built from this reduced copy, as a second insert of a stored
            // line's id would clash with its row. The order row still takes the whole cart, so its
            // discount and tip cover all lines.
            CartState unstored = cart;
            unstored.lines.removeIf([&stored](const CartLine& line) { return stored.contains(line.lineId); });
            // The creation time given by the caller replaces the time of payment, which is only
            // the fallback. enqueueOrderCommit reads it back from this row, so the cloud document
            // keeps the same day.
            orders.insertOrderWithItems(paidOrderInsert(cart, orderId, session, shiftId, total, tenders, now)
                                            .set(&OrderRow::createdAtUtcMs, createdAtMs.value_or(now)),
                                        itemInserts(unstored, orderId, now, ItemStatusRule::allReady));
        } else {
            PaidOrderChanges changes;
            // Its cloud documents and payments name the paying shift: so does its row, or that shift's
            // close would miss the sale and count its cash as a surplus.
            changes.shiftId = shiftId;
            changes.totalPiastres = total;
            changes.paymentMethod = summary;
            changes.paymentsJson = encodePayments(tenders);
            changes.orderDiscountPiastres = cart.discountPiastres();
            changes.deliveryFeePiastres = cart.deliveryFeePiastres;
            changes.customerName = cart.customerName;
            changes.customerPhone = cart.customerPhone;
            changes.customerAddress = cart.customerAddress;
            changes.channelRef = cart.channelRef;
            changes.channelName = cart.channelName;
            orders.markPaid(orderId, changes, now);
            keepTip(sql, orderId, cart.tipPiastres);
            replaceItemsWithCart(orders, cart, orderId, now);
        }
        // Built once for both branches, since the cloud document is the same whether the row was
        // updated or inserted. `settles` asks for the cloud order to be weighed first, as another
        // till may have paid it meanwhile.
        CommitInputs in;
        in.nowMs = now;
        in.orderId = orderId;
        in.paidPiastres = total;
        in.paymentMethodSummary = summary;
        in.shiftId = shiftId;
        in.status = OrderStatus::paid;
        in.overrideTotalPiastres = overrideTotalPiastres;
        in.payments = tenders;
        in.settles = true;
        enqueueOrderCommit(sql, cart, session, in);
        enqueuePaymentCaptures(sql, orderId, session.branchId, session.cashierId, shiftId, session.tenantId, tenders,
                               now);
    };
    co_await m_db.transaction(write);
}

// Charges a cart to a customer's account. A cart already sent to the kitchen keeps its order id
// and its row is changed; any other cart becomes a new order. No payment is queued and the paid
// amount stays 0, because money comes in only with settleAccountOrder.
QCoro::Task<QString> OrdersRepository::createOnAccountOrder(CartState cart, PosSession session, QString shiftId,
                                                            std::optional<Piastres> overrideTotalPiastres)
{
    // The debt has to belong to somebody, so an empty customer id is refused just like a missing
    // one.
    if (!cart.customerId || cart.customerId->isEmpty()) {
        throw OrderStateError(QStringLiteral("On-account orders need a customer"));
    }
    const bool fired = cart.fireOrderId && !cart.fireOrderId->isEmpty();
    const QString id = fired ? *cart.fireOrderId : newId();
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart, session, shiftId, id, fired, now, overrideTotalPiastres](Sql& sql) {
        OrdersDao orders(sql);
        const Piastres total = overrideTotalPiastres.value_or(cart.totalPiastres());
        if (!fired) {
            orders.insertOrderWithItems(cartOrderInsert(cart, id, session, shiftId, OrderStatus::onAccount, total, now)
                                            .set(&OrderRow::paymentMethod, std::optional<QString>(kOnAccount)),
                                        itemInserts(cart, id, now, ItemStatusRule::allReady));
        } else {
            // Also stops a second charge: an order whose status is already on account counts as
            // settled for this check, though no money has been taken.
            refuseSecondSettlement(orders.findById(id));
            orders.markOnAccount(id, total, cart.customerId, now);
            keepTip(sql, id, cart.tipPiastres);
            replaceItemsWithCart(orders, cart, id, now);
        }
        CommitInputs in;
        in.nowMs = now;
        in.orderId = id;
        in.paymentMethodSummary = kOnAccount;
        in.shiftId = shiftId;
        in.status = OrderStatus::onAccount;
        in.overrideTotalPiastres = overrideTotalPiastres;
        // An id drawn a moment ago is unknown to other tills, so there is nothing to weigh in the
        // cloud. Only an order that was sent before can have been settled elsewhere.
        in.settles = fired;
        enqueueOrderCommit(sql, cart, session, in);
    };
    co_await m_db.transaction(write);
    co_return id;
}

// Takes the money for an order charged earlier. There is no cart at this point, so the cloud gets
// a patch of the changed fields instead of a full document, followed by one capture per tender.
QCoro::Task<void> OrdersRepository::settleAccountOrder(QString orderId, QList<PaymentInput> tenders, PosSession session,
                                                       QString shiftId, QString tenantId)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [orderId, tenders, session, shiftId, tenantId, now](Sql& sql) {
        const QString summary = summariseMethod(tenders);
        OrdersDao orders(sql);
        const std::optional<OrderRow> stored = orders.findById(orderId);
        // The check refuses the on-account status, which is exactly the state expected here, so it
        // is skipped for it. An order already paid, voided or refunded still goes through the
        // check and is refused.
        if (stored && stored->status != OrderStatus::onAccount) {
            refuseSecondSettlement(stored);
        }
        orders.settleAccount(orderId, summary, encodePayments(tenders), shiftId, now);
        // Only a fallback for the paid amount, used when the order has no row here: tenders of
        // 5000 and 2500 give 7500. With a row, its stored total is what the patch reports as paid.
        Piastres tendered = 0;
        for (const PaymentInput& tender : tenders) {
            tendered += tender.amountPiastres;
        }
        Json patch;
        patch["tenantId"] = utf8(tenantId);
        patch["status"] = utf8(OrderStatus::paid);
        patch["shiftId"] = utf8(shiftId);
        patch["paymentMethodSummary"] = utf8(summary);
        patch["accountSettledAt"] = now;
        patch["updatedAt"] = now;
        // Read like any paid order: what was paid and with which tenders.
        patch["paid_piastres"] = stored ? stored->totalPiastres : tendered;
        // Parsed back from the text stored on the local order, so the cloud shows the same tender
        // list, entry for entry.
        patch["payments"] = Json::parse(encodePayments(tenders).toStdString());
        Json envelope = syncop::orderUpdateEnvelope(tenantId, orderId, std::move(patch));
        // Set on the envelope beside the patch, not inside it, so the flag steers the delivery and
        // does not become a field of the order.
        envelope[syncop::kSettlesKey] = true;
        enqueue(sql, syncop::orderUpdate, envelope, now);
        enqueuePaymentCaptures(sql, orderId, session.branchId, session.cashierId, shiftId, tenantId, tenders, now);
    };
    co_await m_db.transaction(write);
}

// Records part of a bill as a paid child order with its own id and no item rows. The parent's row
// is only read, never changed here; the child points to it through parentOrderId, and
// sumPartialPaymentsFor adds the children up.
QCoro::Task<QString> OrdersRepository::createPartialPayment(Piastres amountPiastres, QString parentOrderId,
                                                            QList<PaymentInput> tenders, PosSession session,
                                                            QString shiftId, std::optional<QString> tableId)
{
    // Amounts are whole piastres, so 1 is the smallest accepted payment, and zero or a negative
    // amount is refused before anything is written.
    if (amountPiastres < 1) {
        throw OrderStateError(QStringLiteral("Partial payment must be > 0"));
    }
    const QString id = newId();
    const std::int64_t now = m_clock.nowMs();
    const auto write = [amountPiastres, parentOrderId, tenders, session, shiftId, tableId, id, now](Sql& sql) {
        // The parent is checked, not the child: a bill that is already closed takes no further
        // part payment. A parent without a row here passes.
        refuseSecondSettlement(OrdersDao(sql).findById(parentOrderId));
        OrdersDao(sql).insertOrderWithItems(
            newOrderInsert(id, session.tenantId, session.branchId, OrderStatus::paid, session.cashierId, shiftId, now,
                           now)
                .set(&OrderRow::totalPiastres, amountPiastres)
                .set(&OrderRow::paymentMethod, std::optional<QString>(summariseMethod(tenders)))
                .set(&OrderRow::paymentsJson, encodePayments(tenders))
                .set(&OrderRow::parentOrderId, std::optional<QString>(parentOrderId)),
            {});
        enqueueOrderDocument(
            sql, session, partialPaymentDoc(id, amountPiastres, parentOrderId, tenders, session, shiftId, tableId, now),
            now);
        // The payments name the child's id, so each tender belongs to the part it paid and not to
        // the whole bill.
        enqueuePaymentCaptures(sql, id, session.branchId, session.cashierId, shiftId, session.tenantId, tenders, now);
    };
    co_await m_db.transaction(write);
    co_return id;
}

// Answers from this till's database, without asking the cloud.
QCoro::Task<Piastres> OrdersRepository::sumPartialPaymentsFor(QString parentOrderId)
{
    co_return co_await m_db.run(&OrdersDao::sumPaidChildTotals, parentOrderId);
}

// A look ahead that holds nothing for the caller. createFromCart and createKitchenOrder read the
// number again inside their own transaction, so an order committed in between may take the one
// returned here.
QCoro::Task<std::int64_t> OrdersRepository::nextLocalOrderNumber(QString branchId)
{
    const auto read = [branchId, now = m_clock.nowMs(), zone = m_zone](Sql& sql) {
        return OrdersDao(sql).nextDailyOrderNumber(branchId, now, zone);
    };
    co_return co_await m_db.run(read);
}

// Stores the first send of an order under the id given by the caller and returns its daily number.
// The row, the items, the cloud document and the optional tab and marks are all written in one
// transaction.
QCoro::Task<std::int64_t> OrdersRepository::createKitchenOrder(CartState cart, bool isAr, QString orderId,
                                                               QSet<QString> printedLineIds, PosSession session,
                                                               QString shiftId, std::optional<QString> tableLabel,
                                                               KitchenSendRecordMaker makeRecord)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart, isAr, orderId, printedLineIds, session, shiftId, tableLabel, makeRecord, now,
                        zone = m_zone](Sql& sql) {
        OrdersDao orders(sql);
        const std::int64_t number = orders.nextDailyOrderNumber(session.branchId, now, zone);
        std::vector<Partial<OrderItemRow>> items;
        // Every line starts "pending", even one without printers. The printed mark is set only for
        // the ids the caller lists, and the document then takes it from these rows.
        for (const CartLine& line : cart.lines) {
            items.push_back(
                itemInsert(line, orderId, now, QStringLiteral("pending"), printedLineIds.contains(line.lineId)));
        }
        orders.insertOrderWithItems(
            cartOrderInsert(cart, orderId, session, shiftId, OrderStatus::sentToKitchen, cart.totalPiastres(), now)
                .set(&OrderRow::localOrderNumber, std::optional<std::int64_t>(number)),
            items);
        enqueueOrderCommit(sql, cart, session, kitchenCommit(now, orderId, shiftId, isAr, tableLabel));
        // The record is made in here because it may need the daily number, which is not known
        // before the transaction runs. An empty maker means there is no tab or mark to write.
        if (makeRecord) {
            writeKitchenSendRecord(sql, makeRecord(number));
        }
        return number;
    };
    co_return co_await m_db.transaction(write);
}

// Adds a later send to an order already sent. Rows for lines missing from this cart are left
// alone, as another till may have added them, and the cloud write is marked as an addition for the
// same reason.
QCoro::Task<void> OrdersRepository::appendKitchenItems(CartState cart, bool isAr, QString orderId,
                                                       QSet<QString> printedLineIds, PosSession session,
                                                       QString shiftId, std::optional<QString> tableLabel,
                                                       KitchenSendRecord record)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart, isAr, orderId, printedLineIds, session, shiftId, tableLabel, record, now](Sql& sql) {
        OrdersDao orders(sql);
        // Compared with the cart to find what this send changes: an unknown id is a new line, a
        // different quantity is a change, and an equal quantity needs no write.
        QHash<QString, std::int64_t> storedQty;
        for (const OrderItemRow& item : orders.itemsFor(orderId)) {
            storedQty.insert(item.id, item.qty);
        }
        for (const CartLine& line : cart.lines) {
            const auto stored = storedQty.constFind(line.lineId);
            if (stored == storedQty.constEnd()) {
                orders.insertItem(
                    itemInsert(line, orderId, now, QStringLiteral("pending"), printedLineIds.contains(line.lineId)));
            } else if (*stored != line.quantity) {
                // The cart's quantity replaces the stored one and is not added to it: 2 stored and
                // 3 in the cart give 3, not 5. Status and printed mark of the row stay as they
                // were.
                orders.setItemQty(line.lineId, line.quantity);
            }
        }
        orders.markSentToKitchen(orderId, cart.totalPiastres(), now);
        CommitInputs extension = kitchenCommit(now, orderId, shiftId, isAr, tableLabel);
        extension.appendItems = true;
        enqueueOrderCommit(sql, cart, session, extension);
        writeKitchenSendRecord(sql, record);
    };
    co_await m_db.transaction(write);
}

// Closes the printing of a send. Its marks are deleted in any case, and if no line failed, nothing
// else is written and no cloud write is queued.
QCoro::Task<void> OrdersRepository::settleKitchenPrint(CartState cart, bool isAr, QString orderId, QStringList markIds,
                                                       QSet<QString> unprintedLineIds, PosSession session,
                                                       QString shiftId, std::optional<QString> tableLabel)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart, isAr, orderId, markIds, unprintedLineIds, session, shiftId, tableLabel, now](Sql& sql) {
        KitchenPrintMarksDao(sql).deleteByIds(markIds);
        if (unprintedLineIds.isEmpty()) {
            return;
        }
        // Written before the document is queued, so that enqueueOrderCommit reads these lines back
        // as unprinted. The update names the order as well as the line, so it can touch only rows
        // of this order.
        Partial<OrderItemRow> unprinted;
        unprinted.set(&OrderItemRow::kitchenPrinted, false);
        for (const QString& lineId : unprintedLineIds) {
            sql.update(unprinted, R"("id" = ? AND "order_id" = ?)", lineId, orderId);
        }
        // The send's own row may have reached the cloud already and another till may have added lines since:
        // this write only adds and marks, as a later send does, and never takes their lines away.
        CommitInputs reprint = kitchenCommit(now, orderId, shiftId, isAr, tableLabel);
        reprint.appendItems = true;
        reprint.unprintedItemIds = unprintedLineIds;
        enqueueOrderCommit(sql, cart, session, reprint);
    };
    co_await m_db.transaction(write);
}

// Takes back units the kitchen already has. Unlike a later send, the queued document is a full
// one, so the cart is first cut down to its sent part; otherwise lines not yet sent would appear
// in the kitchen's order.
QCoro::Task<void> OrdersRepository::recordSentLineVoid(CartState cart, QString orderId, QString lineId,
                                                       std::int64_t units, PosSession session,
                                                       std::optional<QString> tableLabel,
                                                       std::optional<HeldCartRow> tab)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [cart = sentPartOf(std::move(cart)), orderId, lineId, units, session, tableLabel, tab,
                        now](Sql& sql) {
        OrdersDao orders(sql);
        const std::optional<OrderRow> stored = orders.findById(orderId);
        refuseSecondSettlement(stored);
        for (const OrderItemRow& item : orders.itemsFor(orderId)) {
            if (item.id != lineId) {
                continue;
            }
            // With 5 stored, voiding 2 leaves 3 and the status as it was. Voiding 2 of 2 marks the
            // row "voided" and keeps its quantity, so the row still tells how much was cancelled.
            if (item.qty > units) {
                orders.setItemQty(lineId, item.qty - units);
            } else {
                Partial<OrderItemRow> voided;
                voided.set(&OrderItemRow::itemStatus, QStringLiteral("voided")).set(&OrderItemRow::markedAtUtcMs, now);
                orders.updateItem(lineId, voided);
            }
        }
        // The new total counts sent units only, as the cart here is already reduced. The row goes
        // back to pending because a write for it is about to be queued.
        if (stored) {
            Partial<OrderRow> total;
            total.set(&OrderRow::totalPiastres, cart.totalPiastres())
                .set(&OrderRow::syncStatus, OrderSyncStatus::pending)
                .set(&OrderRow::updatedAtUtcMs, now);
            sql.update(total, R"("id" = ?)", orderId);
        }
        // The whole document, not an addition to it: the cloud order must lose the voided units too.
        CommitInputs in = kitchenCommit(now, orderId, stored ? stored->shiftId : QString(), cart.taxIsAr, tableLabel);
        // The order may have moved on since it was sent, so its stored status is kept. Without a
        // row, the sent-to-kitchen status from kitchenCommit stands.
        if (stored) {
            in.status = stored->status;
        }
        enqueueOrderCommit(sql, cart, session, in);
        if (tab) {
            HeldCartsDao(sql).insert(*tab);
        }
    };
    co_await m_db.transaction(write);
}

// Marks the local row only. Nothing is queued, so the cloud order is not touched by this.
QCoro::Task<void> OrdersRepository::recordSettlementConflict(QString orderId)
{
    const auto mark = [orderId](Sql& sql) { OrdersDao(sql).markSettlementConflict(orderId); };
    co_await m_db.run(mark);
}

// Marks the order voided here and queues a patch for the cloud. The reason and the approving user
// go into the patch alone; the local call gets just the id and the time.
QCoro::Task<void> OrdersRepository::voidOrder(QString orderId, QString reason, QString tenantId,
                                              QString approvedByUserId)
{
    const std::int64_t now = m_clock.nowMs();
    const auto write = [orderId, reason, tenantId, approvedByUserId, now](Sql& sql) {
        OrdersDao(sql).markVoided(orderId, now);
        Json patch;
        patch["tenantId"] = utf8(tenantId);
        patch["status"] = utf8(OrderStatus::voided);
        patch["voidedByUserId"] = utf8(approvedByUserId);
        patch["voidReason"] = utf8(reason);
        patch["updatedAt"] = now;
        enqueue(sql, syncop::orderUpdate, syncop::orderUpdateEnvelope(tenantId, orderId, std::move(patch)), now);
    };
    co_await m_db.transaction(write);
}

QCoro::Task<std::optional<std::int64_t>> OrdersRepository::orderNumberFor(QString orderId)
{
    const std::optional<OrderRow> row = co_await m_db.run(&OrdersDao::findById, orderId);
    if (!row) {
        co_return std::nullopt;
    }
    // The server's number wins once it is known: with local 12 and server 57 the answer is 57.
    // Before that the local number is given, and an order with neither gives no number.
    co_return row->serverOrderNumber ? row->serverOrderNumber : row->localOrderNumber;
}

std::unique_ptr<Watched<std::optional<OrderRow>>> OrdersRepository::watchById(const QString& orderId)
{
    return OrdersDao::watchById(m_db, orderId);
}

QCoro::Task<std::optional<OrderRow>> OrdersRepository::findById(QString orderId)
{
    co_return co_await m_db.run(&OrdersDao::findById, orderId);
}

QCoro::Task<std::vector<OrderItemRow>> OrdersRepository::itemsFor(QString orderId)
{
    co_return co_await m_db.run(&OrdersDao::itemsFor, orderId);
}

// Runs on the caller's connection after a queued write was delivered. Payment captures also pass
// through the queue but say nothing about the order's own document, so any other operation is
// ignored.
void OrdersRepository::markSyncedAfterDelivery(Sql& sql, const QString& operation, const QString& target)
{
    if (operation != syncop::orderCommit && operation != syncop::orderUpdate) {
        return;
    }
    const auto orderId = orderIdOfTarget(target);
    // An order can have several writes waiting, such as a kitchen send and a void. It is not
    // marked after the first one while the second is still open, or the row would look up to date
    // too early.
    if (!orderId || SyncQueueDao(sql).hasUnfinishedFor(target)) {
        return;
    }
    OrdersDao(sql).markSyncedIfNumbered(*orderId);
}

}  // namespace velbay
