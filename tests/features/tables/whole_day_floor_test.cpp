// The floor's day through the real services, on a real database file and this run's Firestore emulator: a
// sent line partly voided, an order moved to another table and paid there once, and a call-centre delivery
// taken and charged. The queue is delivered by hand where the cloud's copy is the point.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/session/tenant_config_notifier.h"
#include "features/callcenter/incoming_order_acceptance.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/sent_line_void.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/payment/payment_commit.h"
#include "features/tables/floor_table_service.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/queue_delivery.h"
#include "support/selling_till.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Runs a selling till through whole table and delivery sales and checks that the cart, the stored
// order and the table's tab agree at each stage. The fixture starts the till with a cash method,
// and its helpers read rows from the local database anew on each call, so a check sees what a
// service stored. A table must be stored before it is opened. Lines are then added, sent and paid,
// while the delivery is paid without a send. The cloud's copy is read only after the queue has
// been delivered. Amounts are whole piastres, so 2'850 means 28.50.
CartLine floorDish(const char* id, std::int64_t quantity, Piastres unit)
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameEn = made.lineId;
    made.nameAr = made.lineId;
    made.quantity = quantity;
    made.unitPricePiastres = unit;
    return made;
}

class WholeDayFloor : public test::EmulatorTest {
protected:
    // A skip in the base fixture returns only from the base's own SetUp, so it has to be asked for
    // here before m_cloud is used.
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Stored before the till starts, so that cash is already in the configuration it reads.
        // The cashLike flag agrees with the one pay() puts on its payment.
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/cash"),
                     {{QStringLiteral("name"), Value("Cash")}, {QStringLiteral("cashLike"), Value(true)}});
        ASSERT_TRUE(test::startSellingTill(*m_cloud, {QStringLiteral("pos.payment.cash")}));
        // Shares the till's container, so deliverAll() works on the rows this till has queued.
        m_delivery = std::make_unique<test::QueueDelivery>(container(), m_cloud->settings(), QStringLiteral("t1"));
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    // The id doubles as the label, which is why the transfer test expects "T5" both as the cloud
    // order's tableId and as its tableLabel. The returned row is what was written; table() gives
    // the state after a service has changed it.
    TableRow storeTable(const QString& id)
    {
        TableRow table;
        table.id = id;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = id;
        table.status = QStringLiteral("free");
        test::await(db().run(&TablesDao::upsert, table));
        return table;
    }
    // The lookup is dereferenced unchecked, so the id must have gone through storeTable() first.
    TableRow table(const QString& id) { return *test::await(db().run(&TablesDao::findById, id)); }
    std::optional<OrderRow> order(const QString& id) { return test::await(db().run(&OrdersDao::findById, id)); }
    // A tab is a held cart whose id is derived from the table's id, with the cart itself kept as
    // JSON. No row gives nullopt, which is how the transfer test sees that T3's tab has gone.
    std::optional<CartState> tab(const QString& tableId)
    {
        const auto row = test::await(db().run(&HeldCartsDao::findById, tableTabId(tableId)));
        return row ? std::optional<CartState>(readStoredCart(row->cartJson)) : std::nullopt;
    }
    // Appends to a copy of the whole cart state and loads that back, so the table, the order id
    // and the lines already there stay with the new line.
    void add(const CartLine& line)
    {
        CartState next = cart().value();
        next.lines.append(line);
        test::loadCart(container(), next);
    }
    // Tells only whether the send succeeded. The order it belongs to is read afterwards from the
    // cart's fireOrderId.
    bool send() { return test::await(container().read(kitchenFireServiceProvider).fire(cart(), false)).ok(); }
    // Takes the cart as an argument instead of reading the till's, so a test can offer a cart
    // again after it was paid. Without an override the cash equals the cart's total, so the
    // payment is exact; an override goes to both the tendered amount and the commit.
    CommitOutcome pay(const CartState& paid, std::optional<Piastres> overrideTotal = std::nullopt)
    {
        const PaymentInput cash{.method = QStringLiteral("cash"),
                                .amountPiastres = overrideTotal.value_or(paid.totalPiastres()),
                                .providerRef = std::nullopt,
                                .cashLike = true};
        return test::await(
            container()
                .read(paymentCommitServiceProvider)
                .commitOrder(
                    paid, [](const AfterSaleNotice&) {}, overrideTotal, {cash}, payment::PaymentKind::cash));
    }
    // Counts the operation's rows in the local queue whatever their state. The transfer test
    // delivers nothing after its payment, so the capture is still there to count. The name is
    // captured by value, so the query holds its own copy.
    std::int64_t queuedCount(const char* operation)
    {
        const QString op = QString::fromLatin1(operation);
        return test::await(db().run([op](Sql& sql) {
            return sql.scalar<std::int64_t>(R"(SELECT count(*) FROM "sync_queue" WHERE "operation" = ?)", 0, op);
        }));
    }
    cloud::DocumentSnapshot cloudOrder(const QString& id)
    {
        return m_cloud->get(QStringLiteral("tenants/t1/orders/") + id);
    }
    // A missing line gives 0, so a check for 1 fails both when the line was lost and when its
    // quantity is wrong.
    static std::int64_t quantityOf(const CartState& state, const char* lineId)
    {
        for (const CartLine& line : state.lines) {
            if (line.lineId == QLatin1String(lineId)) {
                return line.quantity;
            }
        }
        return 0;
    }

    std::unique_ptr<test::QueueDelivery> m_delivery;
};

