#pragma once

// The till's orders: the local orders and order_items rows and their copies in the cloud. Every
// operation writes its local rows and all of its queue rows in one transaction - "order.commit" (the
// order document) or "order.update" (a patch) first, then one "payment.capture" per tender, all
// created at the same instant - so a crash can never keep a sale without the rows that deliver it:
//     const QString id = co_await orders.createFromCart(cart, tenders, session, shiftId);
//     co_await orders.markExistingOrderPaid(cart, *cart.fireOrderId, dueAfterPartials, tenders, session, shiftId);
// A refused operation throws OrderStateError before anything is written; among them every settlement of an
// order already paid, voided, refunded or charged to an account ("This order is already settled"), so that
// no order is paid twice, whatever screen offers it. Nothing here talks to the
// cloud: the sync engine delivers the queue, and the server's order number comes back through
// OrdersSyncListener.

#include "core/db/app_database_provider.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/tables/kitchen_print_marks_table.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/watched_query.h"
#include "core/models/cart.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/order_document.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velbay {

// A refused order operation; what() is the message shown to the cashier.
class OrderStateError : public std::runtime_error {
public:
    explicit OrderStateError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

// What a kitchen send writes with its order, in the same transaction: the table's tab as it stands after the
// send, and a mark for each ticket still to print.
struct KitchenSendRecord {
    std::optional<HeldCartRow> tab = std::nullopt;
    std::vector<KitchenPrintMarkRow> marks = {};
};

// Makes a first send's record once the order's number is taken, so that its tickets carry that number. It
// runs on the database worker inside the write: it holds copies only.
using KitchenSendRecordMaker = std::function<KitchenSendRecord(std::int64_t localOrderNumber)>;

class OrdersRepository {
public:
    // `zone` decides where a business day starts for the daily number: the machine's zone, or a test's.
    OrdersRepository(AppDatabase& db, Clock& clock, QTimeZone zone = QTimeZone::systemTimeZone());

    // ---- payment and settlement ----

    // Pays a cart that never went to the kitchen: a new order "paid" with the next daily number, its
    // lines ("ready" unless they go to a kitchen printer) and its tenders. Answers the order's id.
    QCoro::Task<QString> createFromCart(CartState cart, QList<PaymentInput> tenders, PosSession session,
                                        QString shiftId);
    // Pays an order that went to the kitchen (the cart's fireOrderId). A stored order's lines become the
    // paid cart's (each stored line keeping its kitchen state, voided lines kept as "voided", a line the
    // cart lacks kept as it is: the kitchen cooked it); one fired on
    // another till is stored here now, without a local number, created when `createdAtMs` says (the first
    // till's time, where the cloud told it). `overrideTotalPiastres` (what is still due
    // after partial payments) replaces the cart's total. The paying shift owns the order from then on.
    QCoro::Task<void> markExistingOrderPaid(CartState cart, QString orderId,
                                            std::optional<Piastres> overrideTotalPiastres, QList<PaymentInput> tenders,
                                            PosSession session, QString shiftId,
                                            std::optional<std::int64_t> createdAtMs = std::nullopt);
    // Charges the cart to its customer's house account; answers the order's id (the fired order's, when
    // the cart went to the kitchen, whose lines become the cart's as when it is paid). Refused without a
    // customer. `overrideTotalPiastres`, as for markExistingOrderPaid, is what the account is charged.
    QCoro::Task<QString> createOnAccountOrder(CartState cart, PosSession session, QString shiftId,
                                              std::optional<Piastres> overrideTotalPiastres = std::nullopt);
    // Marks a house-account order paid in the settling shift. A missing row still queues its patch and
    // its payments: the cloud order is what the back office settles.
    QCoro::Task<void> settleAccountOrder(QString orderId, QList<PaymentInput> tenders, PosSession session,
                                         QString shiftId, QString tenantId);
    // Records part of a sent order's bill as a paid child order without lines; answers the child's id.
    // Refused below 1 piastre.
    QCoro::Task<QString> createPartialPayment(Piastres amountPiastres, QString parentOrderId,
                                              QList<PaymentInput> tenders, PosSession session, QString shiftId,
                                              std::optional<QString> tableId);
    // The paid partial payments of an order taken on this till.
    QCoro::Task<Piastres> sumPartialPaymentsFor(QString parentOrderId);
    // One more than the highest number (the server's where known, else the local one) among the
    // branch's orders created since local midnight; 1 for the first order of a day.
    QCoro::Task<std::int64_t> nextLocalOrderNumber(QString branchId);

