// Every way a sale ends, delivered by the sync engine as the demo cashier against the local cloud (the
// security rules apply, and the back end numbers the orders): the cloud order ends in the till's final
// status and total, also when the engine no longer knows the order's update time (a restart, a send that
// went as a transaction) and the server numbered the order meanwhile.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/refunds_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "core/utils/ids.h"
#include "support/cashier_sync.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace velbay {
namespace {

using test::await;

const QString kWholeDayBranch = QStringLiteral("br_downtown");
const QString kWholeDayShift = QStringLiteral("s_whole_day");

PosSession wholeDayCashier()
{
    PosSession cashier;
    cashier.tenantId = QStringLiteral("demo");
    cashier.branchId = kWholeDayBranch;
    cashier.cashierId = QStringLiteral("u_cashier");
    cashier.cashierName = QStringLiteral("Cashier");
    return cashier;
}

PaymentInput cashOf(Piastres amount)
{
    return PaymentInput{QStringLiteral("cash"), amount, 0, std::nullopt, true};
}

// Two teas of 28.50 at a table (or a takeaway); every cart has lines of its own.
CartState teaCart(OrderType type)
{
    static int made = 0;
    CartLine tea;
    tea.lineId = QStringLiteral("whole-day-line-%1").arg(++made);
    tea.productId = QStringLiteral("p_tea");
    tea.nameAr = QStringLiteral("شاي");
    tea.nameEn = QStringLiteral("Tea");
    tea.quantity = 2;
    tea.unitPricePiastres = 2'850;
    CartState cart;
    cart.lines = {tea};
    cart.orderType = type;
    // Prices with VAT in them, so that a cart's total is what its lines add up to.
    cart.vatIncluded = true;
    if (type == OrderType::dineIn) {
        cart.tableId = QStringLiteral("t_dt_1");
    }
    return cart;
}

class WholeDaySyncTest : public test::CashierSyncTest {
protected:
    RefundsRepository& refunds() { return container().read(refundsRepositoryProvider); }

    std::vector<SyncQueueRow> queue()
    {
        const auto rows = [](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); };
        return await(db().run(rows));
    }
    // Flushes until no row is left pending; answers whether every row was delivered.
    bool deliver()
    {
        m_connectivity.set({QStringLiteral("ethernet")});
        return test::waitUntil([&] {
            await(m_engine->flush());
            const std::vector<SyncQueueRow> rows = queue();
            return std::all_of(rows.begin(), rows.end(), [](const SyncQueueRow& row) {
                return row.status == SyncStatusText::done || row.status == SyncStatusText::terminalError;
            });
        });
    }
    cloud::DocumentSnapshot remote(const QString& collection, const QString& id)
    {
        return await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/%1/%2").arg(collection, id))));
    }
    std::optional<std::int64_t> remoteNumber(const QString& id)
    {
        const cloud::DocumentSnapshot order = remote(QStringLiteral("orders"), id);
        const cloud::Value* number = order.field(QStringLiteral("orderNumber"));
        return number ? number->intValue() : std::nullopt;
    }
    QString remoteText(const QString& id, const char* field)
    {
        const cloud::DocumentSnapshot order = remote(QStringLiteral("orders"), id);
        const cloud::Value* value = order.field(QString::fromLatin1(field));
        return value ? value->stringValue().value_or(QString()) : QString();
    }
    std::optional<std::int64_t> remoteTotal(const QString& id)
    {
        const cloud::DocumentSnapshot order = remote(QStringLiteral("orders"), id);
        const cloud::Value* value = order.field(QStringLiteral("total_piastres"));
        return value ? value->intValue() : std::nullopt;
    }
    // The amounts of the cloud's payments of `orderId`.
    std::vector<std::int64_t> remotePayments(const QString& orderId)
    {
        cloud::Query all;
        all.collection = cloud::CollectionPath::parse(QStringLiteral("tenants/demo/payments"));
        const cloud::Query query = all.where(QStringLiteral("orderId"), cloud::Value(orderId));
        std::vector<std::int64_t> amounts;
        for (const cloud::DocumentSnapshot& payment : await(adminStore().query(query))) {
            amounts.push_back(payment.field(QStringLiteral("amount_piastres"))->intValue().value_or(-1));
        }
        std::sort(amounts.begin(), amounts.end());
        return amounts;
    }
    std::optional<OrderRow> local(const QString& id) { return await(orders().findById(id)); }

