// Two tills on one table, each with its own database file, over this run's Firestore emulator: the floor's
// "Open order" (CartNotifier::openTable) gets any till into the table's running order, and the sends, the
// bill and the payment of either till keep every line the other sent. The queues are delivered by hand, so
// that each step shows what the cloud held at that moment.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/tables_dao.h"
#include "features/cart/bill_print_service.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/payment/payment_commit.h"
#include "features/tables/floor_table_service.h"
#include "features/tables/tables_sync_listener.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/queue_delivery.h"
#include "support/selling_till.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <algorithm>
#include <map>

namespace velbay {
namespace {

using cloud::Value;

const QString kTable = QStringLiteral("T1");
const QStringList kSeller{QStringLiteral("pos.payment.cash")};

CartLine dish(const char* id, Piastres unit)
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

// One till: its container, the table changes of the other till coming in, its queue going out.
struct ReopenTill {
    explicit ReopenTill(std::unique_ptr<test::EmulatorContainer> made)
        : cloud(std::move(made)),
          tables(cloud->container()),
          delivery(cloud->container(), cloud->settings(), QStringLiteral("t1"))
    {
    }

    Container& container() { return cloud->container(); }
    CartNotifier& cart() { return container().read(cartProvider); }
    std::optional<TableRow> table(const QString& id = kTable)
    {
        return test::await(container().read(appDatabaseProvider).run(&TablesDao::findById, id));
    }
    // Waits until this till's copy of the table shows what the cloud holds.
    bool sees(const std::function<bool(const TableRow&)>& condition, const QString& id = kTable)
    {
        return test::pollUntil(cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.standard.count(),
                               [&] {
                                   const std::optional<TableRow> row = table(id);
                                   return row && condition(*row);
                               });
    }
    void add(const CartLine& line)
    {
        CartState next = cart().value();
        next.lines.append(line);
        test::loadCart(container(), next);
    }
    KitchenFireResult send() { return test::await(container().read(kitchenFireServiceProvider).fire(cart(), false)); }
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
    QStringList lineIds()
    {
        QStringList ids;
        for (const CartLine& line : cart().value().lines) {
            ids << line.lineId;
        }
        return ids;
    }

    std::unique_ptr<test::EmulatorContainer> cloud;
    TablesSyncListener tables;
    test::QueueDelivery delivery;
};

class TableOrderReopenTest : public test::EmulatorTest {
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
        m_a = std::make_unique<ReopenTill>(std::move(m_cloud));
        m_b = std::make_unique<ReopenTill>(std::move(second));
        for (ReopenTill* till : {m_a.get(), m_b.get()}) {
            ASSERT_TRUE(test::startSellingTill(*till->cloud, kSeller));
            ASSERT_TRUE(till->sees([](const TableRow& row) { return row.status == QStringLiteral("free"); }));
        }
    }

    // Item id -> quantity of the cloud order `orderId`.
    std::map<QString, std::int64_t> cloudItems(const QString& orderId)
    {
        std::map<QString, std::int64_t> items;
        const cloud::DocumentSnapshot order = m_a->cloud->get(QStringLiteral("tenants/t1/orders/") + orderId);
        for (const Value& item : *order.field(QStringLiteral("items"))->arrayValue()) {
            items[*item.field(QStringLiteral("id"))->stringValue()] +=
                *item.field(QStringLiteral("quantity"))->intValue();
        }
        return items;
    }
    QString cloudStatus(const QString& orderId)
    {
        const cloud::DocumentSnapshot order = m_a->cloud->get(QStringLiteral("tenants/t1/orders/") + orderId);
        return order.field(QStringLiteral("status"))->stringValue().value_or(QString());
    }

    // A opens the table, sends `lines` to the kitchen and its queue reaches the cloud; B's copy of the table
    // names the order. Answers the order's id.
    QString seatOnA(const QList<CartLine>& lines)
    {
        test::await(m_a->cart().openTable(kTable));
        for (const CartLine& line : lines) {
            m_a->add(line);
        }
        EXPECT_TRUE(m_a->send().ok());
        const QString orderId = m_a->cart().value().fireOrderId.value_or(QString());
        m_a->delivery.deliverAll();
        EXPECT_TRUE(m_b->sees([&](const TableRow& row) { return row.currentOrderId == orderId; }));
        return orderId;
    }

