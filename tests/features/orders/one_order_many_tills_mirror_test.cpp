// Two tills of one branch, each with its own database file, over this run's Firestore emulator, each with its
// orders listener running: what one till shows of an order - its lines, status, total - is what the cloud
// holds once the other till changed it, an order charged to an account on one till is listed on the other, and
// an order reopened on the other till keeps the promotion it was priced with. The queues are delivered by
// hand, so that each step shows what the cloud held at that moment.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/utils/money.h"
#include "features/accounts/house_accounts.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/orders/orders_sync_listener.h"
#include "features/payment/payment_commit.h"
#include "features/promotions/promotions_feed.h"
#include "features/receipt/ui/receipt_screen.h"
#include "features/tables/tables_sync_listener.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/queue_delivery.h"
#include "support/selling_till.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

const QString kTable = QStringLiteral("T1");
const QString kHot = QStringLiteral("cat_hot");

CartLine dish(const char* id, Piastres unit, const std::optional<QString>& categoryId = std::nullopt)
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.categoryId = categoryId;
    made.nameEn = made.lineId;
    made.nameAr = made.lineId;
    made.quantity = 1;
    made.unitPricePiastres = unit;
    return made;
}

// One till: its container, the other till's table and order changes coming in, its queue going out.
struct BranchTill {
    explicit BranchTill(std::unique_ptr<test::EmulatorContainer> made)
        : cloud(std::move(made)),
          tables(cloud->container()),
          orders(cloud->container()),
          delivery(cloud->container(), cloud->settings(), QStringLiteral("t1"))
    {
    }

    Container& container() { return cloud->container(); }
    CartNotifier& cart() { return container().read(cartProvider); }
    std::int64_t pollStep() { return container().read(cloudSettingsProvider).pollIntervals.standard.count(); }
    // Moves this till's listeners on, poll after poll, until `condition` holds.
    bool sees(const std::function<bool()>& condition) { return test::pollUntil(cloud->clock(), pollStep(), condition); }
    std::optional<OrderRow> order(const QString& id)
    {
        return test::await(container().read(appDatabaseProvider).run(&OrdersDao::findById, id));
    }
    void add(const CartLine& line)
    {
        CartState next = cart().value();
        next.lines.append(line);
        test::loadCart(container(), next);
    }
    // Opens the table, adds `lines`, sends them to the kitchen and delivers the queue; answers the order's id.
    QString sendToTable(const QList<CartLine>& lines)
    {
        test::await(cart().openTable(kTable));
        for (const CartLine& line : lines) {
            add(line);
        }
        EXPECT_TRUE(test::await(container().read(kitchenFireServiceProvider).fire(cart(), false)).ok());
        delivery.deliverAll();
        return cart().value().fireOrderId.value_or(QString());
    }

    std::unique_ptr<test::EmulatorContainer> cloud;
    TablesSyncListener tables;
    OrdersSyncListener orders;
    test::QueueDelivery delivery;
};

class OneOrderManyTillsMirrorTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/cash"),
                     {{QStringLiteral("name"), Value(QStringLiteral("Cash"))},
                      {QStringLiteral("name_ar"), Value(QStringLiteral("نقدي"))},
                      {QStringLiteral("cashLike"), Value(true)}});
        m_cloud->put(QStringLiteral("tenants/t1/tables/") + kTable,
                     {{QStringLiteral("branchId"), Value(QStringLiteral("br1"))},
                      {QStringLiteral("label"), Value(kTable)},
                      {QStringLiteral("status"), Value(QStringLiteral("free"))},
                      {QStringLiteral("updatedAt"), Value(1)}});
        auto second = test::EmulatorContainer::besides(*m_cloud);
        m_a = std::make_unique<BranchTill>(std::move(m_cloud));
        m_b = std::make_unique<BranchTill>(std::move(second));
        for (BranchTill* till : {m_a.get(), m_b.get()}) {
            ASSERT_TRUE(test::startSellingTill(
                *till->cloud, {QStringLiteral("pos.payment.cash"), QStringLiteral("pos.payment.on_account")}));
        }
    }

    cloud::DocumentSnapshot cloudOrder(const QString& orderId)
    {
        return m_a->cloud->get(QStringLiteral("tenants/t1/orders/") + orderId);
    }
    Piastres cloudTotal(const QString& orderId)
    {
        return cloudOrder(orderId).field(QStringLiteral("total_piastres"))->intValue().value_or(-1);
    }
    // The till has the table's order as the cloud names it.
    bool seesTableOrder(BranchTill& till, const QString& orderId)
    {
        return till.sees([&] {
            const std::optional<TableRow> table =
                test::await(till.container().read(appDatabaseProvider).run(&TablesDao::findById, kTable));
            return table && table->currentOrderId == orderId;
        });
    }

    std::unique_ptr<BranchTill> m_a;
    std::unique_ptr<BranchTill> m_b;
};