    // ---- kitchen and voids ----

    // The first kitchen send of a cart: the order "sent_to_kitchen" with every line, each marked printed
    // when its id is in `printedLineIds`, under the day's next number, taken in the same write so that no
    // other order can take it too, with the record `makeRecord` makes for that number. Answers the number.
    QCoro::Task<std::int64_t> createKitchenOrder(CartState cart, bool isAr, QString orderId,
                                                 QSet<QString> printedLineIds, PosSession session, QString shiftId,
                                                 std::optional<QString> tableLabel,
                                                 KitchenSendRecordMaker makeRecord = {});
    // A later send of the same cart: new lines are added, a changed quantity is written, nothing else of
    // a stored line changes and no line is ever deleted (one removed from the cart keeps its row). Its cloud
    // write only adds the lines the cloud order lacks: another till may have extended the order meanwhile.
    QCoro::Task<void> appendKitchenItems(CartState cart, bool isAr, QString orderId, QSet<QString> printedLineIds,
                                         PosSession session, QString shiftId, std::optional<QString> tableLabel,
                                         KitchenSendRecord record = {});
    // After a send's tickets went to their printers: its marks are removed and the lines of `unprintedLineIds`
    // (no printer took them) are recorded unprinted, the order document queued again with them, so that the
    // kitchen relay prints them.
    QCoro::Task<void> settleKitchenPrint(CartState cart, bool isAr, QString orderId, QStringList markIds,
                                         QSet<QString> unprintedLineIds, PosSession session, QString shiftId,
                                         std::optional<QString> tableLabel);
    // An approved void of `units` of the sent line `lineId` that leaves the order open: the stored line keeps
    // the rest (none left: it is "voided"), the order's total becomes what the kitchen still has of `cart`
    // (the cart after the void), the cloud order is written again with those lines, and `tab` (the table's
    // cart after the void) is stored, all in one write, so that a reopened table or another till shows the
    // void. Refused for an order already settled.
    QCoro::Task<void> recordSentLineVoid(CartState cart, QString orderId, QString lineId, std::int64_t units,
                                         PosSession session, std::optional<QString> tableLabel,
                                         std::optional<HeldCartRow> tab);
    // This till's settlement of the order met another till's in the cloud: the order is kept as paid here (the
    // money is in this shift's drawer) and shows that it is due back.
    QCoro::Task<void> recordSettlementConflict(QString orderId);
    // An approved void of the whole order. An id that is not stored still queues its patch.
    QCoro::Task<void> voidOrder(QString orderId, QString reason, QString tenantId, QString approvedByUserId);

    // ---- look-ups ----

    // The number printed after "#": the server's, else the local one; none for an unknown id.
    QCoro::Task<std::optional<std::int64_t>> orderNumberFor(QString orderId);
    std::unique_ptr<Watched<std::optional<OrderRow>>> watchById(const QString& orderId);
    QCoro::Task<std::optional<OrderRow>> findById(QString orderId);
    QCoro::Task<std::vector<OrderItemRow>> itemsFor(QString orderId);

    // Called by the sync engine inside the transaction that marks a row delivered: once the last
    // unfinished "order.commit" or "order.update" row of an order that already has its server number is
    // done, the order is "synced" again (a change after the number arrived made it "pending").
    static void markSyncedAfterDelivery(Sql& sql, const QString& operation, const QString& target);

private:
    AppDatabase& m_db;
    Clock& m_clock;
    QTimeZone m_zone;
};

inline const Provider<OrdersRepository> ordersRepositoryProvider{
    "ordersRepositoryProvider", [](Container& c) {
        return std::make_unique<OrdersRepository>(c.read(appDatabaseProvider), c.read(clockProvider));
    }};

}  // namespace velbay