    // A free table `id` both tills see.
    void addTable(const QString& id)
    {
        m_a->cloud->put(QStringLiteral("tenants/t1/tables/") + id,
                        {{QStringLiteral("branchId"), Value(QStringLiteral("br1"))},
                         {QStringLiteral("label"), Value(id)},
                         {QStringLiteral("status"), Value(QStringLiteral("free"))},
                         {QStringLiteral("updatedAt"), Value(1)}});
        for (ReopenTill* till : {m_a.get(), m_b.get()}) {
            ASSERT_TRUE(till->sees([](const TableRow& row) { return row.status == QStringLiteral("free"); }, id));
        }
    }
    // Both tills' copies of `id` and the cloud's document come to one status and order.
    void expectOneState(const QString& id, const QString& status, const std::optional<QString>& orderId)
    {
        const cloud::DocumentSnapshot document = m_a->cloud->get(QStringLiteral("tenants/t1/tables/") + id);
        EXPECT_EQ(document.field(QStringLiteral("status"))->stringValue(), status) << id.toStdString();
        const Value* cloudOrder = document.field(QStringLiteral("currentOrderId"));
        EXPECT_EQ(cloudOrder ? cloudOrder->stringValue() : std::nullopt, orderId) << id.toStdString();
        for (ReopenTill* till : {m_a.get(), m_b.get()}) {
            EXPECT_TRUE(till->sees(
                [&](const TableRow& row) { return row.status == status && row.currentOrderId == orderId; }, id))
                << id.toStdString() << (till == m_a.get() ? " on A: " : " on B: ")
                << till->table(id)->status.toStdString() << " "
                << till->table(id)->currentOrderId.value_or(QStringLiteral("-")).toStdString();
        }
    }

