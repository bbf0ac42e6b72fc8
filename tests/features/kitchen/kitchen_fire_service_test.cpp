// Sending carts to the kitchen on a real database file, with loopback test printers whose jobs are read
// back, the fake clock of the container and the reference data in this run's Firestore emulator: what is
// printed, what is recorded and queued, what the cart and the table look like afterwards, and what stands
// after each failure.
#include "features/kitchen/kitchen_fire_service.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/functions_client.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/kitchen_print_marks_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/shifts_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "core/sync/firestore_op_writer.h"
#include "features/cart/cart_notifier.h"
#include "features/printer/printer_settings_notifier.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"
#include "support/queue_delivery.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using cloud::Value;

CartLine line(const char* id, std::int64_t quantity, std::int64_t sent, QStringList printers = {})
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameEn = QString::fromLatin1(id);
    made.nameAr = QStringLiteral("صنف ") + made.lineId;
    made.quantity = quantity;
    made.sentQty = sent;
    made.unitPricePiastres = 1'000;
    made.kitchenPrinterIds = std::move(printers);
    return made;
}

CartState cartOf(QList<CartLine> lines, std::optional<QString> fireOrderId = std::nullopt,
                 std::optional<QString> tableId = std::nullopt)
{
    CartState cart;
    cart.lines = std::move(lines);
    cart.orderType = OrderType::dineIn;
    cart.fireOrderId = std::move(fireOrderId);
    cart.tableId = std::move(tableId);
    return cart;
}

PrinterDevice printer(const QString& id, PrinterRole role, int port, bool enabled = true)
{
    PrinterDevice device;
    device.id = id;
    device.name = id == QStringLiteral("grill") ? QStringLiteral("Grill") : id;
    device.role = role;
    device.host = QStringLiteral("127.0.0.1");
    device.port = port;
    device.paperWidthChars = 48;
    device.enabled = enabled;
    return device;
}

QString textOf(const QByteArray& job)
{
    return testprinter::decodeEscPos(job).plainText();
}

class KitchenFireServiceTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        test::useLocalActiveShift(container());
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                     {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))}});
        auto& config = container().read(tenantConfigProvider);
        const auto english = [&config] { return config.value().defaultLanguage == QLatin1String("en"); };
        ASSERT_TRUE(test::pollUntil(
            m_cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), english));

        ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));

        usePrinters({printer(QStringLiteral("grill"), PrinterRole::Kitchen, m_grill.port()),
                     printer(QStringLiteral("bar"), PrinterRole::Kitchen, m_bar.port())});
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    KitchenFireService& service() { return container().read(kitchenFireServiceProvider); }

    void usePrinters(QList<PrinterDevice> devices) { test::usePrinters(container(), std::move(devices)); }
    void load(const CartState& state) { test::loadCart(container(), state); }

    KitchenFireResult fire(bool resendAll = false) { return test::await(service().fire(cart(), resendAll)); }

    std::vector<SyncQueueRow> queued(const QString& operation = QStringLiteral("order.commit"))
    {
        return test::await(db().run([operation](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        }));
    }
    Json lastCommit()
    {
        const auto rows = queued();
        return rows.empty() ? Json() : Json::parse(rows.back().payload.toStdString())["order"];
    }
    std::optional<OrderRow> order(const QString& id) { return test::await(db().run(&OrdersDao::findById, id)); }
    // Item id -> kitchen printed.
    std::map<QString, bool> printedFlags(const QString& orderId)
    {
        std::map<QString, bool> flags;
        for (const OrderItemRow& item : test::await(db().run(&OrdersDao::itemsFor, orderId))) {
            flags[item.id] = item.kitchenPrinted;
        }
        return flags;
    }
    std::int64_t orderCount()
    {
        return test::await(
            db().run([](Sql& sql) { return sql.scalar<std::int64_t>("SELECT count(*) FROM \"orders\"", 0); }));
    }
    std::int64_t sentOf(const char* lineId)
    {
        for (const CartLine& l : cart().value().lines) {
            if (l.lineId == QLatin1String(lineId)) {
                return l.sentQty;
            }
        }
        return -1;
    }
    void storeTable(const QString& id, const QString& label, const QString& status = QStringLiteral("free"))
    {
        TableRow table;
        table.id = id;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = label;
        table.status = status;
        test::await(db().run(&TablesDao::upsert, table));
    }
    std::optional<TableRow> table(const QString& id)
    {
        return test::await(container().read(tablesRepositoryProvider).findById(id));
    }

    void expectTheBarsItemsUnprintedButSent(int barPort);

    // Pays a cart of its own after `roundTrips` turns on the database worker: started together with a send,
    // its write lands between that send's statements at a point the row chooses (the worker runs in order).
    QCoro::Task<QString> payAfterRoundTrips(int roundTrips)
    {
        AppDatabase& database = db();
        for (int i = 0; i < roundTrips; ++i) {
            const auto idle = [](Sql&) { return 0; };
            co_await database.run(idle);
        }
        PaymentInput cash;
        cash.method = QStringLiteral("cash");
        cash.amountPiastres = 1'000;
        cash.cashLike = true;
        auto paying =
            container()
                .read(ordersRepositoryProvider)
                .createFromCart(cartOf({line(QByteArray("Tea" + QByteArray::number(roundTrips)).constData(), 1, 0)}),
                                {cash}, container().read(posSessionProvider).value(), QStringLiteral("s1"));
        co_return co_await std::move(paying);
    }

    test::FakePrinter m_grill;
    test::FakePrinter m_bar;
};