// T2: two teas sent, one voided with a manager's approval: the order, its tab and the cloud order lose the
// tea at once, so that the table reopens with one tea and is paid for one.
TEST_F(WholeDayFloor, PartOfASentLineVoidedStaysVoidedWhenTheTableReopens)
{
    storeTable(QStringLiteral("T2"));
    test::await(cart().openTable(QStringLiteral("T2")));
    add(floorDish("tea", 2, 2'850));
    ASSERT_TRUE(send());
    // Kept aside because the cart is cleared and the table reopened before the order is looked up
    // for the last time.
    const QString orderId = cart().value().fireOrderId.value_or(QString());
    // Puts the order with two teas in the cloud first, so the delivery after the void has to
    // change an existing document and not merely create a correct one.
    m_delivery->deliverAll();

    // The copy keeps the lineId, which ties it to the sent line, and differs only in quantity. The
    // total should fall from 2 x 2'850 = 5'700 to 2'850.
    CartLine oneTea = *cart().lineById(QStringLiteral("tea"));
    oneTea.quantity = 1;
    const ManagerOverrideResult approval{
        .approval = {.userId = QStringLiteral("u_mgr")}, .reason = QStringLiteral("spilt"), .pin = {}};
    const SentLineVoidOutcome voided = test::await(
        container().read(sentLineVoidServiceProvider).voidLine(oneTea, approval, VoidDisposition::waste, false));
    ASSERT_EQ(voided.kind, SentLineVoidOutcome::Kind::voided);
    EXPECT_EQ(cart().value().totalPiastres(), 2'850);

    // Checked before the second delivery, so the void itself must have changed the local order and
    // tab, with no help from the cloud.
    EXPECT_EQ(order(orderId)->totalPiastres, 2'850);
    EXPECT_EQ(quantityOf(*tab(QStringLiteral("T2")), "tea"), 1);
    m_delivery->deliverAll();
    const cloud::DocumentSnapshot cloudCopy = cloudOrder(orderId);
    EXPECT_EQ(cloudCopy.field(QStringLiteral("total_piastres"))->intValue(), 2'850);
    const cloud::Array items = *cloudCopy.field(QStringLiteral("items"))->arrayValue();
    // One entry with quantity 1: the cloud's line was reduced, and no second entry was left for
    // the voided tea.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].field(QStringLiteral("quantity"))->intValue(), 1);

    // Back to the floor and into T2 again.
    cart().clearCart();
    test::await(cart().openTable(QStringLiteral("T2")));
    // The cart was cleared just before, so this quantity comes from what was stored and not from
    // the till's memory.
    EXPECT_EQ(quantityOf(cart().value(), "tea"), 1);
    EXPECT_EQ(cart().value().totalPiastres(), 2'850);

    const CommitOutcome paid = pay(cart().value());
    ASSERT_EQ(paid.kind, CommitOutcome::Kind::stored) << paid.error.toStdString();
    EXPECT_EQ(order(orderId)->status, OrderStatus::paid);
    EXPECT_EQ(order(orderId)->totalPiastres, 2'850);
    // Read after the payment, to show that paying neither brought back the quantity of 2 nor left
    // a separate row for the voided tea.
    const std::vector<OrderItemRow> sold = test::await(db().run(&OrdersDao::itemsFor, orderId));
    ASSERT_EQ(sold.size(), 1U);
    EXPECT_EQ(sold[0].qty, 1);
    EXPECT_NE(sold[0].itemStatus, QStringLiteral("voided"));
}

// T3: a cola sent and a tea not yet sent; "Transfer order" to T5 moves the order, its tab and the till's cart.
// The order is paid as T5's, once: T5 is freed, and a second payment of it is refused by the repository.
TEST_F(WholeDayFloor, ATransferMovesTheOrderItsTabAndTheCartAndTheOrderIsPaidOnce)
{
    storeTable(QStringLiteral("T3"));
    storeTable(QStringLiteral("T5"));
    test::await(cart().openTable(QStringLiteral("T3")));
    // The cola is the only line in the cart at the send. The tea is added afterwards, so the order
    // and the tab differ when the transfer starts.
    add(floorDish("cola", 1, 1'710));
    ASSERT_TRUE(send());
    const QString orderId = cart().value().fireOrderId.value_or(QString());
    // The send must have tied the table to the order, because the transfer is given this row to
    // find what to move.
    ASSERT_EQ(table(QStringLiteral("T3")).currentOrderId, orderId);
    add(floorDish("tea", 1, 1'000));
    // Stores the tab with the unsent tea in it. The order does not hold the tea yet, so the tab is
    // where the transfer can find it.
    test::await(cart().saveTableTab());

    // The cart follows the moved order as the app has it follow the floor's moves.
    CartNotifier& till = cart();
    // The callback gets the ids of the two tables. It holds the till by reference, which is sound
    // because the container keeps the notifier for longer than this local service lives.
    FloorTableService floor = floorTableServiceOf(
        container(), [&till](const QString& from, const QString& to) { till.followTransfer(from, to); });
    // Both rows are read just before the move, so T3's carries the order id that the send gave it.
    const FloorTableOutcome moved =
        test::await(floor.transfer(table(QStringLiteral("T3")), table(QStringLiteral("T5"))));
    ASSERT_EQ(moved.kind, FloorTableOutcome::Kind::done) << moved.message.toStdString();

    EXPECT_EQ(cart().value().tableId, QStringLiteral("T5")) << "the selling screen's cart follows the order";
    EXPECT_EQ(order(orderId)->tableId, QStringLiteral("T5"));
    // The tab is moved and not copied. The cart inside it must name T5 as well, since changing
    // only the row's id would reopen a cart that still belongs to T3.
    EXPECT_FALSE(tab(QStringLiteral("T3")).has_value());
    ASSERT_TRUE(tab(QStringLiteral("T5")).has_value());
    EXPECT_EQ(tab(QStringLiteral("T5"))->tableId, QStringLiteral("T5"));
    EXPECT_EQ(quantityOf(*tab(QStringLiteral("T5")), "tea"), 1) << "the unsent line moves too";
    EXPECT_EQ(table(QStringLiteral("T5")).currentOrderId, orderId);
    // The first delivery of this test: the send and the move reach the cloud together and must
    // leave the order at T5.
    m_delivery->deliverAll();
    EXPECT_EQ(cloudOrder(orderId).field(QStringLiteral("tableId"))->stringValue(), QStringLiteral("T5"));
    EXPECT_EQ(cloudOrder(orderId).field(QStringLiteral("tableLabel"))->stringValue(), QStringLiteral("T5"));

    // Back to the floor and into T5: the tab, with no cloud read.
    cart().clearCart();
    test::await(cart().openTable(QStringLiteral("T5")));
    EXPECT_EQ(cart().value().fireOrderId, orderId);
    EXPECT_EQ(quantityOf(cart().value(), "cola"), 1);
    EXPECT_EQ(quantityOf(cart().value(), "tea"), 1);
    // The tea was still unsent. This second send adds it to the same order, as the paid order id
    // below confirms, so the payment covers 1'710 + 1'000 = 2'710.
    ASSERT_TRUE(send());
    // A copy, so that the very same cart can be offered again after the payment.
    const CartState paidCart = cart().value();
    const CommitOutcome paid = pay(paidCart);
    ASSERT_EQ(paid.kind, CommitOutcome::Kind::stored) << paid.error.toStdString();
    EXPECT_EQ(paid.orderId, orderId);
    // The two tables end differently: the one paid at is free for new guests, while the one the
    // order left waits for cleaning.
    EXPECT_EQ(table(QStringLiteral("T5")).status, QStringLiteral("free"));
    EXPECT_EQ(table(QStringLiteral("T3")).status, QStringLiteral("cleaning"));
    EXPECT_EQ(queuedCount("payment.capture"), 1);

    // T5 again offers nothing to pay, and the paid cart offered again is refused where the sale is stored.
    test::await(cart().openTable(QStringLiteral("T5")));
    EXPECT_TRUE(cart().value().lines.isEmpty());
    EXPECT_EQ(cart().value().fireOrderId, std::nullopt);
    const CommitOutcome again = pay(paidCart);
    EXPECT_EQ(again.kind, CommitOutcome::Kind::failed);
    EXPECT_EQ(again.error, QStringLiteral("This order is already settled"));
    // Goes past the commit service straight to the repository. The refusal is an OrderStateError
    // here, where the service reported a failed outcome.
    EXPECT_THROW(
        test::await(container()
                        .read(ordersRepositoryProvider)
                        .markExistingOrderPaid(paidCart, orderId, std::nullopt, {},
                                               container().read(posSessionProvider).value(), QStringLiteral("s1"))),
        OrderStateError);
    // Still 1 after both refused attempts, so neither queued a capture before it was turned down.
    EXPECT_EQ(queuedCount("payment.capture"), 1) << "one payment for one order";
}

// A call-centre delivery of 150.00 with a 10.00 fee, taken on a till whose prices are without VAT and whose
// cart would otherwise add it: accepted, it is charged the 160.00 its arrival ticket printed, without a table
// and without a kitchen send first (the kitchen had the ticket on arrival).
TEST_F(WholeDayFloor, ACallCentreDeliveryIsChargedWhatTheCallCentreTook)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/receipt"), {{QStringLiteral("receiptLanguage"), Value("en")},
                                                               {QStringLiteral("pricesIncludeVat"), Value(false)}});
    // Held by reference, so that each check below reads the current configuration.
    auto& config = container().read(tenantConfigProvider);
    // The change arrives by polling. Without this wait the order could be accepted while prices
    // still include VAT, and the test would pass without meeting its case.
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(),
                                container().read(cloudSettingsProvider).pollIntervals.configDocument.count(),
                                [&config] { return !config.value().pricesIncludeVat; }));
    // The figures add up exactly: 3 x 5'000 = 15'000 for the items, and with the fee of 1'000 a
    // total of 16'000. VAT added on top would show as a higher total.
    const cloud::Map item{
        {QStringLiteral("productId"), Value("koshari")},      {QStringLiteral("name_ar"), Value("كشري")},
        {QStringLiteral("name_en"), Value("Koshari")},        {QStringLiteral("quantity"), Value(3)},
        {QStringLiteral("unitPrice_piastres"), Value(5'000)}, {QStringLiteral("lineTotal_piastres"), Value(15'000)}};
    const cloud::Map incoming{{QStringLiteral("branchId"), Value("br1")},
                              {QStringLiteral("status"), Value("pending")},
                              {QStringLiteral("items"), Value(cloud::Array{Value(item)})},
                              {QStringLiteral("itemsTotal_piastres"), Value(15'000)},
                              {QStringLiteral("deliveryFee_piastres"), Value(1'000)},
                              {QStringLiteral("total_piastres"), Value(16'000)},
                              {QStringLiteral("customerName"), Value("Mona")},
                              {QStringLiteral("customerPhone"), Value("0100")},
                              {QStringLiteral("channelRef"), Value("CC-7")}};
    m_cloud->put(QStringLiteral("tenants/t1/incoming_orders/cc7"), incoming);

    // Accepts the same map that was stored in the cloud, so the test need not wait for a listener
    // to bring the order in.
    const AcceptIncomingOutcome accepted = test::await(
        container().read(incomingOrderAcceptanceProvider).accept(IncomingOrder(QStringLiteral("cc7"), incoming)));
    ASSERT_EQ(accepted.kind, AcceptIncomingOutcome::Kind::inCart);
    const CartState delivery = cart().value();
    EXPECT_EQ(delivery.orderType, OrderType::delivery);
    EXPECT_EQ(delivery.tableId, std::nullopt);
    EXPECT_EQ(delivery.totalPiastres(), 16'000);
    EXPECT_TRUE(delivery.appliedPromos.isEmpty());

    // No override is given: the cash is the cart's own total, so a wrong cart total would be
    // charged and then show in the stored order.
    const CommitOutcome paid = pay(delivery);
    ASSERT_EQ(paid.kind, CommitOutcome::Kind::stored) << paid.error.toStdString();
    ASSERT_TRUE(paid.orderId.has_value());
    const OrderRow stored = *order(*paid.orderId);
    EXPECT_EQ(stored.status, OrderStatus::paid);
    EXPECT_EQ(stored.totalPiastres, 16'000);
    EXPECT_EQ(stored.orderType, QStringLiteral("delivery"));
    EXPECT_EQ(stored.channelRef, QStringLiteral("CC-7"));
    // The stored sale empties the till's cart, ready for the next customer.
    EXPECT_TRUE(cart().value().lines.isEmpty());
}

}  // namespace
}  // namespace velbay