    // B's next act comes a second after A's last: each till's clock moved on by as many polls as its own
    // waits took, so B's clock first catches up with A's.
    void bActsAMomentLater()
    {
        test::FakeClock& a = m_a->cloud->clock();
        test::FakeClock& b = m_b->cloud->clock();
        b.advance(std::max<std::int64_t>(a.nowMs() - b.nowMs(), 0) + 1'000);
    }

    std::unique_ptr<ReopenTill> m_a;
    std::unique_ptr<ReopenTill> m_b;
};

// A seats the table with a kitchen send; B reopens the order, with A's lines as sent, and pays it. A's own
// tab then describes an order the table no longer has: A opens an empty cart, never the paid order.
TEST_F(TableOrderReopenTest, AnOrderOneTillSentIsPaidOnAnotherAndNeverReopened)
{
    const QString orderId = seatOnA({dish("Kofta", 5'000), dish("Tea", 1'000)});
    test::await(m_b->cart().openTable(kTable));
    EXPECT_EQ(m_b->lineIds(), (QStringList{QStringLiteral("Kofta"), QStringLiteral("Tea")}));
    EXPECT_EQ(m_b->cart().value().fireOrderId, orderId);
    EXPECT_FALSE(m_b->cart().value().hasUnsentKitchenItems()) << "A's lines are in the kitchen already";
    const CommitOutcome paid = m_b->pay();
    ASSERT_EQ(paid.kind, CommitOutcome::Kind::stored) << paid.error.toStdString();
    EXPECT_EQ(paid.orderId, orderId);
    m_b->delivery.deliverAll();
    EXPECT_EQ(cloudStatus(orderId), QStringLiteral("paid"));

    ASSERT_TRUE(m_a->sees([](const TableRow& row) { return row.status == QStringLiteral("free"); }));
    m_a->cart().clearCart();
    test::await(m_a->cart().openTable(kTable));
    EXPECT_TRUE(m_a->cart().value().lines.isEmpty()) << m_a->lineIds().join(u',').toStdString();
    EXPECT_EQ(m_a->cart().value().fireOrderId, std::nullopt);
    EXPECT_EQ(m_a->cart().value().tableId, kTable);
    EXPECT_FALSE(
        test::await(m_a->container().read(appDatabaseProvider).run(&HeldCartsDao::findById, tableTabId(kTable))))
        << "the stale tab is gone";
}

// Both tills are in the order and each sends a line before either queue reaches the cloud: the cloud order,
// the bill and the payment hold every line once.
TEST_F(TableOrderReopenTest, TwoTillsExtendingOneOrderLoseNoLine)
{
    const QString orderId = seatOnA({dish("Kofta", 5'000)});
    test::await(m_b->cart().openTable(kTable));

    m_a->add(dish("Tea", 1'000));
    m_b->add(dish("Cake", 2'000));
    ASSERT_TRUE(m_a->send().ok());
    ASSERT_TRUE(m_b->send().ok());
    m_a->delivery.deliverAll();
    m_b->delivery.deliverAll();
    const std::map<QString, std::int64_t> everyLine{{"Kofta", 1}, {"Tea", 1}, {"Cake", 1}};
    EXPECT_EQ(cloudItems(orderId), everyLine);

    // B's bill first takes in A's tea; its payment then settles all three.
    test::await(m_b->container().read(billPrintServiceProvider).printBill());
    QStringList billed = m_b->lineIds();
    billed.sort();
    EXPECT_EQ(billed, (QStringList{QStringLiteral("Cake"), QStringLiteral("Kofta"), QStringLiteral("Tea")}));
    EXPECT_EQ(m_b->cart().value().totalPiastres(), 8'000);
    const CommitOutcome paid = m_b->pay();
    ASSERT_EQ(paid.kind, CommitOutcome::Kind::stored) << paid.error.toStdString();
    m_b->delivery.deliverAll();
    EXPECT_EQ(cloudItems(orderId), everyLine);
    EXPECT_EQ(cloudStatus(orderId), QStringLiteral("paid"));
}

// B's floor knows A's running order only from the cloud: "Close bill" and "Mark free" on B are refused while
// it runs, refused too when the cloud cannot be asked, and allowed once it is paid; A's lines stay in A's tab.
TEST_F(TableOrderReopenTest, TwoTillsFreeingATableWhoseOrderRunsElsewhereIsRefused)
{
    const QString orderId = seatOnA({dish("Kofta", 5'000)});
    const TableRow seen = *m_b->table();
    FloorTableService floor = floorTableServiceOf(m_b->container());
    for (const TableAction action : {TableAction::free, TableAction::clear}) {
        EXPECT_EQ(test::await(floor.run(action, seen)).kind, FloorTableOutcome::Kind::liveOrder);
    }

    // Without a cloud to ask, B refuses rather than free the table.
    QNetworkAccessManager network;
    cloud::FirestoreDocumentStore unreachable(
        cloud::CloudSettings::local(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"), QStringLiteral("p")),
        &network, nullptr);
    Container& b = m_b->container();
    FloorTableService offline(b.read(tablesRepositoryProvider), b.read(appDatabaseProvider), unreachable,
                              b.read(posSessionProvider), b.read(clockProvider));
    EXPECT_EQ(test::await(offline.run(TableAction::free, seen)).kind, FloorTableOutcome::Kind::orderUnchecked);
    EXPECT_EQ(m_b->table()->status, QStringLiteral("occupied"));
    test::await(m_a->cart().openTable(kTable));
    EXPECT_EQ(m_a->lineIds(), QStringList{QStringLiteral("Kofta")}) << "A's tab is whole";

    ASSERT_EQ(m_a->pay().kind, CommitOutcome::Kind::stored);
    m_a->delivery.deliverAll();
    ASSERT_EQ(cloudStatus(orderId), QStringLiteral("paid"));
    EXPECT_EQ(test::await(floor.run(TableAction::free, seen)).kind, FloorTableOutcome::Kind::done)
        << "a paid order no longer holds the table";
}

// Two tills act on one table at the same moment, each on what its own copy showed, and their queues reach the
// cloud in either order: the table ends in one state on both tills and in the cloud, and no order is lost.
TEST_F(TableOrderReopenTest, TwoTillsFreeingClosingAndMovingOneTableAtOnceEndInOneState)
{
    FloorTableService floorA = floorTableServiceOf(m_a->container());
    FloorTableService floorB = floorTableServiceOf(m_b->container());
    const auto seatWalkIn = [&](const QString& id) {
        ASSERT_EQ(test::await(floorA.run(TableAction::seat, *m_a->table(id))).kind, FloorTableOutcome::Kind::done);
        m_a->delivery.deliverAll();
        ASSERT_TRUE(m_b->sees([](const TableRow& row) { return row.status == QStringLiteral("occupied"); }, id));
    };
    for (const bool aArrivesFirst : {true, false}) {
        SCOPED_TRACE(aArrivesFirst ? "A's queue reaches the cloud first" : "B's queue reaches the cloud first");
        const auto deliverBoth = [&] {
            if (aArrivesFirst) {
                m_a->delivery.deliverAll();
                m_b->delivery.deliverAll();
            } else {
                m_b->delivery.deliverAll();
                m_a->delivery.deliverAll();
            }
        };

        // "Mark free" on A, "Close bill" a moment later on B, of a table seated with no order: the later wins.
        const QString both = aArrivesFirst ? QStringLiteral("F1") : QStringLiteral("F2");
        addTable(both);
        seatWalkIn(both);
        ASSERT_EQ(test::await(floorA.run(TableAction::free, *m_a->table(both))).kind, FloorTableOutcome::Kind::done);
        bActsAMomentLater();
        ASSERT_EQ(test::await(floorB.run(TableAction::clear, *m_b->table(both))).kind, FloorTableOutcome::Kind::done);
        deliverBoth();
        expectOneState(both, QStringLiteral("cleaning"), std::nullopt);

        // A seats an order at a table B closes a moment later, not yet knowing the order: the order keeps the
        // table.
        const QString seated = aArrivesFirst ? QStringLiteral("S1") : QStringLiteral("S2");
        addTable(seated);
        seatWalkIn(seated);
        m_a->cart().clearCart();
        test::await(m_a->cart().openTable(seated));
        const CartLine kofta = dish(aArrivesFirst ? "Kofta" : "Kebab", 5'000);
        m_a->add(kofta);
        ASSERT_TRUE(m_a->send().ok());
        const QString orderId = m_a->cart().value().fireOrderId.value_or(QString());
        bActsAMomentLater();
        ASSERT_EQ(test::await(floorB.run(TableAction::clear, *m_b->table(seated))).kind, FloorTableOutcome::Kind::done);
        deliverBoth();
        expectOneState(seated, QStringLiteral("occupied"), orderId);
        m_b->cart().clearCart();
        test::await(m_b->cart().openTable(seated));
        EXPECT_EQ(m_b->lineIds(), QStringList{kofta.lineId});

        // A moves that order to another table while B, still seeing it on the first, frees and closes it:
        // both refused, and the order sits on the second table everywhere.
        const QString moved = aArrivesFirst ? QStringLiteral("M1") : QStringLiteral("M2");
        addTable(moved);
        ASSERT_EQ(test::await(floorA.transfer(*m_a->table(seated), *m_a->table(moved))).kind,
                  FloorTableOutcome::Kind::done);
        for (const TableAction action : {TableAction::free, TableAction::clear}) {
            EXPECT_EQ(test::await(floorB.run(action, *m_b->table(seated))).kind, FloorTableOutcome::Kind::liveOrder);
        }
        deliverBoth();
        expectOneState(seated, QStringLiteral("cleaning"), std::nullopt);
        expectOneState(moved, QStringLiteral("occupied"), orderId);
        m_b->cart().clearCart();
        test::await(m_b->cart().openTable(moved));
        EXPECT_EQ(m_b->lineIds(), QStringList{kofta.lineId});
        m_a->cart().clearCart();
        test::await(m_a->cart().openTable(moved));
        EXPECT_EQ(m_a->lineIds(), QStringList{kofta.lineId});
        m_a->cart().clearCart();
        m_b->cart().clearCart();
    }
}

}  // namespace
}  // namespace velbay