TEST_F(KitchenFireServiceTest, RefusalsChangeNothing)
{
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::noKitchenItems}));

    load(cartOf({line("Tea", 1, 1, {QStringLiteral("grill")})}));
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::printFailed}))
        << "nothing unsent and no reprint asked";

    // At a branch where the cashier has no open shift.
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br2"));
    auto& active = container().read(activeShiftProvider);
    ASSERT_TRUE(test::waitUntil([&active] { return active.value().data && !active.value().data->has_value(); }));
    load(cartOf({line("Tea", 1, 0, {QStringLiteral("grill")})}));
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::noShift}));

    EXPECT_TRUE(m_grill.jobs().isEmpty());
    EXPECT_EQ(orderCount(), 0);
    EXPECT_EQ(sentOf("Tea"), 0);
}

TEST_F(KitchenFireServiceTest, OnlyUnsentUnitsGoAndTheFirstSendRecordsTheOrder)
{
    // Kofta: 3, 1 sent. Rice: lowered to 1 after 2 were sent. Soup: all sent. Asked to resend all, yet
    // Kofta still has units to send, so only those go.
    load(cartOf({line("Kofta", 3, 1, {QStringLiteral("grill")}), line("Rice", 1, 2, {QStringLiteral("grill")}),
                 line("Soup", 2, 2, {QStringLiteral("grill")})}));
    const KitchenFireResult result = fire(true);
    EXPECT_EQ(result, (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 1}));
    ASSERT_TRUE(m_grill.waitForJobs(1));
    const QString ticket = textOf(m_grill.jobs()[0]);
    EXPECT_TRUE(ticket.contains(QStringLiteral("2 x Kofta"))) << ticket.toStdString();
    EXPECT_FALSE(ticket.contains(QStringLiteral("Rice"))) << "a lowered quantity is not sent";
    EXPECT_FALSE(ticket.contains(QStringLiteral("Soup")));
    EXPECT_TRUE(ticket.contains(QStringLiteral("Grill"))) << "the printer's name titles its ticket";
    EXPECT_TRUE(ticket.contains(QStringLiteral("#1"))) << "the branch's first number of the day";
    EXPECT_TRUE(ticket.contains(QStringLiteral("Cashier")));
    EXPECT_EQ(sentOf("Kofta"), 3);

    // The first send made the order with every line of the cart, and the cart holds its id.
    const std::optional<QString> orderId = cart().value().fireOrderId;
    ASSERT_TRUE(orderId);
    const std::optional<OrderRow> stored = order(*orderId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, OrderStatus::sentToKitchen);
    EXPECT_EQ(stored->localOrderNumber, 1);
    EXPECT_EQ(stored->shiftId, QStringLiteral("s1"));
    EXPECT_EQ(printedFlags(*orderId), (std::map<QString, bool>{{"Kofta", true}, {"Rice", false}, {"Soup", false}}));
    EXPECT_EQ(lastCommit()["receiptLanguage"], "en");
}