    // A table order sent to the kitchen; answers its id.
    QString sendToKitchen(CartState& cart)
    {
        const QString id = newId();
        QSet<QString> printed;
        for (const CartLine& line : cart.lines) {
            printed.insert(line.lineId);
        }
        await(orders().createKitchenOrder(cart, false, id, printed, wholeDayCashier(), kWholeDayShift,
                                          QStringLiteral("T1")));
        cart.fireOrderId = id;
        return id;
    }
};

// Each order is begun and delivered, numbered by the server, then ended and delivered again: by the same
// engine, or by a new one (the till restarted in between), or with the end queued while offline.
TEST_F(WholeDaySyncTest, EveryEndOfAnOrderReachesTheCloudAfterTheServerNumberedIt)
{
    enum class Then { sameEngine, restart, offlineThenRestart };
    struct Case {
        const char* name;
        Then then;
        // Begins the sale (queued), answers the order id and its cart.
        std::function<QString(CartState&)> begin;
        // Ends it (queued).
        std::function<void(const QString&, CartState&)> end;
        const char* status;
        std::int64_t total;
        std::vector<std::int64_t> payments;
    };
    const PosSession cashier = wholeDayCashier();
    const auto sent = [this](CartState& cart) {
        cart = teaCart(OrderType::dineIn);
        return sendToKitchen(cart);
    };
    // A second send of the same cart goes as a transaction that extends the cloud order, after which the
    // engine learns the order's time again from the order's next write.
    const auto sentTwice = [this, cashier](CartState& cart) {
        cart = teaCart(OrderType::dineIn);
        const QString id = sendToKitchen(cart);
        CartLine more = cart.lines.front();
        more.lineId += QStringLiteral("-more");
        more.quantity = 1;
        cart.lines.append(more);
        await(
            orders().appendKitchenItems(cart, false, id, {more.lineId}, cashier, kWholeDayShift, QStringLiteral("T1")));
        return id;
    };
    const auto paid = [this, cashier](const QString& id, CartState& cart) {
        await(orders().markExistingOrderPaid(cart, id, std::nullopt, {cashOf(cart.totalPiastres())}, cashier,
                                             kWholeDayShift));
    };
    const auto partialThenPaid = [this, cashier](const QString& id, CartState& cart) {
        await(orders().createPartialPayment(2'000, id, {cashOf(2'000)}, cashier, kWholeDayShift, cart.tableId));
        const Piastres rest = cart.totalPiastres() - 2'000;
        await(orders().markExistingOrderPaid(cart, id, rest, {cashOf(rest)}, cashier, kWholeDayShift));
    };
    const auto voided = [this](const QString& id, CartState&) {
        await(
            orders().voidOrder(id, QStringLiteral("guest left"), QStringLiteral("demo"), QStringLiteral("u_manager")));
    };
    const auto takeawayPaid = [this, cashier](CartState& cart) {
        cart = teaCart(OrderType::takeaway);
        return await(orders().createFromCart(cart, {cashOf(cart.totalPiastres())}, cashier, kWholeDayShift));
    };
    const auto refunded = [this, cashier](const QString& id, CartState& cart) {
        RefundInput refund;
        refund.amountPiastres = cart.totalPiastres();
        refund.approverUserId = QStringLiteral("u_manager");  // the refund sheet always asks a manager
        refund.branchId = cashier.branchId;
        refund.byUserId = cashier.cashierId;
        refund.cashLike = true;
        refund.cashierId = cashier.cashierId;
        refund.method = QStringLiteral("cash");
        refund.orderId = id;
        refund.originalMethods = {QStringLiteral("cash")};
        refund.shiftId = kWholeDayShift;
        refund.tenantId = cashier.tenantId;
        await(refunds().recordRefund(refund));
    };
    const auto onAccount = [this, cashier](CartState& cart) {
        cart = teaCart(OrderType::takeaway);
        cart.customerId = QStringLiteral("c_demo_1");
        cart.customerName = QStringLiteral("Mona");
        return await(orders().createOnAccountOrder(cart, cashier, kWholeDayShift));
    };
    const auto settled = [this, cashier](const QString& id, CartState& cart) {
        await(
            orders().settleAccountOrder(id, {cashOf(cart.totalPiastres())}, cashier, kWholeDayShift, cashier.tenantId));
    };
    const Case cases[] = {
        {"paid", Then::sameEngine, sent, paid, "paid", 5'700, {5'700}},
        {"paid after a restart", Then::restart, sent, paid, "paid", 5'700, {5'700}},
        {"paid offline, then a restart", Then::offlineThenRestart, sent, paid, "paid", 5'700, {5'700}},
        {"sent twice, then paid", Then::sameEngine, sentTwice, paid, "paid", 8'550, {8'550}},
        {"partial, then paid", Then::sameEngine, sent, partialThenPaid, "paid", 3'700, {3'700}},
        {"partial, then paid after a restart", Then::restart, sent, partialThenPaid, "paid", 3'700, {3'700}},
        {"voided", Then::restart, sent, voided, "voided", 5'700, {}},
        {"refunded", Then::restart, takeawayPaid, refunded, "refunded", 5'700, {5'700}},
        {"on account, then settled", Then::restart, onAccount, settled, "paid", 5'700, {5'700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CartState cart;
        const QString id = c.begin(cart);
        ASSERT_TRUE(deliver());
        ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(id).has_value(); }));
        const std::int64_t number = *remoteNumber(id);

        if (c.then == Then::offlineThenRestart) {
            m_connectivity.set({});
        }
        c.end(id, cart);
        if (c.then != Then::sameEngine) {
            startEngine();
        }
        ASSERT_TRUE(deliver());

        for (const SyncQueueRow& row : queue()) {
            EXPECT_EQ(row.status, SyncStatusText::done)
                << row.operation.toStdString() << " " << row.lastError.value_or(QString()).toStdString();
            EXPECT_EQ(row.retries, 0) << row.operation.toStdString();
        }
        EXPECT_EQ(remoteText(id, "status"), QString::fromLatin1(c.status));
        EXPECT_EQ(local(id)->status, QString::fromLatin1(c.status));
        EXPECT_EQ(remoteTotal(id), c.total);
        EXPECT_EQ(local(id)->totalPiastres, c.total);
        EXPECT_EQ(remoteNumber(id), number) << "the server's number stays";
        EXPECT_EQ(remotePayments(id), c.payments);
    }
}

// A partial payment's child order lands paid with its payment, and stays so when the server numbered it.
TEST_F(WholeDaySyncTest, PartialPaymentChildLandsWithItsPayment)
{
    CartState cart = teaCart(OrderType::dineIn);
    const QString parent = sendToKitchen(cart);
    const QString child = await(
        orders().createPartialPayment(2'000, parent, {cashOf(2'000)}, wholeDayCashier(), kWholeDayShift, cart.tableId));
    ASSERT_TRUE(deliver());
    ASSERT_TRUE(test::waitUntil([&] { return remoteNumber(child).has_value(); }));
    EXPECT_EQ(remoteText(child, "status"), QStringLiteral("paid"));
    EXPECT_EQ(remoteText(child, "parentOrderId"), parent);
    EXPECT_EQ(remoteTotal(child), 2'000);
    EXPECT_EQ(remotePayments(child), std::vector<std::int64_t>{2'000});
    EXPECT_EQ(remoteText(parent, "status"), QStringLiteral("sent_to_kitchen"));
}

}  // namespace
}  // namespace velbay