QStringList receiptItemLabels(const ReceiptScreen& screen)
{
    QStringList labels;
    for (const QWidget* item : screen.findChildren<QWidget*>(QStringLiteral("receiptItem"))) {
        // A rendering replaced by a later one is hidden until it is deleted.
        if (!item->isHidden()) {
            labels << item->findChild<QLabel*>(QStringLiteral("itemLabel"))->text();
        }
    }
    labels.sort();
    return labels;
}

QString receiptTotal(const ReceiptScreen& screen)
{
    for (const QWidget* row : screen.findChildren<QWidget*>(QStringLiteral("receiptTotal"))) {
        if (!row->isHidden()) {
            return row->findChild<QLabel*>(QStringLiteral("rowValue"))->text();
        }
    }
    return QString();
}

QString receiptHeading(const ReceiptScreen& screen)
{
    return screen.findChild<QLabel*>(QStringLiteral("receiptHeading"))->text();
}

// B sent a tea to the table; A adds an espresso and a second tea to B's order. B's receipt of the order then
// shows the three lines and the cloud's total, headed open; once A has taken the payment, headed paid.
TEST_F(OneOrderManyTillsMirrorTest, LinesAnotherTillAddsShowOnTheReceiptAsTheCloudHoldsThem)
{
    const QString orderId = m_b->sendToTable({dish("Tea", 2'850)});
    ASSERT_FALSE(orderId.isEmpty());
    ASSERT_TRUE(seesTableOrder(*m_a, orderId));
    const QString sentOnA = m_a->sendToTable({dish("Espresso", 3'500), dish("Tea2", 2'850)});
    ASSERT_EQ(sentOnA, orderId) << "A added to B's order";
    const Piastres total = cloudTotal(orderId);
    ASSERT_EQ(total, 9'200);

    ASSERT_TRUE(m_b->sees([&] { return m_b->order(orderId)->totalPiastres == total; }))
        << m_b->order(orderId)->totalPiastres;
    ReceiptScreen receipt(m_b->container(), orderId, {});
    receipt.retranslate();
    ASSERT_TRUE(test::waitUntil([&] {
        return receiptItemLabels(receipt).size() == 3 && !receiptTotal(receipt).isEmpty();
    })) << receiptItemLabels(receipt).join(u',').toStdString();
    EXPECT_EQ(receiptItemLabels(receipt), (QStringList{"1 × p-Espresso", "1 × p-Tea", "1 × p-Tea2"}));
    EXPECT_EQ(receiptTotal(receipt), formatMoney(total, QStringLiteral("en")));
    EXPECT_EQ(receiptHeading(receipt), QStringLiteral("Open")) << "the order is not paid";

    const PaymentInput cash{
        .method = QStringLiteral("cash"), .amountPiastres = total, .providerRef = std::nullopt, .cashLike = true};
    ASSERT_TRUE(test::await(m_a->container()
                                .read(paymentCommitServiceProvider)
                                .commitOrder(
                                    m_a->cart().value(), [](const AfterSaleNotice&) {}, std::nullopt, {cash},
                                    payment::PaymentKind::cash))
                    .isStored());
    m_a->delivery.deliverAll();
    ASSERT_TRUE(m_b->sees([&] { return m_b->order(orderId)->status == OrderStatus::paid; }));
    EXPECT_EQ(m_b->order(orderId)->paymentsJson, encodePayments({cash})) << "the tender taken on A";
    ASSERT_TRUE(test::waitUntil([&] { return receiptHeading(receipt) == QStringLiteral("Paid"); }));
    EXPECT_EQ(receiptTotal(receipt), formatMoney(total, QStringLiteral("en")));
}

// A charges a sale to a customer's account; B, which never saw the sale, lists it under the customer.
TEST_F(OneOrderManyTillsMirrorTest, AnOrderChargedToAnAccountOnOneTillIsListedOnTheOther)
{
    CartState sale;
    sale.lines = {dish("Kofta", 5'000)};
    sale.orderType = OrderType::takeaway;
    sale.customerId = QStringLiteral("c1");
    test::loadCart(m_a->container(), sale);
    const CommitOutcome charged =
        test::await(m_a->container()
                        .read(paymentCommitServiceProvider)
                        .commitOnAccount(
                            m_a->cart().value(), [](const AfterSaleNotice&) {}, std::nullopt));
    ASSERT_TRUE(charged.isStored() && charged.orderId) << charged.error.toStdString();
    m_a->delivery.deliverAll();

    const std::unique_ptr<OnAccountOrders> listed = watchOnAccountOrders(m_b->container());
    const auto groups = [&] {
        const AsyncValue<std::vector<OrderRow>>& value = listed->value();
        return value.isReady() && value.data ? groupOnAccountOrders(*value.data) : QList<AccountGroup>{};
    };
    ASSERT_TRUE(m_b->sees([&] { return !groups().isEmpty(); })) << "B lists no open account";
    ASSERT_EQ(groups().size(), 1);
    EXPECT_EQ(groups().front().key, QStringLiteral("c1"));
    ASSERT_EQ(groups().front().orders.size(), 1);
    EXPECT_EQ(groups().front().orders.front().id, charged.orderId);
    EXPECT_EQ(groups().front().balance(), cloudTotal(*charged.orderId));
}

// A tea of the hot drinks, 10 % off them: A sends it at its promoted price, and B, reopening the table's order
// from the cloud, prices it the same.
TEST_F(OneOrderManyTillsMirrorTest, APromotedOrderReopenedOnTheOtherTillKeepsItsPrice)
{
    m_a->cloud->put(QStringLiteral("tenants/t1/promotions/morning"),
                    {{QStringLiteral("active"), Value(true)},
                     {QStringLiteral("name_ar"), Value(QStringLiteral("قهوة الصباح"))},
                     {QStringLiteral("name_en"), Value(QStringLiteral("Morning coffee"))},
                     {QStringLiteral("type"), Value(QStringLiteral("percent_off_category"))},
                     {QStringLiteral("categoryId"), Value(kHot)},
                     {QStringLiteral("percentOff"), Value(10)}});
    for (BranchTill* till : {m_a.get(), m_b.get()}) {
        auto& promotions = till->container().read(activePromotionsProvider);
        ASSERT_TRUE(till->sees([&] { return promotions.value().size() == 1; }));
    }

    const QString orderId = m_a->sendToTable({dish("Tea", 2'850, kHot)});
    const Piastres promoted = m_a->cart().value().totalPiastres();
    ASSERT_EQ(promoted, 2'565) << "A prices the tea with the promotion";
    ASSERT_TRUE(seesTableOrder(*m_b, orderId));

    test::await(m_b->cart().openTable(kTable));
    ASSERT_EQ(m_b->cart().value().fireOrderId, orderId);
    EXPECT_EQ(m_b->cart().value().totalPiastres(), promoted);
    ASSERT_EQ(m_b->cart().value().appliedPromos.size(), 1);
    EXPECT_EQ(m_b->cart().value().appliedPromos.front().promoId, QStringLiteral("morning"));
}

}  // namespace
}  // namespace velbay