TEST_F(KitchenFireServiceTest, AFullReprintPrintsEverythingAgainAndRecordsNothingNew)
{
    // A cart never recorded (sent elsewhere, say) is recorded on its full reprint.
    load(cartOf({line("Kofta", 2, 2, {QStringLiteral("grill")}), line("Tea", 1, 1, {QStringLiteral("bar")})}));
    EXPECT_EQ(fire(true),
              (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 2, .fullReprint = true}));
    const std::optional<QString> orderId = cart().value().fireOrderId;
    ASSERT_TRUE(orderId) << "recorded on the reprint of a cart never recorded";
    EXPECT_EQ(queued().size(), 1U);
    ASSERT_TRUE(m_grill.waitForJobs(1) && m_bar.waitForJobs(1));
    EXPECT_TRUE(textOf(m_grill.jobs()[0]).contains(QStringLiteral("2 x Kofta")));

    // Reprinted once more: every line at its full quantity, the recorded order is not written again.
    EXPECT_EQ(fire(true),
              (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 2, .fullReprint = true}));
    ASSERT_TRUE(m_grill.waitForJobs(2) && m_bar.waitForJobs(2));
    EXPECT_TRUE(textOf(m_grill.jobs()[1]).contains(QStringLiteral("2 x Kofta")));
    EXPECT_TRUE(textOf(m_bar.jobs()[1]).contains(QStringLiteral("1 x Tea")));
    EXPECT_EQ(queued().size(), 1U);
    EXPECT_EQ(orderCount(), 1);
    EXPECT_EQ(cart().value().fireOrderId, orderId);
}

TEST_F(KitchenFireServiceTest, WithoutAnyPrinterTheItemsAreRecordedUnprintedAndCountAsSent)
{
    // Only a label printer and a disabled kitchen printer: no fallback, and the lines name no printer.
    usePrinters({printer(QStringLiteral("labels"), PrinterRole::Label, m_grill.port()),
                 printer(QStringLiteral("off"), PrinterRole::Kitchen, m_grill.port(), false)});
    load(cartOf({line("Kofta", 1, 0), line("Tea", 2, 0)}));
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::sent}));
    EXPECT_TRUE(m_grill.jobs().isEmpty());
    const std::optional<QString> orderId = cart().value().fireOrderId;
    ASSERT_TRUE(orderId);
    EXPECT_EQ(printedFlags(*orderId), (std::map<QString, bool>{{"Kofta", false}, {"Tea", false}}));
    EXPECT_EQ(sentOf("Kofta"), 1);
    EXPECT_EQ(sentOf("Tea"), 2);
}

