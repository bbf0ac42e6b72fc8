// One order, two tills, each with its own database file, over this run's Firestore emulator: whichever till
// pays an order, it is paid once. A till that can ask the cloud is refused an order another till paid, moved
// or voided before it takes anything; a till that paid on its own copy while cut off never overwrites the
// other till's settlement: both payments stay recorded against the order, which says a refund is due, and
// the late till shows it. The queues are delivered by hand, so that each step shows what the cloud held.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/sync/sync_operation.h"
#include "features/accounts/house_accounts.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/charge_gate.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/payment/payment_commit.h"
#include "features/shift/shift_report.h"
#include "features/tables/floor_table_service.h"
#include "features/tables/tables_sync_listener.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/fake_connectivity.h"
#include "support/queue_delivery.h"
#include "support/selling_till.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

const QString kFirstTable = QStringLiteral("T1");
const QString kSecondTable = QStringLiteral("T2");
const QStringList kSettlers{QStringLiteral("pos.payment.cash"), QStringLiteral("pos.payment.on_account")};

CartLine settledDish(const char* id, Piastres unit)
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameEn = made.lineId;
    made.nameAr = made.lineId;
    made.quantity = 1;
    made.unitPricePiastres = unit;
    return made;
}

// One till: its container with a network link the test can cut, the other till's table changes coming in,
// its queue going out.
struct SettlingTill {
    explicit SettlingTill(std::unique_ptr<test::EmulatorContainer> made)
        : cloud(std::move(made)),
          link(installLink(cloud->container())),
          tables(cloud->container()),
          delivery(cloud->container(), cloud->settings(), QStringLiteral("t1"))
    {
    }

