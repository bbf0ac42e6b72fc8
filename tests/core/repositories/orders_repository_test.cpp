// Orders on a real database file: the daily number, what each operation stores and queues, and that a
// failure anywhere in an operation leaves neither rows nor queue rows.
#include "core/repositories/orders_repository.h"

#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "order_test_data.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using test::await;

const QTimeZone kCairo(QByteArrayLiteral("Africa/Cairo"));
// 2025-03-10 00:00 in Cairo.
const std::int64_t kMidnight = QDateTime(QDate(2025, 3, 10), QTime(0, 0), kCairo).toMSecsSinceEpoch();

using test::line;
using test::session;

// Two lines, the first for the grill printer, the second for no kitchen. A line's id becomes its order
// item's id, so every cart sold in one test names its lines apart, as real carts do.
CartState twoLineCart(const char* first = "A", const char* second = "B")
{
    // The lines come to 2 x 2'500 + 1'000 = 6'000 before the order discount of 500. Tests that
    // need the amount due ask the cart for its total, so they don't depend on how tax is added.
    CartState cart;
    cart.lines = {line(first, 2, 2'500, {QStringLiteral("grill")}), line(second, 1, 1'000)};
    cart.orderType = OrderType::takeaway;
    cart.orderDiscountPiastres = 500;
    cart.customerName = QStringLiteral("Mona");
    cart.channelName = QStringLiteral("Walk-in");
    cart.deliveryFeePiastres = 0;
    return cart;
}