// Kofta only on the grill, Tea only on the bar, Mix on both; Bread has no printer and goes to the first
// enabled kitchen printer, the grill. The bar's ticket does not reach paper: its items are recorded
// unprinted, yet sent.
void KitchenFireServiceTest::expectTheBarsItemsUnprintedButSent(int barPort)
{
    usePrinters({printer(QStringLiteral("grill"), PrinterRole::Kitchen, m_grill.port()),
                 printer(QStringLiteral("bar"), PrinterRole::Kitchen, barPort)});
    CartLine tea = line("Tea", 1, 0, {QStringLiteral("bar")});
    tea.notes = QString(1'900, u'x');  // a ticket longer than what a printer resetting mid-job reads
    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")}), tea,
                 line("Mix", 1, 0, {QStringLiteral("bar"), QStringLiteral("grill")}), line("Bread", 1, 0)}));
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::sentPrinterFailed, .ticketCount = 2}));
    ASSERT_TRUE(m_grill.waitForJobs(1));
    const QString grill = textOf(m_grill.jobs()[0]);
    EXPECT_TRUE(grill.contains(QStringLiteral("1 x Kofta")) && grill.contains(QStringLiteral("1 x Mix")) &&
                grill.contains(QStringLiteral("1 x Bread")))
        << grill.toStdString();

    const QString orderId = *cart().value().fireOrderId;
    const std::map<QString, bool> expected{{"Kofta", true}, {"Tea", false}, {"Mix", true}, {"Bread", true}};
    EXPECT_EQ(printedFlags(orderId), expected);
    std::map<QString, bool> queuedFlags;
    const Json commit = lastCommit();
    for (const Json& item : commit["items"]) {
        queuedFlags[QString::fromStdString(item["id"].get<std::string>())] = item["kitchenPrinted"].get<bool>();
    }
    EXPECT_EQ(queuedFlags, expected) << "the queued order.commit carries the same flags";
    for (const char* id : {"Kofta", "Tea", "Mix", "Bread"}) {
        EXPECT_EQ(sentOf(id), 1) << id << ": the cashier is not asked to send it again";
    }
}

TEST_F(KitchenFireServiceTest, APrinterThatFailsLeavesItsItemsUnprintedButSent)
{
    expectTheBarsItemsUnprintedButSent(test::closedLoopbackPort());
}

// The bytes went into the system's buffers and the printer reset after 2,000 of them: not printed.
TEST_F(KitchenFireServiceTest, APrinterThatResetsMidTicketLeavesItsItemsUnprintedButSent)
{
    test::FakePrinter resetting(test::FakePrinter::Mode::ResetMidJob);
    expectTheBarsItemsUnprintedButSent(resetting.port());
}

// The bar refuses its ticket; the grill takes its ticket whole and then keeps the connection open. From the
// moment the grill holds every byte its mark is gone (a stop while the grill is still to answer must not
// print that ticket again at the next start), while the bar's mark stays for as long as the send runs.
TEST_F(KitchenFireServiceTest, AMarkGoesOnceItsPrinterHoldsTheWholeTicketNotWhenThePrinterAnswers)
{
    test::FakePrinter holdingGrill(test::FakePrinter::Mode::HoldAfterJob);
    usePrinters({printer(QStringLiteral("bar"), PrinterRole::Kitchen, test::closedLoopbackPort()),
                 printer(QStringLiteral("grill"), PrinterRole::Kitchen, holdingGrill.port())});
    load(cartOf({line("Tea", 1, 0, {QStringLiteral("bar")}), line("Kofta", 1, 0, {QStringLiteral("grill")})}));
    const auto markedPrinters = [this] {
        QStringList printers;
        for (const KitchenPrintMarkRow& mark : test::await(db().run(&KitchenPrintMarksDao::all))) {
            printers.append(mark.printerId);
        }
        return printers;
    };
    auto sending = service().fire(cart(), false);
    ASSERT_TRUE(holdingGrill.waitForJobs(1));
    EXPECT_TRUE(test::waitUntil([&] { return markedPrinters() == QStringList{QStringLiteral("bar")}; }))
        << markedPrinters().join(u',').toStdString();
    EXPECT_FALSE(sending.isReady()) << "the grill has not answered yet";
    holdingGrill.releaseHeld();
    EXPECT_TRUE(test::await(std::move(sending)).ok());
    EXPECT_TRUE(markedPrinters().isEmpty()) << "the bar's items are recorded unprinted instead";
    EXPECT_EQ(printedFlags(*cart().value().fireOrderId), (std::map<QString, bool>{{"Kofta", true}, {"Tea", false}}));
}