    static test::FakeConnectivity& installLink(Container& container)
    {
        container.overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
            return std::make_unique<test::FakeConnectivity>();
        });
        return static_cast<test::FakeConnectivity&>(container.read(connectivityProvider));
    }

    Container& container() { return cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    void goOffline() { link.set({QStringLiteral("none")}); }
    void goOnline() { link.set({QStringLiteral("ethernet")}); }
    std::optional<TableRow> table(const QString& id) { return test::await(db().run(&TablesDao::findById, id)); }
    std::optional<OrderRow> order(const QString& id) { return test::await(db().run(&OrdersDao::findById, id)); }
    bool sees(const QString& id, const std::function<bool(const TableRow&)>& condition)
    {
        return test::pollUntil(cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.standard.count(),
                               [&] {
                                   const std::optional<TableRow> row = table(id);
                                   return row && condition(*row);
                               });
    }
    ChargeBlock chargeBlock()
    {
        std::vector<TableRow> known;
        for (const QString& id : {kFirstTable, kSecondTable}) {
            if (std::optional<TableRow> row = table(id)) {
                known.push_back(*row);
            }
        }
        const CartState current = cart().value();
        return chargeBlockOf(current, known, current.fireOrderId ? order(*current.fireOrderId) : std::nullopt);
    }
    void add(const CartLine& line)
    {
        CartState next = cart().value();
        next.lines.append(line);
        test::loadCart(container(), next);
    }
    bool send() { return test::await(container().read(kitchenFireServiceProvider).fire(cart(), false)).ok(); }
    CommitOutcome pay()
    {
        const CartState paid = cart().value();
        const PaymentInput cash{.method = QStringLiteral("cash"),
                                .amountPiastres = paid.totalPiastres(),
                                .providerRef = std::nullopt,
                                .cashLike = true};
        return test::await(
            container()
                .read(paymentCommitServiceProvider)
                .commitOrder(
                    paid, [](const AfterSaleNotice&) {}, std::nullopt, {cash}, payment::PaymentKind::cash));
    }
    // The queue rows of this till still to deliver, of `operation`.
    int queued(const QString& operation)
    {
        const auto unfinished = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 1'000).rows; };
        int count = 0;
        for (const SyncQueueRow& row : test::await(db().run(unfinished))) {
            count += row.operation == operation ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<test::EmulatorContainer> cloud;
    test::FakeConnectivity& link;
    TablesSyncListener tables;
    test::QueueDelivery delivery;
};

class OneOrderManyTillsSettlementTest : public test::EmulatorTest {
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
        for (const QString& id : {kFirstTable, kSecondTable}) {
            m_cloud->put(QStringLiteral("tenants/t1/tables/") + id,
                         {{QStringLiteral("branchId"), Value(QStringLiteral("br1"))},
                          {QStringLiteral("label"), Value(id)},
                          {QStringLiteral("status"), Value(QStringLiteral("free"))},
                          {QStringLiteral("updatedAt"), Value(1)}});
        }
        auto second = test::EmulatorContainer::besides(*m_cloud);
        m_a = std::make_unique<SettlingTill>(std::move(m_cloud));
        m_b = std::make_unique<SettlingTill>(std::move(second));
        ASSERT_TRUE(test::startSellingTill(*m_a->cloud, kSettlers, QStringLiteral("shift-A")));
        ASSERT_TRUE(test::startSellingTill(*m_b->cloud, kSettlers, QStringLiteral("shift-B")));
        for (SettlingTill* till : {m_a.get(), m_b.get()}) {
            for (const QString& id : {kFirstTable, kSecondTable}) {
                ASSERT_TRUE(till->sees(id, [](const TableRow& row) { return row.status == QStringLiteral("free"); }));
            }
        }
    }

    cloud::DocumentSnapshot cloudOrder(const QString& orderId)
    {
        return m_a->cloud->get(QStringLiteral("tenants/t1/orders/") + orderId);
    }
    std::optional<QString> cloudText(const QString& orderId, const QString& key)
    {
        const cloud::DocumentSnapshot order = cloudOrder(orderId);
        const Value* value = order.field(key);
        return value ? value->stringValue() : std::nullopt;
    }
    std::optional<std::int64_t> cloudNumber(const QString& orderId, const QString& key)
    {
        const cloud::DocumentSnapshot order = cloudOrder(orderId);
        const Value* value = order.field(key);
        return value ? value->intValue() : std::nullopt;
    }
    // The payment documents of the order, by the shift that took each.
    QStringList paymentShifts(const QString& orderId)
    {
        QStringList shifts;
        const cloud::Query payments{.collection = cloud::CollectionPath::root(QStringLiteral("tenants"))
                                                      .document(QStringLiteral("t1"))
                                                      .collection(QStringLiteral("payments")),
                                    .equals = {{.field = QStringLiteral("orderId"), .value = Value(orderId)}},
                                    .limit = std::nullopt};
        for (const cloud::DocumentSnapshot& payment : test::await(m_a->cloud->store().query(payments))) {
            shifts << payment.field(QStringLiteral("shiftId"))->stringValue().value_or(QString());
        }
        shifts.sort();
        return shifts;
    }

    // A seats T1 and sends a tea; B opens the table and holds the order in its cart. Answers the order's id.
    QString teaOnAHeldByB()
    {
        test::await(m_a->cart().openTable(kFirstTable));
        m_a->add(settledDish("Tea", 2'850));
        EXPECT_TRUE(m_a->send());
        const QString orderId = m_a->cart().value().fireOrderId.value_or(QString());
        m_a->delivery.deliverAll();
        EXPECT_TRUE(m_b->sees(kFirstTable, [&](const TableRow& row) { return row.currentOrderId == orderId; }));
        test::await(m_b->cart().openTable(kFirstTable));
        EXPECT_EQ(m_b->cart().value().fireOrderId, orderId);
        EXPECT_EQ(m_b->chargeBlock(), ChargeBlock::none);
        return orderId;
    }

    // A moves T1's order to T2 and A's cart follows it; B learns the move.
    void aMovesItToT2(const QString& orderId)
    {
        FloorTableService floor = floorTableServiceOf(m_a->container());
        ASSERT_EQ(test::await(floor.transfer(*m_a->table(kFirstTable), *m_a->table(kSecondTable))).kind,
                  FloorTableOutcome::Kind::done);
        m_a->cart().clearCart();
        test::await(m_a->cart().openTable(kSecondTable));
        ASSERT_EQ(m_a->cart().value().fireOrderId, orderId);
        m_a->delivery.deliverAll();
        ASSERT_TRUE(m_b->sees(kFirstTable, [](const TableRow& row) { return !row.currentOrderId; }));
    }

    std::unique_ptr<SettlingTill> m_a;
    std::unique_ptr<SettlingTill> m_b;
};

// B holds T1's order while A moves it to T2 and pays it: B stops offering Charge as soon as it learns of the
// move, and a payment it tries all the same is refused, moved and then paid, with nothing stored or queued.
TEST_F(OneOrderManyTillsSettlementTest, AnOrderMovedAndPaidOnOneTillIsRefusedOnTheOtherBeforeAnythingIsTaken)
{
    const QString orderId = teaOnAHeldByB();
    aMovesItToT2(orderId);
    EXPECT_EQ(m_b->chargeBlock(), ChargeBlock::movedElsewhere);
    EXPECT_EQ(m_b->pay().kind, CommitOutcome::Kind::movedElsewhere);

    const CommitOutcome paidOnA = m_a->pay();
    ASSERT_EQ(paidOnA.kind, CommitOutcome::Kind::stored) << paidOnA.error.toStdString();
    m_a->delivery.deliverAll();
    EXPECT_EQ(m_b->pay().kind, CommitOutcome::Kind::paidElsewhere);

    const std::optional<OrderRow> onB = m_b->order(orderId);
    EXPECT_TRUE(!onB || onB->shiftId != QStringLiteral("shift-B")) << "B stored no payment";
    EXPECT_EQ(m_b->queued(syncop::paymentCapture), 0);
    m_b->delivery.deliverAll();
    EXPECT_EQ(cloudText(orderId, QStringLiteral("status")), QStringLiteral("paid"));
    EXPECT_EQ(cloudText(orderId, QStringLiteral("shiftId")), QStringLiteral("shift-A"));
    EXPECT_EQ(cloudText(orderId, QStringLiteral("tableId")), kSecondTable);
    EXPECT_EQ(paymentShifts(orderId), QStringList{QStringLiteral("shift-A")});
}

// B, cut off from the cloud, takes a payment for the order A has paid meanwhile. When B's queue arrives, the
// cloud order stays A's settlement; B's payment is recorded beside it, the order says a refund is due, and B's
// shift report shows it.
TEST_F(OneOrderManyTillsSettlementTest, APaymentTakenOfflineAfterAnotherTillsNeverOverwritesItAndIsFlagged)
{
    const QString orderId = teaOnAHeldByB();
    const std::int64_t createdOnA = *cloudNumber(orderId, QStringLiteral("createdAt"));
    aMovesItToT2(orderId);
    ASSERT_EQ(m_a->pay().kind, CommitOutcome::Kind::stored);
    m_a->delivery.deliverAll();

    m_b->goOffline();
    const CommitOutcome offline = m_b->pay();
    ASSERT_EQ(offline.kind, CommitOutcome::Kind::stored) << "a till cut off may take the payment";
    m_b->goOnline();
    m_b->delivery.deliverAll();

    const cloud::DocumentSnapshot order = cloudOrder(orderId);
    EXPECT_EQ(cloudText(orderId, QStringLiteral("shiftId")), QStringLiteral("shift-A"));
    EXPECT_EQ(cloudText(orderId, QStringLiteral("tableId")), kSecondTable);
    EXPECT_EQ(cloudNumber(orderId, QStringLiteral("createdAt")), createdOnA);
    EXPECT_EQ(order.field(QStringLiteral("refundDue"))->boolValue(), true);
    const Value* conflicts = order.field(QStringLiteral("settlementConflicts"));
    ASSERT_TRUE(conflicts && conflicts->field(QStringLiteral("shift-B")));
    EXPECT_EQ(conflicts->field(QStringLiteral("shift-B"))->field(QStringLiteral("paid_piastres"))->intValue(), 2'850);
    EXPECT_EQ(paymentShifts(orderId), (QStringList{QStringLiteral("shift-A"), QStringLiteral("shift-B")}));

    ASSERT_TRUE(m_b->order(orderId));
    EXPECT_TRUE(m_b->order(orderId)->settlementConflict);
    const auto takings = [](Sql& sql) {
        return OrdersDao(sql).takingsByShift(QStringLiteral("t1"), QStringLiteral("shift-B"));
    };
    const ShiftSummary summary =
        computeShiftSummary({QStringLiteral("cash")}, {}, test::await(m_b->db().run(takings)), {});
    ASSERT_EQ(summary.refundsDue.size(), 1);
    EXPECT_EQ(summary.refundsDue.front().amountPiastres, 2'850);
    ShiftReportFacts facts;
    facts.summary = summary;
    ReportContext english;
    english.language = AppLanguage::English;
    const ShiftReportContent report = buildShiftReport(facts, {}, english);
    EXPECT_TRUE(std::any_of(report.rows.begin(), report.rows.end(), [](const ShiftReportRow& row) {
        return row.label.startsWith(QStringLiteral("Paid twice — refund due")) && row.value.contains(u"28.50");
    }));
}

// An order fired on A and paid on B minutes later keeps the creation time A gave it, in the cloud and in B's
// copy.
TEST_F(OneOrderManyTillsSettlementTest, AnOrderPaidOnAnotherTillKeepsTheTimeTheFirstTillCreatedIt)
{
    const QString orderId = teaOnAHeldByB();
    const std::int64_t createdOnA = *cloudNumber(orderId, QStringLiteral("createdAt"));
    m_b->cloud->clock().advance(6 * 60'000);
    ASSERT_EQ(m_b->pay().kind, CommitOutcome::Kind::stored);
    m_b->delivery.deliverAll();
    EXPECT_EQ(cloudText(orderId, QStringLiteral("status")), QStringLiteral("paid"));
    EXPECT_EQ(cloudNumber(orderId, QStringLiteral("createdAt")), createdOnA);
    EXPECT_EQ(cloudNumber(orderId, QStringLiteral("localCreatedAt")), createdOnA);
    EXPECT_EQ(cloudNumber(orderId, QStringLiteral("localOrderNumber")), 1) << "the number A gave it stays";
    EXPECT_EQ(m_b->order(orderId)->createdAtUtcMs, createdOnA);
}

class OneOrderManyTillsAccountTest : public OneOrderManyTillsSettlementTest {
protected:
    // A charges a takeaway tea to customer c1's account; its queue reaches the cloud. Answers the order.
    OrderRow chargedOnA()
    {
        CartState cart;
        cart.orderType = OrderType::takeaway;
        cart.customerId = QStringLiteral("c1");
        cart.lines.append(settledDish("Tea", 2'565));
        test::loadCart(m_a->container(), cart);
        const CommitOutcome charged =
            test::await(m_a->container()
                            .read(paymentCommitServiceProvider)
                            .commitOnAccount(
                                m_a->cart().value(), [](const AfterSaleNotice&) {}, std::nullopt));
        EXPECT_EQ(charged.kind, CommitOutcome::Kind::stored) << charged.error.toStdString();
        m_a->delivery.deliverAll();
        return *m_a->order(charged.orderId.value_or(QString()));
    }
    AccountGroup groupOf(const OrderRow& order) { return AccountGroup{.key = QStringLiteral("c1"), .orders = {order}}; }
};

// A settled account order reads in the cloud like any paid order: its tenders and the amount paid.
TEST_F(OneOrderManyTillsAccountTest, ASettledAccountOrderCarriesItsTendersAndPaidAmountInTheCloud)
{
    const OrderRow order = chargedOnA();
    AccountSettlement settlement(AccountSettlement::Parts::of(m_a->container()));
    EXPECT_EQ(test::await(settlement.settle(groupOf(order))).kind, SettlementOutcome::Kind::settled);
    m_a->delivery.deliverAll();
    EXPECT_EQ(cloudText(order.id, QStringLiteral("status")), QStringLiteral("paid"));
    EXPECT_EQ(cloudNumber(order.id, QStringLiteral("paid_piastres")), 2'565);
    const cloud::DocumentSnapshot paid = cloudOrder(order.id);
    const Value* payments = paid.field(QStringLiteral("payments"));
    ASSERT_TRUE(payments && payments->arrayValue());
    ASSERT_EQ(payments->arrayValue()->size(), 1u);
    EXPECT_EQ(payments->arrayValue()->front().field(QStringLiteral("method"))->stringValue(), QStringLiteral("cash"));
    EXPECT_EQ(payments->arrayValue()->front().field(QStringLiteral("amount_piastres"))->intValue(), 2'565);
}

// Both tills list the account and settle it at the same moment: one collects, the other collects nothing, and
// the cloud holds one payment.
TEST_F(OneOrderManyTillsAccountTest, TwoTillsSettlingOneAccountAtOnceCollectOnce)
{
    const OrderRow order = chargedOnA();
    // B's list of the branch's accounts holds A's order as well.
    const auto copy = [order](Sql& sql) {
        OrdersDao(sql).insertOrderWithItems(
            newOrderInsert(order.id, order.tenantId, order.branchId, order.status, order.cashierId, order.shiftId,
                           order.createdAtUtcMs, order.updatedAtUtcMs)
                .set(&OrderRow::totalPiastres, order.totalPiastres)
                .set(&OrderRow::customerId, order.customerId),
            {});
    };
    test::await(m_b->db().run(copy));

    AccountSettlement onA(AccountSettlement::Parts::of(m_a->container()));
    AccountSettlement onB(AccountSettlement::Parts::of(m_b->container()));
    QCoro::Task<SettlementOutcome> settlingOnA = onA.settle(groupOf(order));
    QCoro::Task<SettlementOutcome> settlingOnB = onB.settle(groupOf(order));
    const SettlementOutcome a = test::await(std::move(settlingOnA));
    const SettlementOutcome b = test::await(std::move(settlingOnB));
    m_a->delivery.deliverAll();
    m_b->delivery.deliverAll();

    EXPECT_EQ(a.settledCount + b.settledCount, 1);
    EXPECT_EQ(paymentShifts(order.id).size(), 1) << paymentShifts(order.id).join(u',').toStdString();
    EXPECT_EQ(cloudText(order.id, QStringLiteral("status")), QStringLiteral("paid"));
    EXPECT_EQ(cloudText(order.id, QStringLiteral("shiftId")),
              a.settledCount == 1 ? QStringLiteral("shift-A") : QStringLiteral("shift-B"));
    EXPECT_FALSE(cloudOrder(order.id).field(QStringLiteral("refundDue")));
}

}  // namespace
}  // namespace velbay