// Tests pass these tenders with carts and partial payments of other amounts, for instance a
// partial payment of 3'000 with 6'000 in cash. The repository takes the tenders as given and does
// not compare them with what is due.
const PaymentInput kCash{QStringLiteral("cash"), 6'000, 0, std::nullopt, true};
const PaymentInput kCard{QStringLiteral("visa"), 4'000, 0, std::nullopt, false};

// Parsing into ordered_json keeps the order of the queued keys, so a test that compares a whole
// envelope checks that order too.
Json envelopeOf(const SyncQueueRow& row)
{
    return Json::parse(row.payload.toStdString());
}

// Each test gets a database, a clock that moves only when told to, and a repository working on
// both. The tests act through the repository and then read the tables directly, so they see what
// was stored and not what the repository reports.
class OrdersRepositoryTest : public ::testing::Test {
protected:
    std::vector<SyncQueueRow> queued()
    {
        // Rows come back in the order they were queued. The tests rely on this when they pick a
        // row by its index, such as the commit at 0 and its first capture at 1.
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }
    std::optional<OrderRow> order(const QString& id) { return m_db.run(&OrdersDao::findById, id); }
    // Sorted by line id and not by place in the cart, so the indexes in the tests follow the
    // alphabet: "cake" comes before "tea" even if the tea was added first.
    std::vector<OrderItemRow> items(const QString& id)
    {
        return m_db.run(
            [id](Sql& sql) { return sql.select<OrderItemRow>(R"(WHERE "order_id" = ? ORDER BY "id")", id); });
    }
    std::int64_t count(const char* table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement. Callers
        // pass literals.
        const std::string statement = std::string("SELECT count(*) FROM \"") + table + "\"";
        return m_db.run([statement](Sql& sql) { return sql.scalar<std::int64_t>(statement, 0); });
    }
    // A stored order of the branch, as another operation or the listener left it.
    void storeOrder(const QString& id, const QString& branchId, std::int64_t createdAt,
                    std::optional<std::int64_t> localNumber, std::optional<std::int64_t> serverNumber = std::nullopt,
                    const QString& status = OrderStatus::paid, std::optional<QString> parentOrderId = std::nullopt,
                    Piastres total = 0)
    {
        // The row goes in through the DAO with no items and queues nothing, so a test that sets up
        // its orders this way can still count queue rows from zero.
        const auto insert = newOrderInsert(id, QStringLiteral("t1"), branchId, status, QStringLiteral("u1"),
                                           QStringLiteral("s0"), createdAt, createdAt)
                                .set(&OrderRow::localOrderNumber, localNumber)
                                .set(&OrderRow::serverOrderNumber, serverNumber)
                                .set(&OrderRow::parentOrderId, parentOrderId)
                                .set(&OrderRow::totalPiastres, total);
        m_db.run([insert](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, {}); });
    }
    // Every insert into the queue of this operation fails from now on.
    void breakTheQueue(const QString& operation)
    {
        // ABORT undoes the failing insert and raises an error, but leaves the earlier writes of an
        // open transaction in place. Whatever the operation wrote before has to be rolled back by
        // its own transaction. The operation name is put into the text because SQLite accepts no
        // bound parameters in a trigger.
        m_db.run([operation](Sql& sql) {
            sql.execute(
                QStringLiteral("CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue WHEN NEW.operation = '%1' "
                               "BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END")
                    .arg(operation)
                    .toStdString());
        });
    }

    test::TempDatabase m_db;
    // One hour after midnight, so orders made without moving the clock belong to the tenth of
    // March.
    test::FakeClock m_clock{kMidnight + 3'600'000};
    OrdersRepository m_orders{m_db.db, m_clock, kCairo};
};

TEST_F(OrdersRepositoryTest, DailyNumberRestartsAtLocalMidnight)
{
    // The cases share one set of stored orders and differ in branch and time. Asking for the next
    // number does not use it up: the first case reads 1 for "b-new-day", and the sale made further
    // down still gets 1.
    const struct {
        const char* what;
        const char* branch;
        std::int64_t now;
        std::int64_t expected;
    } cases[] = {
        {"yesterday's last order was 57; first order after midnight", "b-new-day", kMidnight + 1, 1},
        {"1 ms before midnight is still yesterday", "b-new-day", kMidnight - 1, 58},
        {"server 12 copied back over locals 3 and 4", "b-server", kMidnight + 7'200'000, 13},
        {"a branch without orders", "b-empty", kMidnight + 7'200'000, 1},
    };
    // Created in the last millisecond of the ninth. Seen from 1 ms after midnight it belongs to
    // another day and the count starts at 1; seen from its own day the next number is 57 + 1 = 58.
    storeOrder(QStringLiteral("y57"), QStringLiteral("b-new-day"), kMidnight - 1, 57);
    storeOrder(QStringLiteral("l3"), QStringLiteral("b-server"), kMidnight + 60'000, 3);
    storeOrder(QStringLiteral("l4"), QStringLiteral("b-server"), kMidnight + 120'000, 4);
    // This order is the oldest of the branch's three and its local number is the lowest, but its
    // server number is 12. The next number is one above the highest of both kinds, here 13;
    // counting from the newest row or from local numbers alone would give 5.
    storeOrder(QStringLiteral("s12"), QStringLiteral("b-server"), kMidnight + 30'000, 2, 12);
    for (const auto& c : cases) {
        m_clock.set(c.now);
        EXPECT_EQ(await(m_orders.nextLocalOrderNumber(QString::fromLatin1(c.branch))), c.expected) << c.what;
    }

    // The commit takes the number with its own insert.
    m_clock.set(kMidnight + 1);
    // The number is read and stored within one commit, so two sales at the same clock time get 1
    // and 2 and not the same number twice.
    const QString first = await(
        m_orders.createFromCart(twoLineCart(), {kCash}, session(QStringLiteral("b-new-day")), QStringLiteral("s1")));
    // A customer's name that spells the number's key stays as typed; the queued number is the order's.
    CartState named = twoLineCart("C", "D");
    // The name holds quotes and the very text of an empty number field. It shows that giving the
    // document its number leaves customer text alone and that the real field is the one filled.
    named.customerName = QStringLiteral(R"("localOrderNumber":null)");
    const QString second =
        await(m_orders.createFromCart(named, {kCash}, session(QStringLiteral("b-new-day")), QStringLiteral("s1")));
    EXPECT_EQ(order(first)->localOrderNumber, 1);
    EXPECT_EQ(order(second)->localOrderNumber, 2);
    // Each of these sales has one tender and queues two rows, a commit and a capture, so the
    // second sale's commit is at index 2.
    EXPECT_EQ(envelopeOf(queued()[0])["order"]["localOrderNumber"], 1);
    const auto secondEnvelope = envelopeOf(queued()[2]);
    EXPECT_EQ(secondEnvelope["order"]["localOrderNumber"], 2);
    EXPECT_EQ(secondEnvelope["order"]["customerName"], R"("localOrderNumber":null)");
}

TEST_F(OrdersRepositoryTest, PaidCartStoresItsRowsAndQueuesTheOrderThenEachTender)
{
    const CartState cart = twoLineCart();
    // The clock stands still during the sale, so the order, its lines and its queue rows can all
    // be compared with this one value.
    const std::int64_t now = m_clock.nowMs();
    const QString id = await(m_orders.createFromCart(cart, {kCash, kCard}, session(), QStringLiteral("s1")));

    const OrderRow stored = *order(id);
    EXPECT_EQ(stored.status, OrderStatus::paid);
    EXPECT_EQ(stored.paymentMethod, QStringLiteral("split"));
    EXPECT_EQ(stored.totalPiastres, cart.totalPiastres());
    EXPECT_EQ(stored.orderDiscountPiastres, cart.discountPiastres());
    EXPECT_EQ(stored.paymentsJson, encodePayments({kCash, kCard}));
    EXPECT_EQ(stored.orderType, QStringLiteral("takeaway"));
    EXPECT_EQ(stored.customerName, QStringLiteral("Mona"));
    EXPECT_EQ(stored.channelName, QStringLiteral("Walk-in"));
    EXPECT_EQ(stored.syncStatus, OrderSyncStatus::pending);
    EXPECT_EQ(stored.createdAtUtcMs, now);
    const auto lines = items(id);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].itemStatus, QStringLiteral("pending")) << "A goes to the grill";
    EXPECT_EQ(lines[0].kitchenPrinterIdsJson, QStringLiteral(R"(["grill"])"));
    EXPECT_EQ(lines[1].itemStatus, QStringLiteral("ready")) << "B goes to no kitchen";
    // No kitchen will ever mark B as done, so it is marked ready at the moment of the sale.
    EXPECT_EQ(lines[1].markedAtUtcMs, now);

    const auto rows = queued();
    // One commit and two captures. The order comes first and the tenders follow in the order they
    // were given, so the card is at index 2.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].operation, syncop::orderCommit);
    EXPECT_EQ(rows[1].operation, syncop::paymentCapture);
    EXPECT_EQ(rows[2].operation, syncop::paymentCapture);
    for (const SyncQueueRow& row : rows) {
        EXPECT_EQ(row.createdAtUtcMs, now);
        // The first attempt is due at once: the row does not wait for a delay before its first
        // delivery.
        EXPECT_EQ(row.nextAttemptUtcMs, now);
        EXPECT_EQ(row.status, SyncStatusText::pending);
        EXPECT_EQ(row.maxRetries, 9);
    }
    const Json commit = envelopeOf(rows[0]);
    EXPECT_EQ(commit["tenantId"], "t1");
    EXPECT_EQ(commit["order"]["id"], id.toStdString());
    EXPECT_EQ(commit["order"]["status"], "paid");
    EXPECT_EQ(commit["order"]["paid_piastres"], cart.totalPiastres());
    EXPECT_EQ(commit["order"]["paymentMethodSummary"], "split");
    const Json card = envelopeOf(rows[2])["payment"];
    EXPECT_EQ(card["orderId"], id.toStdString());
    EXPECT_EQ(card["method"], "visa");
    EXPECT_EQ(card["localCreatedAt"], now);
    // Each tender has a payment id of its own. With a shared id both captures would name the same
    // payment.
    EXPECT_NE(card["id"], envelopeOf(rows[1])["payment"]["id"]);

    // No tender at all: "split", and no capture row.
    const QString unpaid = await(m_orders.createFromCart(twoLineCart("C", "D"), {}, session(), QStringLiteral("s1")));
    EXPECT_EQ(order(unpaid)->paymentMethod, QStringLiteral("split"));
    EXPECT_EQ(queued().size(), 4U);

    // EXPECT_THROW checks only the type of the exception. The inner try reads the message and
    // throws again, so that both are checked.
    EXPECT_THROW(
        {
            try {
                await(m_orders.createFromCart(CartState{}, {kCash}, session(), QStringLiteral("s1")));
            } catch (const OrderStateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Cannot create an order from an empty cart"));
                throw;
            }
        },
        OrderStateError);
    // Still the three rows of the first sale and the one of the unpaid sale: the empty cart was
    // refused before anything was queued.
    EXPECT_EQ(queued().size(), 4U);
}

TEST_F(OrdersRepositoryTest, PayingACartThatLacksASentLineKeepsTheLine)
{
    // The cart is a tab saved before the send that added B: the kitchen cooked B all the same, whether the
    // order is paid or charged to an account.
    const struct {
        // Each settlement has its own line ids because both orders live in one database, where a
        // line's id is also its order item's id.
        const char* orderId;
        const char* first;
        const char* second;
        bool onAccount;
    } settlements[] = {{"paid", "A", "B", false}, {"charged", "C", "D", true}};
    for (const auto& settlement : settlements) {
        SCOPED_TRACE(settlement.orderId);
        const QString id = QString::fromLatin1(settlement.orderId);
        CartState cart = twoLineCart(settlement.first, settlement.second);
        cart.fireOrderId = id;
        await(m_orders.createKitchenOrder(cart, true, id, {}, session(), QStringLiteral("s1"), std::nullopt));
        CartState behind = cart;
        // The line is simply gone from the cart and is not put among the voided lines. That
        // difference matters: a voided line gets the status "voided", while a line that is merely
        // missing must keep its row.
        behind.lines.removeLast();
        if (settlement.onAccount) {
            behind.customerId = QStringLiteral("c1");
            // No order id is passed here. The repository finds the order to charge through the
            // cart's fireOrderId, whereas the payment below takes the id as an argument.
            await(m_orders.createOnAccountOrder(behind, session(), QStringLiteral("s1")));
        } else {
            await(m_orders.markExistingOrderPaid(behind, id, std::nullopt, {kCash}, session(), QStringLiteral("s1")));
        }
        EXPECT_EQ(items(id).size(), 2U);
    }
}

TEST_F(OrdersRepositoryTest, PayingAFiredOrder)
{
    // Stored here by its kitchen send: the lines stay as stored, only the order row changes.
    CartState cart = twoLineCart();
    cart.fireOrderId = QStringLiteral("fired");
    // The send returns the daily number it gave the order, kept here because the paid document has
    // to carry the same one and not take a new number.
    const std::int64_t number =
        await(m_orders.createKitchenOrder(cart, true, QStringLiteral("fired"), {QStringLiteral("A")}, session(),
                                          QStringLiteral("s1"), QStringLiteral("T4")));
    const auto linesBefore = items(QStringLiteral("fired"));
    m_clock.advance(60'000);
    await(m_orders.markExistingOrderPaid(cart, QStringLiteral("fired"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s2")));
    // Whole rows are compared, so this also covers the kitchen status, the printed flag and the
    // time each line was marked. The clock was moved on before the payment, and a rewritten line
    // would show the later time.
    EXPECT_EQ(items(QStringLiteral("fired")), linesBefore);
    const OrderRow paid = *order(QStringLiteral("fired"));
    EXPECT_EQ(paid.status, OrderStatus::paid);
    EXPECT_EQ(paid.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(paid.shiftId, QStringLiteral("s2")) << "the shift that takes the money owns the sale";
    EXPECT_EQ(paid.updatedAtUtcMs, m_clock.nowMs());
    auto rows = queued();
    ASSERT_EQ(rows.size(), 3U) << "kitchen commit, paid commit, one capture";
    const Json doc = envelopeOf(rows[1])["order"];
    EXPECT_EQ(doc["localOrderNumber"], number);
    EXPECT_EQ(doc["items"].size(), 2U);
    // The payment call is given no printed lines. The flag can come only from the row that the
    // kitchen send stored for A.
    EXPECT_EQ(doc["items"][0]["kitchenPrinted"], true) << "read back from the stored line";
    EXPECT_EQ(doc["items"][1]["kitchenPrinted"], false);
    EXPECT_EQ(doc["receiptLanguage"], "ar");
    EXPECT_EQ(doc["tableLabel"], nullptr);

    // Fired on another till and never stored here: stored now, every line ready, no local number.
    cart = twoLineCart("C", "D");
    await(m_orders.markExistingOrderPaid(cart, QStringLiteral("elsewhere"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s2")));
    const OrderRow inserted = *order(QStringLiteral("elsewhere"));
    EXPECT_EQ(inserted.localOrderNumber, std::nullopt);
    EXPECT_EQ(inserted.shiftId, QStringLiteral("s2"));
    // C names the grill printer and would wait as "pending" in a sale made here. In an order that
    // was fired on another till it is ready, just like D.
    for (const OrderItemRow& item : items(QStringLiteral("elsewhere"))) {
        EXPECT_EQ(item.itemStatus, QStringLiteral("ready"));
    }
    // The first order left rows 0 to 2, so row 3 is this order's commit. Its local number is null
    // because this till gave it none.
    EXPECT_EQ(envelopeOf(queued()[3])["order"]["localOrderNumber"], nullptr);

    // Partial payments of 30.00 taken before: the rest, 70.00, is the order's total and what is paid.
    cart = twoLineCart("E", "F");
    // There is no order row "partly" here yet. A partial payment is stored as a child that names
    // its parent, and the parent does not have to exist on this till.
    await(m_orders.createPartialPayment(3'000, QStringLiteral("partly"), {kCash}, session(), QStringLiteral("s2"),
                                        QStringLiteral("t4")));
    EXPECT_EQ(await(m_orders.sumPartialPaymentsFor(QStringLiteral("partly"))), 3'000);
    // The caller works out what is still due and passes it as the total. The cart itself still
    // adds up to the full amount.
    const Piastres due = cart.totalPiastres() - 3'000;
    await(
        m_orders.markExistingOrderPaid(cart, QStringLiteral("partly"), due, {kCash}, session(), QStringLiteral("s2")));
    EXPECT_EQ(order(QStringLiteral("partly"))->totalPiastres, due);
    rows = queued();
    // The payment queues its commit and then one capture, so the commit is the second row from the
    // end.
    const Json overridden = envelopeOf(rows[rows.size() - 2])["order"];
    EXPECT_EQ(overridden["total_piastres"], due);
    EXPECT_EQ(overridden["paid_piastres"], due);
}

// A table's order fired on another till, opened here from the cloud, sent to again here and then paid here:
// the send stored the lines of this till's cart without the order's row, and the payment must not store
// them a second time.
TEST_F(OrdersRepositoryTest, PayingAnOrderFiredElsewhereAfterSendingToItHere)
{
    CartState cart = twoLineCart();
    cart.fireOrderId = QStringLiteral("elsewhere");
    // The resend stores A and B under the order's id but adds no order row. The payment then meets
    // lines without an order and has to create the order while keeping those lines.
    await(m_orders.appendKitchenItems(cart, true, QStringLiteral("elsewhere"), {}, session(), QStringLiteral("s1"),
                                      QStringLiteral("T4")));
    // C joins the cart after the send, so the payment has one line to add beside the two it must
    // leave alone.
    cart.lines.append(line("C", 1, 400));
    await(m_orders.markExistingOrderPaid(cart, QStringLiteral("elsewhere"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s1")));
    EXPECT_EQ(order(QStringLiteral("elsewhere"))->status, OrderStatus::paid);
    const std::vector<OrderItemRow> stored = items(QStringLiteral("elsewhere"));
    // Three rows mean that A and B were kept once each and C was added. A also has to stay
    // "pending", unlike a line of an order that this till never sent to the kitchen.
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(stored[0].itemStatus, QStringLiteral("pending")) << "sent from here: its kitchen state stays";
    EXPECT_EQ(stored[2].id, QStringLiteral("C"));
    EXPECT_EQ(stored[2].itemStatus, QStringLiteral("ready"));
}

TEST_F(OrdersRepositoryTest, PayingAFiredOrderStoresThePaidLines)
{
    // Sent with A x2 (printed), B x1 and D x1; then A went up to 3, B was voided, C added, and the cart
    // paid lacks D.
    CartState sent = twoLineCart();
    sent.lines.append(line("D", 1, 700));
    sent.fireOrderId = QStringLiteral("fired");
    await(m_orders.createKitchenOrder(sent, true, QStringLiteral("fired"), {QStringLiteral("A")}, session(),
                                      QStringLiteral("s1"), std::nullopt));
    // Kept before the clock moves on, so that a line untouched since the send can be told from one
    // written by the payment.
    const std::int64_t sentAt = m_clock.nowMs();
    m_clock.advance(60'000);
    CartState paid = sent;
    paid.lines[0].quantity = 3;
    paid.lines[0].itemDiscountPiastres = 250;
    // B has to be copied to the voided lines before the next statement replaces the list it is
    // taken from. D goes into neither list, which makes it missing and not voided.
    paid.voidedLines = {paid.lines[1]};
    paid.lines = {paid.lines[0], line("C", 1, 400)};
    await(m_orders.markExistingOrderPaid(paid, QStringLiteral("fired"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s1")));

    // Listed by id, as items() returns them. A markedAt of 0 does not mean an unset time: it
    // stands for the moment of the payment, which is later than sentAt.
    const struct {
        const char* id;
        std::int64_t qty;
        Piastres discount;
        const char* status;
        bool printed;
        std::int64_t markedAt;
    } expected[] = {
        {"A", 3, 250, "pending", true, sentAt},  // its kitchen state stays
        {"B", 1, 0, "voided", false, 0},
        {"C", 1, 0, "ready", false, 0},         // new since the send, for no kitchen
        {"D", 1, 0, "pending", false, sentAt},  // the kitchen was sent it: it stays as sent
    };
    const std::vector<OrderItemRow> stored = items(QStringLiteral("fired"));
    ASSERT_EQ(stored.size(), std::size(expected));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(stored[i].id, QString::fromLatin1(e.id));
        EXPECT_EQ(stored[i].qty, e.qty) << e.id;
        EXPECT_EQ(stored[i].discountPiastres, e.discount) << e.id;
        EXPECT_EQ(stored[i].itemStatus, QString::fromLatin1(e.status)) << e.id;
        EXPECT_EQ(stored[i].kitchenPrinted, e.printed) << e.id;
        if (e.markedAt != 0) {
            EXPECT_EQ(stored[i].markedAtUtcMs, e.markedAt) << e.id;
        } else {
            EXPECT_EQ(stored[i].markedAtUtcMs, m_clock.nowMs()) << e.id;
        }
    }
    // The document has A and C. The voided B and the missing D keep their rows in the database,
    // four in all, but are not among the document's items.
    const Json doc = envelopeOf(queued()[1])["order"];  // after the kitchen send's, before the capture
    EXPECT_EQ(doc["items"].size(), 2U) << "the document lists the live lines";
}

TEST_F(OrdersRepositoryTest, HouseAccount)
{
    // The cart is complete but for the customer. The two counts after the refusal show that the
    // check comes before any write.
    CartState cart = twoLineCart();
    EXPECT_THROW(
        {
            try {
                await(m_orders.createOnAccountOrder(cart, session(), QStringLiteral("s1")));
            } catch (const OrderStateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("On-account orders need a customer"));
                throw;
            }
        },
        OrderStateError);
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(count("sync_queue"), 0);

    cart.customerId = QStringLiteral("cu1");
    const QString id = await(m_orders.createOnAccountOrder(cart, session(), QStringLiteral("s1")));
    const OrderRow charged = *order(id);
    EXPECT_EQ(charged.status, OrderStatus::onAccount);
    EXPECT_EQ(charged.paymentMethod, QStringLiteral("on_account"));
    EXPECT_EQ(charged.paymentsJson, QStringLiteral("[]"));
    EXPECT_EQ(charged.customerName, std::nullopt) << "the customer's details come with a payment";
    const Json doc = envelopeOf(queued().back())["order"];
    EXPECT_EQ(doc["status"], "on_account");
    EXPECT_EQ(doc["paid_piastres"], 0);
    EXPECT_EQ(doc["payments"], Json::array());
    EXPECT_EQ(doc["paymentMethodSummary"], "on_account");
    EXPECT_EQ(queued().size(), 1U) << "no payment document";

    // Settled later in another shift: paid there, with a patch and the captures.
    m_clock.advance(86'400'000);
    // The tender covers exactly the total that was charged, so the same amount can be expected in
    // the patch below as the paid amount and as the tender's own.
    const PaymentInput settlement{QStringLiteral("cash"), cart.totalPiastres(), 0, std::nullopt, true};
    // The order is known to the cloud already, so settling it sends a patch with the changed
    // fields and then a capture for each tender, not the whole document again.
    await(m_orders.settleAccountOrder(id, {settlement}, session(), QStringLiteral("s9"), QStringLiteral("t1")));
    const OrderRow settled = *order(id);
    EXPECT_EQ(settled.status, OrderStatus::paid);
    EXPECT_EQ(settled.shiftId, QStringLiteral("s9"));
    EXPECT_EQ(settled.paymentMethod, QStringLiteral("cash"));
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1].operation, syncop::orderUpdate);
    // The time appears twice, as accountSettledAt and updatedAt, and both come from one clock
    // reading. The trailing "settles" flag sets this patch apart from that of a void, which goes
    // out as the same operation without the flag.
    EXPECT_EQ(envelopeOf(rows[1]),
              Json::parse(QStringLiteral(R"({"tenantId":"t1","orderId":"%1","patch":{"tenantId":"t1",)"
                                         R"("status":"paid","shiftId":"s9","paymentMethodSummary":"cash",)"
                                         R"("accountSettledAt":%2,"updatedAt":%2,"paid_piastres":%3,)"
                                         R"("payments":[{"method":"cash","amount_piastres":%3,"change_piastres":0,)"
                                         R"("cashLike":true}]},"settles":true})")
                              .arg(id)
                              .arg(m_clock.nowMs())
                              .arg(cart.totalPiastres())
                              .toStdString()));
    EXPECT_EQ(envelopeOf(rows[2])["payment"]["shiftId"], "s9");
    EXPECT_EQ(rows[1].createdAtUtcMs, rows[2].createdAtUtcMs);

    // A cart that went to the kitchen is charged under its fired order.
    CartState fired = twoLineCart("C", "D");
    fired.customerId = QStringLiteral("cu1");
    fired.fireOrderId = QStringLiteral("fired");
    const std::int64_t firedNumber = await(m_orders.createKitchenOrder(fired, true, QStringLiteral("fired"), {},
                                                                       session(), QStringLiteral("s1"), std::nullopt));
    // The order that was sent to the kitchen is charged itself: its own id comes back and its
    // number is kept, so the sale does not appear a second time under a new id.
    EXPECT_EQ(await(m_orders.createOnAccountOrder(fired, session(), QStringLiteral("s1"))), QStringLiteral("fired"));
    EXPECT_EQ(order(QStringLiteral("fired"))->status, OrderStatus::onAccount);
    // Charging to an account queues no capture, which leaves the commit as the last row.
    EXPECT_EQ(envelopeOf(queued().back())["order"]["localOrderNumber"], firedNumber);

    // After partial payments the account is charged only what is still due.
    CartState rest = twoLineCart("E", "F");
    rest.customerId = QStringLiteral("cu1");
    // The last argument is the amount still due and replaces the cart's own total, both in the row
    // and in the document.
    const QString restId = await(m_orders.createOnAccountOrder(rest, session(), QStringLiteral("s1"), 1'234));
    EXPECT_EQ(order(restId)->totalPiastres, 1'234);
    EXPECT_EQ(envelopeOf(queued().back())["order"]["total_piastres"], 1'234);
}

// The receipt prints the tip on a row of its own from the stored order, also when it is printed again: every
// way of settling a cart keeps the tip it was settled with, a fired order's too (tipped only at the payment).
TEST_F(OrdersRepositoryTest, TheTipASaleIsSettledWithStaysWithItsOrder)
{
    const QString shift = QStringLiteral("s1");
    // Sent to the kitchen before the tip was given.
    const auto fired = [this, &shift](CartState tipped, const char* id) {
        // The cart is taken by value because two versions are needed: one without the tip for the
        // kitchen, and one with the tip and the fired order's id, returned for the settlement. The
        // kitchen row thus starts with no tip, and the 700 found later must come from settling.
        CartState untipped = tipped;
        untipped.tipPiastres = 0;
        tipped.fireOrderId = QString::fromLatin1(id);
        await(m_orders.createKitchenOrder(untipped, true, *tipped.fireOrderId, {}, session(), shift, std::nullopt));
        return tipped;
    };
    const struct {
        const char* what;
        // Every way of settling is reduced to a function from a cart to the order's id, so that
        // one loop can check them all by the same rule.
        std::function<QString(const CartState&)> settle;
    } cases[] = {
        {"paid",
         [&](const CartState& cart) { return await(m_orders.createFromCart(cart, {kCash}, session(), shift)); }},
        {"paid after its kitchen send",
         [&](const CartState& cart) {
             const CartState sent = fired(cart, "fired-paid");
             await(m_orders.markExistingOrderPaid(sent, *sent.fireOrderId, std::nullopt, {kCash}, session(), shift));
             return *sent.fireOrderId;
         }},
        {"charged to an account",
         [&](const CartState& cart) { return await(m_orders.createOnAccountOrder(cart, session(), shift)); }},
        {"charged after its kitchen send",
         [&](const CartState& cart) {
             return await(m_orders.createOnAccountOrder(fired(cart, "fired-charged"), session(), shift));
         }},
    };
    // Counts lines and not sales: each case takes two ids, T1 and T2, then T3 and T4. Repeated ids
    // would clash, since all four orders are in one database.
    int sold = 0;
    for (const auto& c : cases) {
        const std::string first = "T" + std::to_string(++sold);
        const std::string second = "T" + std::to_string(++sold);
        CartState cart = twoLineCart(first.c_str(), second.c_str());
        cart.customerId = QStringLiteral("cu1");
        cart.tipPiastres = 700;
        const QString id = c.settle(cart);
        const OrderRow stored = *order(id);
        EXPECT_EQ(stored.tipPiastres, 700) << c.what;
        EXPECT_EQ(stored.totalPiastres, cart.totalPiastres()) << c.what << ": the tip is inside the total";
    }
}

TEST_F(OrdersRepositoryTest, PartialPayments)
{
    // Zero is the first amount refused, and the one piastre paid next is the smallest accepted.
    // Together they fix the limit.
    EXPECT_THROW(
        {
            try {
                await(m_orders.createPartialPayment(0, QStringLiteral("parent"), {kCash}, session(),
                                                    QStringLiteral("s1"), std::nullopt));
            } catch (const OrderStateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Partial payment must be > 0"));
                throw;
            }
        },
        OrderStateError);
    EXPECT_EQ(count("orders"), 0);

    const PaymentInput piastre{QStringLiteral("cash"), 1, 0, std::nullopt, true};
    // The call returns the id of the new child order, not the parent's. The child has no lines and
    // takes no daily number, so partial payments leave no gaps in the day's count.
    const QString child = await(m_orders.createPartialPayment(1, QStringLiteral("parent"), {piastre}, session(),
                                                              QStringLiteral("s1"), QStringLiteral("t4")));
    const OrderRow stored = *order(child);
    EXPECT_EQ(stored.parentOrderId, QStringLiteral("parent"));
    EXPECT_EQ(stored.totalPiastres, 1);
    EXPECT_EQ(stored.localOrderNumber, std::nullopt);
    // The table passed in is not kept on the child's row.
    EXPECT_EQ(stored.tableId, std::nullopt);
    EXPECT_TRUE(items(child).empty());
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 2U);
    const Json doc = envelopeOf(rows[0])["order"];
    EXPECT_EQ(doc["parentOrderId"], "parent");
    EXPECT_FALSE(doc.contains("orderNumber"));
    // The capture belongs to the child, which is the order this money paid, and not to the parent.
    EXPECT_EQ(envelopeOf(rows[1])["payment"]["orderId"], child.toStdString());

    // Only this till's paid children count.
    storeOrder(QStringLiteral("c-voided"), QStringLiteral("b1"), 1, std::nullopt, std::nullopt, OrderStatus::voided,
               QStringLiteral("parent"), 500);
    storeOrder(QStringLiteral("c-refunded"), QStringLiteral("b1"), 1, std::nullopt, std::nullopt, OrderStatus::refunded,
               QStringLiteral("parent"), 700);
    storeOrder(QStringLiteral("c-paid"), QStringLiteral("b1"), 1, std::nullopt, std::nullopt, OrderStatus::paid,
               QStringLiteral("parent"), 1'000);
    // 1 + 1'000 from the two paid children. The voided 500 and the refunded 700 are left out; with
    // them the sum would be 2'201 and the guest would be asked for too little.
    EXPECT_EQ(await(m_orders.sumPartialPaymentsFor(QStringLiteral("parent"))), 1'001);
    // A parent without children gives 0, so a caller can subtract the result without a special
    // case.
    EXPECT_EQ(await(m_orders.sumPartialPaymentsFor(QStringLiteral("none"))), 0);
}

TEST_F(OrdersRepositoryTest, KitchenSendsAndResends)
{
    CartState cart = twoLineCart();
    cart.tableId = QStringLiteral("t4");
    const std::int64_t first = m_clock.nowMs();
    // The set names the lines that were printed, here A. The false before the order id makes the
    // receipt language English; the tests that pass true get Arabic.
    await(m_orders.createKitchenOrder(cart, false, QStringLiteral("k1"), {QStringLiteral("A")}, session(),
                                      QStringLiteral("s1"), QStringLiteral("T4")));
    auto lines = items(QStringLiteral("k1"));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].kitchenPrinted);
    EXPECT_FALSE(lines[1].kitchenPrinted);
    EXPECT_EQ(lines[1].itemStatus, QStringLiteral("pending")) << "every line of a kitchen order waits";
    const OrderRow sent = *order(QStringLiteral("k1"));
    EXPECT_EQ(sent.status, OrderStatus::sentToKitchen);
    EXPECT_EQ(sent.localOrderNumber, 1) << "the day's first order";
    // The method and the customer's name stay unset until the order is settled, though the cart
    // already has a name.
    EXPECT_EQ(sent.paymentMethod, std::nullopt);
    EXPECT_EQ(sent.customerName, std::nullopt);
    Json doc = envelopeOf(queued()[0])["order"];
    // A is printed but B is not, and the order counts as printed only when all of its lines are.
    EXPECT_EQ(doc["kitchenPrinted"], false);
    EXPECT_EQ(doc["receiptLanguage"], "en");
    EXPECT_EQ(doc["tableLabel"], "T4");
    EXPECT_EQ(doc["items"][1]["status"], "pending");

    // A raised from 2 to 3, B taken out of the cart, C added and printed.
    m_clock.advance(60'000);
    CartState resent = cart;
    // copyWith changes the quantity and keeps the rest of A. B is just left out and not voided, so
    // its row has to survive the resend.
    resent.lines = {cart.lines[0].copyWith({.quantity = 3}), line("C", 1, 800, {QStringLiteral("bar")})};
    // Only C is named as printed this time. A keeps its flag from the first send, so a resend does
    // not have to repeat the earlier lines.
    await(m_orders.appendKitchenItems(resent, false, QStringLiteral("k1"), {QStringLiteral("C")}, session(),
                                      QStringLiteral("s1"), QStringLiteral("T4")));
    lines = items(QStringLiteral("k1"));
    ASSERT_EQ(lines.size(), 3U) << "B keeps its row";
    EXPECT_EQ(lines[0].qty, 3);
    EXPECT_TRUE(lines[0].kitchenPrinted);
    EXPECT_EQ(lines[0].markedAtUtcMs, first) << "nothing else of a stored line changes";
    EXPECT_EQ(lines[1].id, QStringLiteral("B"));
    EXPECT_EQ(lines[2].id, QStringLiteral("C"));
    EXPECT_TRUE(lines[2].kitchenPrinted);
    // The order's total follows the cart as it is now, although B still has a row. The sum of the
    // stored lines can therefore differ from the total.
    EXPECT_EQ(order(QStringLiteral("k1"))->totalPiastres, resent.totalPiastres());
    EXPECT_EQ(order(QStringLiteral("k1"))->localOrderNumber, 1);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 2U);
    doc = envelopeOf(rows[1])["order"];
    EXPECT_EQ(doc["items"].size(), 2U) << "the document follows the cart";
    EXPECT_FALSE(envelopeOf(rows[0]).contains(syncop::kAppendItemsKey)) << "the first send writes the order";
    EXPECT_EQ(envelopeOf(rows[1])[syncop::kAppendItemsKey], true) << "a later one only adds to the cloud's lines";
    // The document lists A and C, and both are printed. B is still unprinted in the database, but
    // it is not part of this document and does not hold the flag back.
    EXPECT_EQ(doc["kitchenPrinted"], true);
    EXPECT_EQ(doc["localOrderNumber"], 1);
    EXPECT_EQ(doc["total_piastres"], resent.totalPiastres());
}

TEST_F(OrdersRepositoryTest, VoidsAndNumbers)
{
    storeOrder(QStringLiteral("both"), QStringLiteral("b1"), 1, 7, 112);
    storeOrder(QStringLiteral("local"), QStringLiteral("b1"), 1, 7);
    // The server's number wins over the local one when an order has both. Without it the local
    // number is given, and an unknown order gives nullopt.
    EXPECT_EQ(await(m_orders.orderNumberFor(QStringLiteral("both"))), 112);
    EXPECT_EQ(await(m_orders.orderNumberFor(QStringLiteral("local"))), 7);
    EXPECT_EQ(await(m_orders.orderNumberFor(QStringLiteral("unknown"))), std::nullopt);

    // The watch starts before the void, so the change has to reach it as an update. That happens
    // some time later, hence the polling, and the value is tested first because the watch may have
    // no result or no row yet.
    const auto watched = m_orders.watchById(QStringLiteral("local"));
    await(m_orders.voidOrder(QStringLiteral("local"), QStringLiteral("wrong table"), QStringLiteral("t1"),
                             QStringLiteral("mgr")));
    EXPECT_EQ(order(QStringLiteral("local"))->status, OrderStatus::voided);
    EXPECT_EQ(order(QStringLiteral("local"))->syncStatus, OrderSyncStatus::pending);
    EXPECT_TRUE(test::waitUntil(
        [&] { return watched->hasValue() && watched->value() && watched->value()->status == OrderStatus::voided; }));

    // An order that this till never stored can still be voided in the cloud: the patch is queued,
    // but no local row is made up for it.
    await(m_orders.voidOrder(QStringLiteral("unknown"), QStringLiteral("test"), QStringLiteral("t1"),
                             QStringLiteral("mgr")));
    EXPECT_FALSE(order(QStringLiteral("unknown")));
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 2U) << "an unknown id still queues its patch";
    EXPECT_EQ(envelopeOf(rows[0]),
              Json::parse(QStringLiteral(R"({"tenantId":"t1","orderId":"local","patch":{"tenantId":"t1",)"
                                         R"("status":"voided","voidedByUserId":"mgr",)"
                                         R"("voidReason":"wrong table","updatedAt":%1}})")
                              .arg(m_clock.nowMs())
                              .toStdString()));
    // The document is found from the queued row alone, through its tenant and order ids.
    EXPECT_EQ(syncop::targetDocument(rows[1].operation, rows[1].payload), QStringLiteral("tenants/t1/orders/unknown"));
}

TEST_F(OrdersRepositoryTest, AFailureAnywhereLeavesNothing)
{
    CartState cart = twoLineCart();
    cart.customerId = QStringLiteral("cu1");
    CartState fired = cart;
    fired.fireOrderId = QStringLiteral("stored");
    // One kitchen order is stored while the queue still works. The cases that pay, settle, resend
    // or void need an order to change, and a rollback is better shown when there is something to
    // restore.
    await(m_orders.createKitchenOrder(fired, true, QStringLiteral("stored"), {}, session(), QStringLiteral("s1"),
                                      std::nullopt));
    // Takes the full contents of the three tables. Comparing rows and not counts also catches an
    // update that was left in place, such as an order whose status stayed changed.
    const auto before = [this] {
        return std::make_tuple(m_db.run([](Sql& sql) { return sql.select<OrderRow>("ORDER BY rowid"); }),
                               m_db.run([](Sql& sql) { return sql.select<OrderItemRow>("ORDER BY rowid"); }), queued());
    };
    const auto snapshot = before();

    using Operation = std::function<void()>;
    // Where a capture is the part that fails, the order and its commit row have been written by
    // then, so the case proves that they are taken back. Where the commit fails, it is the order
    // and its lines.
    const struct {
        const char* what;
        const char* brokenOperation;
        Operation run;
    } cases[] = {
        {"paid cart, a capture fails", "payment.capture",
         [&] {
             await(m_orders.createFromCart(cart, {kCash, kCard}, session(), QStringLiteral("s1")));
         }},
        {"paid cart, its commit fails", "order.commit",
         [&] { await(m_orders.createFromCart(cart, {kCash}, session(), QStringLiteral("s1"))); }},
        {"fired order paid", "payment.capture",
         [&] {
             await(m_orders.markExistingOrderPaid(fired, QStringLiteral("stored"), std::nullopt, {kCash}, session(),
                                                  QStringLiteral("s1")));
         }},
        {"order from another till paid", "order.commit",
         [&] {
             await(m_orders.markExistingOrderPaid(cart, QStringLiteral("other"), std::nullopt, {kCash}, session(),
                                                  QStringLiteral("s1")));
         }},
        {"house account", "order.commit",
         [&] { await(m_orders.createOnAccountOrder(cart, session(), QStringLiteral("s1"))); }},
        {"settlement", "payment.capture",
         [&] {
             await(m_orders.settleAccountOrder(QStringLiteral("stored"), {kCash}, session(), QStringLiteral("s1"),
                                               QStringLiteral("t1")));
         }},
        {"partial payment", "payment.capture",
         [&] {
             await(m_orders.createPartialPayment(100, QStringLiteral("stored"), {kCash}, session(),
                                                 QStringLiteral("s1"), std::nullopt));
         }},
        {"first kitchen send", "order.commit",
         [&] {
             await(m_orders.createKitchenOrder(cart, true, QStringLiteral("new"), {}, session(), QStringLiteral("s1"),
                                               std::nullopt));
         }},
        {"kitchen resend", "order.commit",
         [&] {
             CartState more = fired;
             more.lines.append(line("Z", 1, 100));
             await(m_orders.appendKitchenItems(more, true, QStringLiteral("stored"), {}, session(),
                                               QStringLiteral("s1"), std::nullopt));
         }},
        {"void", "order.update",
         [&] {
             await(m_orders.voidOrder(QStringLiteral("stored"), QStringLiteral("r"), QStringLiteral("t1"),
                                      QStringLiteral("mgr")));
         }},
    };
    for (const auto& c : cases) {
        breakTheQueue(QString::fromLatin1(c.brokenOperation));
        // Any exception will do: what counts is that the caller is told, and then that the data is
        // as it was.
        EXPECT_THROW(c.run(), std::exception) << c.what;
        EXPECT_EQ(before(), snapshot) << c.what;
        // Each round creates a trigger of the same name, so the old one has to go first. It would
        // also break later cases that expect another operation to fail.
        m_db.run([](Sql& sql) { sql.execute("DROP TRIGGER broken_queue"); });
    }
}

// The sync engine calls this as it marks a row delivered: an order that has its server number is
// "synced" again only once none of its order rows is left to deliver.
TEST_F(OrdersRepositoryTest, SyncedAgainWhenTheLastOrderRowIsDelivered)
{
    // The two orders differ in the server number: 12 for the first and none for the second. That
    // is the condition that keeps the second one pending after its last row is delivered.
    storeOrder(QStringLiteral("numbered"), QStringLiteral("b1"), 1, 4, 12);
    storeOrder(QStringLiteral("waiting"), QStringLiteral("b1"), 1, 5);
    await(
        m_orders.voidOrder(QStringLiteral("numbered"), QStringLiteral("r"), QStringLiteral("t1"), QStringLiteral("m")));
    await(m_orders.voidOrder(QStringLiteral("numbered"), QStringLiteral("again"), QStringLiteral("t1"),
                             QStringLiteral("m")));
    await(
        m_orders.voidOrder(QStringLiteral("waiting"), QStringLiteral("r"), QStringLiteral("t1"), QStringLiteral("m")));
    // Read once before any delivery, so the indexes stay put: 0 and 1 are the two voids of
    // "numbered", 2 is that of "waiting".
    const auto rows = queued();
    // The row is marked done before the order is checked, in one transaction. In the other order
    // the check would still find this row waiting, and the last delivery would leave the order
    // pending for good.
    const auto deliver = [this](const SyncQueueRow& row) {
        m_db.transaction([row](Sql& sql) {
            SyncQueueDao(sql).markDone(row.id);
            OrdersRepository::markSyncedAfterDelivery(sql, row.operation,
                                                      syncop::targetDocument(row.operation, row.payload));
        });
    };
    const auto statusOf = [this](const char* id) { return order(QString::fromLatin1(id))->syncStatus; };

    deliver(rows[0]);
    EXPECT_EQ(statusOf("numbered"), OrderSyncStatus::pending) << "its second patch is still queued";
    deliver(rows[1]);
    EXPECT_EQ(statusOf("numbered"), OrderSyncStatus::synced);
    deliver(rows[2]);
    EXPECT_EQ(statusOf("waiting"), OrderSyncStatus::pending) << "no server number yet";

    // Other kinds settle nothing.
    storeOrder(QStringLiteral("other"), QStringLiteral("b1"), 1, 6, 13);
    // The payment's path ends in the same id as the stored order, which has a server number and
    // nothing queued. It would become synced if the kind of operation were not looked at.
    m_db.run([](Sql& sql) {
        OrdersRepository::markSyncedAfterDelivery(sql, syncop::paymentCapture,
                                                  QStringLiteral("tenants/t1/payments/other"));
        OrdersRepository::markSyncedAfterDelivery(sql, syncop::orderCommit, QStringLiteral(""));
    });
    EXPECT_EQ(statusOf("other"), OrderSyncStatus::pending);
}

// An order is settled once: whatever offers it again (a moved table's old cart, another till's copy, a sheet
// confirmed twice), the repository refuses before anything is written or queued.
TEST_F(OrdersRepositoryTest, WholeDayASettledOrderIsNeverSettledAgain)
{
    CartState cart = twoLineCart();
    cart.customerId = QStringLiteral("c1");
    cart.fireOrderId = QStringLiteral("fired");
    await(m_orders.createKitchenOrder(cart, true, QStringLiteral("fired"), {}, session(), QStringLiteral("s1"),
                                      QStringLiteral("T5")));
    await(m_orders.markExistingOrderPaid(cart, QStringLiteral("fired"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s1")));
    // The whole row is kept, so an attempt that changed no more than the shift or a timestamp
    // would be noticed too.
    const OrderRow paid = *order(QStringLiteral("fired"));
    const std::size_t queuedBefore = queued().size();

    const struct {
        const char* what;
        std::function<void()> settle;
    } seconds[] = {
        {"paid again",
         [&] {
             await(m_orders.markExistingOrderPaid(cart, QStringLiteral("fired"), std::nullopt, {kCash}, session(),
                                                  QStringLiteral("s1")));
         }},
        {"paid again with what a partial payment left",
         [&] {
             // A different amount and another shift do not make it a new payment: the stored
             // status of the order decides.
             await(m_orders.markExistingOrderPaid(cart, QStringLiteral("fired"), 1'000, {kCash}, session(),
                                                  QStringLiteral("s2")));
         }},
        {"charged to an account", [&] { await(m_orders.createOnAccountOrder(cart, session(), QStringLiteral("s1"))); }},
        {"a partial payment",
         [&] {
             // This would not touch the settled order itself but add a child beside it, which is
             // why the loop also counts the orders.
             await(m_orders.createPartialPayment(500, QStringLiteral("fired"), {kCash}, session(), QStringLiteral("s1"),
                                                 QStringLiteral("T5")));
         }},
        {"settled as an account order",
         [&] {
             await(m_orders.settleAccountOrder(QStringLiteral("fired"), {kCash}, session(), QStringLiteral("s1"),
                                               QStringLiteral("t1")));
         }},
        {"a sent line voided",
         [&] {
             await(m_orders.recordSentLineVoid(cart, QStringLiteral("fired"), QStringLiteral("A"), 1, session(),
                                               std::nullopt, std::nullopt));
         }},
    };
    for (const auto& second : seconds) {
        SCOPED_TRACE(second.what);
        // ADD_FAILURE notes that the call went through and lets the checks below run, so they can
        // show what it changed. An exception of another type is not caught here and fails the
        // test.
        try {
            second.settle();
            ADD_FAILURE() << "not refused";
        } catch (const OrderStateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("This order is already settled"));
        }
        EXPECT_EQ(*order(QStringLiteral("fired")), paid);
        EXPECT_EQ(queued().size(), queuedBefore) << "no second capture, no second document";
        EXPECT_EQ(count("orders"), 1) << "no partial payment child";
    }
}

// Part of a sent line voided: the order keeps the rest of the line, at the rest of the total, here and in
// the cloud; paying it then stores the rest as sold.
TEST_F(OrdersRepositoryTest, WholeDayPartOfASentLineVoidedThenPaid)
{
    CartState cart;
    cart.orderType = OrderType::dineIn;
    cart.tableId = QStringLiteral("T2");
    cart.vatIncluded = true;
    // Prices include the tax, so the totals below are plain sums of the lines: 2 x 2'850 + 4'000 =
    // 9'700 at the send.
    cart.lines = {line("tea", 2, 2'850), line("cake", 1, 4'000)};
    cart.fireOrderId = QStringLiteral("k2");
    for (CartLine& sent : cart.lines) {
        sent.sentQty = sent.quantity;
    }
    await(m_orders.createKitchenOrder(cart, true, QStringLiteral("k2"), {QStringLiteral("tea")}, session(),
                                      QStringLiteral("s1"), QStringLiteral("T2")));
    // The cart after one tea is voided, and an unsent cake added since the send.
    CartState after = cart;
    // The two teas are split into one voided and one live line, both with the id "tea". An id
    // among the voided lines is thus no proof that the whole line is gone.
    after.voidedLines = {cart.lines[0].copyWith({.quantity = 1, .sentQty = 1})};
    after.lines[0] = cart.lines[0].copyWith({.quantity = 1, .sentQty = 1});
    // Its sent quantity is left unset, unlike the other lines, which marks it as not yet known to
    // the kitchen.
    after.lines.append(line("cake2", 1, 4'000));
    // The table's open tab, holding the cart as it is after the void. It is handed over with the
    // void so that the tab and the order are both brought up to date by one call.
    HeldCartRow tab{.id = tableTabId(QStringLiteral("T2")),
                    .tenantId = QStringLiteral("t1"),
                    .branchId = QStringLiteral("b1"),
                    .cashierId = QStringLiteral("u1"),
                    .label = QStringLiteral("T2"),
                    .cartJson = QString::fromStdString(after.toJson().dump()),
                    .status = HeldCartStatus::held,
                    .createdAtUtcMs = m_clock.nowMs()};
    await(m_orders.recordSentLineVoid(after, QStringLiteral("k2"), QStringLiteral("tea"), 1, session(),
                                      QStringLiteral("T2"), tab));

    // One tea and the first cake, 6'850. Had the unsent cake been counted, the total would be
    // 10'850 and the order would charge for something the kitchen never got.
    EXPECT_EQ(order(QStringLiteral("k2"))->totalPiastres, 2'850 + 4'000) << "what the kitchen has: no unsent cake";
    EXPECT_EQ(order(QStringLiteral("k2"))->status, OrderStatus::sentToKitchen);
    const std::vector<OrderItemRow> voided = items(QStringLiteral("k2"));
    ASSERT_EQ(voided.size(), 2U);
    // Index 1 because "cake" sorts first. The tea's quantity fell from 2 to 1, and the unit that
    // is left keeps its kitchen status.
    EXPECT_EQ(voided[1].id, QStringLiteral("tea"));
    EXPECT_EQ(voided[1].qty, 1);
    EXPECT_EQ(voided[1].itemStatus, QStringLiteral("pending"));
    const Json doc = envelopeOf(queued().back())["order"];
    // With the append flag the cloud would only add to its lines. A quantity that goes down needs
    // the document to be written as a whole.
    EXPECT_EQ(envelopeOf(queued().back()).count(syncop::kAppendItemsKey), 0U) << "the whole document, voids included";
    EXPECT_EQ(doc["status"], "sent_to_kitchen");
    EXPECT_EQ(doc["total_piastres"], 2'850 + 4'000);
    ASSERT_EQ(doc["items"].size(), 2U);
    EXPECT_EQ(doc["items"][0]["id"], "tea");
    EXPECT_EQ(doc["items"][0]["quantity"], 1);
    // The void call is given no printed lines, so this comes from the stored row of the tea.
    EXPECT_EQ(doc["items"][0]["kitchenPrinted"], true);
    EXPECT_EQ(doc["tableLabel"], "T2");
    EXPECT_EQ(m_db.run(&HeldCartsDao::findById, tableTabId(QStringLiteral("T2")))->cartJson, tab.cartJson);

    // Every unit of a line voided: its row stays, "voided".
    CartState noCake = after;
    noCake.voidedLines.append(noCake.lines[1]);
    noCake.lines.removeAt(1);
    // The cake was copied to the voided lines before it was removed from the live ones, which
    // leaves the tea and the unsent cake in the cart. No tab is passed this time: the argument is
    // optional.
    await(m_orders.recordSentLineVoid(noCake, QStringLiteral("k2"), QStringLiteral("cake"), 1, session(),
                                      QStringLiteral("T2"), std::nullopt));
    EXPECT_EQ(items(QStringLiteral("k2"))[0].itemStatus, QStringLiteral("voided"));
    // The last unit of the cake is gone and the second cake is still unsent, so one tea is all the
    // order is worth.
    EXPECT_EQ(order(QStringLiteral("k2"))->totalPiastres, 2'850);

    // Paid with the cake sent since: the tea stays sold at one unit.
    noCake.lines[1].sentQty = 1;
    // The cart still carries the voided tea and the voided cake from before. The payment has to
    // mark the cake as voided and yet sell the tea, which is in both lists.
    await(m_orders.markExistingOrderPaid(noCake, QStringLiteral("k2"), std::nullopt, {kCash}, session(),
                                         QStringLiteral("s1")));
    const std::vector<OrderItemRow> sold = items(QStringLiteral("k2"));
    // In order of id these are the voided cake, "cake2", which the payment added, and the tea. The
    // live line of the tea outweighs its voided unit, so the row stays sold with a quantity of 1.
    ASSERT_EQ(sold.size(), 3U);
    EXPECT_EQ(sold[0].itemStatus, QStringLiteral("voided"));
    EXPECT_EQ(sold[2].id, QStringLiteral("tea"));
    EXPECT_EQ(sold[2].qty, 1);
    EXPECT_NE(sold[2].itemStatus, QStringLiteral("voided"));
    EXPECT_EQ(order(QStringLiteral("k2"))->status, OrderStatus::paid);
}

}  // namespace
}  // namespace velbay