// A later send whose printer fails, delivered as the sync engine delivers it while another till adds a line
// to the same order: the cloud order keeps that till's line and shows the failed line unprinted for a relay,
// even though the send's own row, delivered first, showed it printed.
TEST_F(KitchenFireServiceTest, AFailedPrintOnlyMarksAndAddsToTheCloudOrder)
{
    test::QueueDelivery delivery(container(), m_cloud->settings(), QStringLiteral("t1"));
    std::size_t delivered = 0;
    const auto deliverQueued = [&](std::size_t upTo) {
        const auto rows = queued();
        for (; delivered < std::min(upTo, rows.size()); ++delivered) {
            delivery.deliver(rows[delivered]);
        }
    };
    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")})}));
    ASSERT_TRUE(fire().ok());
    const QString path = QStringLiteral("tenants/t1/orders/") + *cart().value().fireOrderId;
    // The bar is out of reach.
    usePrinters({printer(QStringLiteral("grill"), PrinterRole::Kitchen, m_grill.port()),
                 printer(QStringLiteral("bar"), PrinterRole::Kitchen, test::closedLoopbackPort())});
    load(cartOf({line("Kofta", 1, 1, {QStringLiteral("grill")}), line("Tea", 1, 0, {QStringLiteral("bar")})},
                cart().value().fireOrderId));
    EXPECT_EQ(fire().kind, KitchenFireResult::Kind::sentPrinterFailed);
    ASSERT_EQ(queued().size(), 3U) << "the first send, the later send and the failed print";
    deliverQueued(2);

    cloud::DocumentSnapshot order = m_cloud->get(path);
    cloud::Array items = *order.field(QStringLiteral("items"))->arrayValue();
    items.push_back(Value(cloud::Map{{QStringLiteral("id"), Value(QStringLiteral("Cake"))},
                                     {QStringLiteral("quantity"), Value(1)},
                                     {QStringLiteral("kitchenPrinted"), Value(true)}}));
    m_cloud->merge(path, {{QStringLiteral("items"), Value(std::move(items))}});
    deliverQueued(3);

    std::map<QString, bool> cloudFlags;
    order = m_cloud->get(path);
    for (const Value& item : *order.field(QStringLiteral("items"))->arrayValue()) {
        cloudFlags[*item.field(QStringLiteral("id"))->stringValue()] =
            item.field(QStringLiteral("kitchenPrinted"))->boolValue().value_or(false);
    }
    EXPECT_EQ(cloudFlags, (std::map<QString, bool>{{"Kofta", true}, {"Tea", false}, {"Cake", true}}))
        << "the other till's line stays; the bar's line is left for a relay to print";
}

TEST_F(KitchenFireServiceTest, LaterSendsAppendToTheOrderUnderItsNumber)
{
    // An order of the branch today already took number 4.
    const auto earlier = newOrderInsert(QStringLiteral("earlier"), QStringLiteral("t1"), QStringLiteral("br1"),
                                        OrderStatus::paid, QStringLiteral("u_cashier"), QStringLiteral("s1"),
                                        m_cloud->clock().nowMs(), m_cloud->clock().nowMs())
                             .set(&OrderRow::localOrderNumber, std::optional<std::int64_t>(4));
    test::await(db().run([earlier](Sql& sql) { OrdersDao(sql).insertOrderWithItems(earlier, {}); }));

    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")})}));
    ASSERT_TRUE(fire().ok());
    const QString orderId = *cart().value().fireOrderId;
    EXPECT_EQ(order(orderId)->localOrderNumber, 5);
    ASSERT_TRUE(m_grill.waitForJobs(1));
    EXPECT_TRUE(textOf(m_grill.jobs().back()).contains(QStringLiteral("#5")));

    // Another kofta and a tea: only the new units print, on the same order and number.
    cart().updateQtyByLineId(QStringLiteral("Kofta"), 2);
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 1}));
    ASSERT_TRUE(m_grill.waitForJobs(2));
    QString ticket = textOf(m_grill.jobs().back());
    EXPECT_TRUE(ticket.contains(QStringLiteral("#5")) && ticket.contains(QStringLiteral("1 x Kofta")))
        << ticket.toStdString();
    EXPECT_EQ(orderCount(), 2) << "the earlier order and this one";
    EXPECT_EQ(test::await(db().run(&OrdersDao::itemsFor, orderId)).front().qty, 2);
    EXPECT_EQ(queued().size(), 2U) << "one commit per send";

    // Once the server's number is known, it is the one printed.
    test::await(db().run([orderId](Sql& sql) { OrdersDao(sql).setServerNumber(orderId, 17); }));
    cart().updateQtyByLineId(QStringLiteral("Kofta"), 3);
    ASSERT_TRUE(fire().ok());
    ASSERT_TRUE(m_grill.waitForJobs(3));
    ticket = textOf(m_grill.jobs().back());
    EXPECT_TRUE(ticket.contains(QStringLiteral("#17"))) << ticket.toStdString();
    EXPECT_EQ(cart().value().fireOrderId, orderId);
}

TEST_F(KitchenFireServiceTest, ATableIsSeatedAndItsTabSaved)
{
    storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")})}, std::nullopt, QStringLiteral("t4")));
    ASSERT_TRUE(fire().ok());
    ASSERT_TRUE(m_grill.waitForJobs(1));
    EXPECT_TRUE(textOf(m_grill.jobs().back()).contains(QStringLiteral("T4")));
    const QString orderId = *cart().value().fireOrderId;
    const std::optional<TableRow> seated = table(QStringLiteral("t4"));
    EXPECT_EQ(seated->status, QStringLiteral("occupied"));
    EXPECT_EQ(seated->currentOrderId, orderId);
    const std::optional<HeldCartRow> tab =
        test::await(db().run(&HeldCartsDao::findById, tableTabId(QStringLiteral("t4"))));
    ASSERT_TRUE(tab);
    EXPECT_EQ(CartState::fromJson(Json::parse(tab->cartJson.toStdString())).fireOrderId, orderId);

    // A table being cleaned cannot be seated: the send still counts and the tab is saved.
    storeTable(QStringLiteral("t5"), QStringLiteral("T5"), QStringLiteral("cleaning"));
    load(cartOf({line("Tea", 1, 0, {QStringLiteral("grill")})}, std::nullopt, QStringLiteral("t5")));
    EXPECT_EQ(fire(), (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 1}));
    EXPECT_EQ(table(QStringLiteral("t5"))->status, QStringLiteral("cleaning"));
    EXPECT_TRUE(test::await(db().run(&HeldCartsDao::findById, tableTabId(QStringLiteral("t5")))));
    EXPECT_EQ(sentOf("Tea"), 1);
}

TEST_F(KitchenFireServiceTest, AFailedRecordLeavesTheCartToBeSentAgain)
{
    test::await(db().run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue WHEN NEW.operation = 'order.commit' "
            "BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END");
    }));
    load(cartOf({line("Kofta", 2, 0, {QStringLiteral("grill")})}, std::nullopt, QStringLiteral("t4")));
    EXPECT_ANY_THROW(fire());
    EXPECT_FALSE(m_grill.waitForJobs(1, 500)) << "the kitchen gets nothing that is not recorded";
    EXPECT_EQ(sentOf("Kofta"), 0);
    EXPECT_FALSE(cart().value().fireOrderId);
    EXPECT_EQ(orderCount(), 0);
    EXPECT_FALSE(test::await(db().run(&HeldCartsDao::findById, tableTabId(QStringLiteral("t4")))));
    EXPECT_EQ(test::await(service().printMarked()), 0) << "no ticket left marked";

    test::await(db().run([](Sql& sql) { sql.execute("DROP TRIGGER broken_queue"); }));
    ASSERT_TRUE(fire().ok()) << "the next send prints and records them";
    EXPECT_TRUE(m_grill.waitForJobs(1));
    EXPECT_EQ(orderCount(), 1);
    EXPECT_EQ(test::await(service().printMarked()), 0) << "a printed ticket's mark is gone";
    EXPECT_EQ(m_grill.jobs().size(), 1);
}

// Another caller of printMarked (the relay, a start) while a send's tickets are on their way: the bar never
// reads, so the send holds its grill ticket's mark until the bar's printer is gone.
TEST_F(KitchenFireServiceTest, MarksASendStillHoldsAreNotPrintedByAnotherCaller)
{
    auto stuckBar = std::make_unique<test::FakePrinter>(test::FakePrinter::Mode::NeverRead);
    usePrinters({printer(QStringLiteral("grill"), PrinterRole::Kitchen, m_grill.port()),
                 printer(QStringLiteral("bar"), PrinterRole::Kitchen, stuckBar->port())});
    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")}), line("Tea", 1, 0, {QStringLiteral("bar")})}));
    auto sending = service().fire(cart(), false);
    ASSERT_TRUE(m_grill.waitForJobs(1));
    auto relaying = service().printMarked();
    EXPECT_FALSE(m_grill.waitForJobs(2, 1'500)) << "the grill's ticket is not printed again";
    stuckBar.reset();
    EXPECT_TRUE(test::await(std::move(sending)).ok());
    EXPECT_EQ(test::await(std::move(relaying)), 0);
    EXPECT_EQ(m_grill.jobs().size(), 1);
}

TEST_F(KitchenFireServiceTest, TwoSendsAtOnceMakeOneOrder)
{
    load(cartOf({line("Kofta", 1, 0, {QStringLiteral("grill")})}));
    auto first = service().fire(cart(), false);
    auto second = service().fire(cart(), false);
    EXPECT_EQ(test::await(std::move(first)),
              (KitchenFireResult{.kind = KitchenFireResult::Kind::sent, .ticketCount = 1}));
    EXPECT_EQ(test::await(std::move(second)), (KitchenFireResult{.kind = KitchenFireResult::Kind::printFailed}))
        << "the second works on the cart the first left: nothing unsent";
    EXPECT_EQ(orderCount(), 1);
    EXPECT_EQ(queued().size(), 1U);
    ASSERT_TRUE(m_grill.waitForJobs(1));
    EXPECT_EQ(m_grill.jobs().size(), 1);
}

// A paid order committed at any point of a first send, before or after the send stores its order.
TEST_F(KitchenFireServiceTest, AnOrderPaidDuringAFirstSendNeverTakesItsNumber)
{
    const QRegularExpression printedNumber(QStringLiteral("#(\\d+)"));
    std::set<std::int64_t> numbers;
    const int rounds = 6;
    for (int roundTrips = 0; roundTrips < rounds; ++roundTrips) {
        const QByteArray kofta = "Kofta" + QByteArray::number(roundTrips);  // line ids are unique among orders
        load(cartOf({line(kofta.constData(), 1, 0, {QStringLiteral("grill")})}));
        auto sending = service().fire(cart(), false);
        auto paying = payAfterRoundTrips(roundTrips);
        ASSERT_TRUE(test::await(std::move(sending)).ok()) << roundTrips;
        const std::optional<OrderRow> paid = order(test::await(std::move(paying)));
        const std::optional<OrderRow> sent = order(*cart().value().fireOrderId);
        ASSERT_TRUE(paid && sent && paid->localOrderNumber && sent->localOrderNumber) << roundTrips;
        EXPECT_NE(*sent->localOrderNumber, *paid->localOrderNumber) << "after " << roundTrips << " round trips";
        numbers.insert(*sent->localOrderNumber);
        numbers.insert(*paid->localOrderNumber);

        ASSERT_TRUE(m_grill.waitForJobs(roundTrips + 1));
        const QString ticket = textOf(m_grill.jobs().back());
        EXPECT_EQ(printedNumber.match(ticket).captured(1).toLongLong(), *sent->localOrderNumber)
            << "the ticket shows the stored number\n"
            << ticket.toStdString();
    }
    EXPECT_EQ(numbers.size(), 2U * rounds) << "no number taken twice";
}

// The kitchen matches a VOID ticket to the fire ticket it takes back: both print the order's number.
TEST_F(KitchenFireServiceTest, AVoidTicketNamesTheOrderAsItsFireTicketDid)
{
    load(cartOf({line("Kofta", 2, 0, {QStringLiteral("bar")})}));
    ASSERT_TRUE(fire().ok());
    ASSERT_TRUE(m_bar.waitForJobs(1));
    const QRegularExpression printedLabel(QStringLiteral("#\\S+"));
    const QString fired = printedLabel.match(textOf(m_bar.jobs()[0])).captured(0);
    ASSERT_TRUE(fired.contains(QRegularExpression(QStringLiteral("^#\\d+$")))) << fired.toStdString();

    const CartLine sent = cart().value().lines.front();
    test::await(service().cancelLine(cart().value(), sent, false, QStringLiteral("customer left")));
    ASSERT_TRUE(m_bar.waitForJobs(2));
    const QString voided = textOf(m_bar.jobs()[1]);
    EXPECT_TRUE(voided.contains(QStringLiteral("*** VOID ***")));
    EXPECT_EQ(printedLabel.match(voided).captured(0), fired) << voided.toStdString();
}

// Sent from another till, the order has no number here: the end of its id names it.
TEST_F(KitchenFireServiceTest, AVoidTicketNamesTheOrderByTheEndOfItsId)
{
    CartLine kofta = line("Kofta", 3, 3, {QStringLiteral("bar")});
    kofta.modifiers.append(
        {QStringLiteral("g"), QStringLiteral("o"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 0});
    const struct {
        const char* what;
        std::optional<QString> fireOrderId;
        const char* label;  // nullptr: no "#" anywhere on the ticket
    } cases[] = {
        {"the last four characters, upper-cased", QStringLiteral("01hzx9a1b2"), "#A1B2"},
        {"exactly four", QStringLiteral("ab12"), "#AB12"},
        {"shorter than four: no label", QStringLiteral("ab1"), nullptr},
        {"never sent: no label", std::nullopt, nullptr},
    };
    int printed = 0;
    for (const auto& c : cases) {
        load(cartOf({kofta}, c.fireOrderId));
        test::await(service().cancelLine(cart().value(), kofta, false, QStringLiteral("customer left")));
        ASSERT_TRUE(m_bar.waitForJobs(++printed)) << c.what;
        const QString ticket = textOf(m_bar.jobs().back());
        EXPECT_TRUE(ticket.contains(QStringLiteral("*** VOID ***"))) << c.what;
        EXPECT_TRUE(ticket.contains(QStringLiteral("3 x Kofta"))) << c.what << ": the whole quantity";
        EXPECT_TRUE(ticket.contains(QStringLiteral("Cheese"))) << c.what;
        EXPECT_TRUE(ticket.contains(QStringLiteral("! customer left"))) << c.what << ": the reason as the note";
        if (c.label) {
            EXPECT_TRUE(ticket.contains(QString::fromLatin1(c.label))) << c.what << '\n' << ticket.toStdString();
        } else {
            EXPECT_FALSE(ticket.contains(u'#')) << c.what << '\n' << ticket.toStdString();
        }
    }
    EXPECT_EQ(m_bar.jobs().size(), 4);

    // A line without printers goes to the fallback printer, here the first enabled kitchen printer.
    test::await(service().cancelLine(cart().value(), line("Bread", 1, 1), false, QStringLiteral("burnt")));
    ASSERT_TRUE(m_grill.waitForJobs(1));
    EXPECT_TRUE(textOf(m_grill.jobs()[0]).contains(QStringLiteral("1 x Bread")));
}

}  // namespace
}  // namespace velbay
