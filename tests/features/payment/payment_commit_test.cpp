// The commits of the payment sheet on a real database file, with loopback test printers whose jobs are
// read back and the reference data (payment methods, branches, the receipt settings) in this run's
// Firestore emulator: what is stored and queued, what is refused with which message, what becomes of the
// cart, the table and the customer, and what the receipt after the sale says.
#include "features/payment/payment_commit.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/customers_dao.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/repositories/branches_repository.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/after_payment_receipts.h"
#include "features/printer/printer_settings_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;
using payment::PaymentKind;

// The one id also becomes the product id and the English and Arabic names, so line("Soup", 2, 0)
// is product p-Soup, two pieces at the default 50.00, none of them sent: 10'000 piastres in all.
CartLine line(const char* id, std::int64_t quantity, std::int64_t sent, Piastres unit = 5'000,
              QStringList printers = {})
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameEn = QString::fromLatin1(id);
    made.nameAr = QStringLiteral("صنف ") + made.lineId;
    made.quantity = quantity;
    made.sentQty = sent;
    made.unitPricePiastres = unit;
    made.kitchenPrinterIds = std::move(printers);
    return made;
}

// Leaves the table, the customer and the kitchen order id unset; a test that needs them sets them
// on the returned cart. VAT counts as included, as in the settings stored by SetUp, so the
// expected totals are plain quantity times unit price.
CartState cartOf(OrderType type, QList<CartLine> lines)
{
    CartState cart;
    cart.orderType = type;
    cart.lines = std::move(lines);
    cart.vatIncluded = true;
    cart.taxIsAr = false;
    return cart;
}

// The amount is what was handed over, with the change beside it: a 50.00 sale paid with 100.00 is
// paid("cash", 10'000, 5'000).
PaymentInput paid(const char* method, Piastres amount, Piastres change = 0)
{
    return PaymentInput{.method = QString::fromLatin1(method),
                        .amountPiastres = amount,
                        .changePiastres = change,
                        .providerRef = std::nullopt};
}

// The id doubles as the printer's name, and it is the id that a cart line lists in its
// kitchenPrinterIds.
PrinterDevice printer(const QString& id, PrinterRole role, int port)
{
    return test::loopbackPrinter(id, id, role, port);
}

// Every test starts signed in at br1 with an open shift, two payment methods, a receipt printer
// and a kitchen printer. The commits run through the helpers below, which wait for the outcome;
// what happens after the outcome, such as printing or crediting a customer, has to be waited for
// separately.
class PaymentCommitTest : public test::EmulatorTest {
protected:
    // The documents are put into the emulator before the sign-in, and the waits further down hold
    // each test back until the settings and the payment methods have been read. The shift is
    // opened after the sign-in, so it belongs to br1 and to no other branch.
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base class only leaves the base SetUp, so without this check the code
        // below would go on without an emulator.
        if (IsSkipped()) {
            return;
        }
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/visa"),
                     {{QStringLiteral("name"), Value("Visa")}, {QStringLiteral("cashLike"), Value(false)}});
        // The cashLike flag is what sets the two methods apart here: the receipt tests expect the
        // drawer to open for cash and to stay shut for visa.
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/cash"),
                     {{QStringLiteral("name"), Value("Cash")}, {QStringLiteral("cashLike"), Value(true)}});
        // Prices with VAT in them, so that a cart's total is what its lines add up to.
        m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                     {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))},
                      {QStringLiteral("pricesIncludeVat"), Value(true)}});
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        test::useLocalActiveShift(container());
        signIn(QStringLiteral("br1"));
        auto& config = container().read(tenantConfigProvider);
        // All three conditions are needed: the language and the VAT flag show that the receipt
        // document has arrived, and branchSettingsRead that the branch's own settings have been
        // looked up as well.
        const auto english = [&config] {
            return config.value().defaultLanguage == QLatin1String("en") && config.value().pricesIncludeVat &&
                   config.value().branchSettingsRead;
        };
        // The settings arrive by polling, so the wait is given the test clock and the very
        // interval at which config documents are polled.
        ASSERT_TRUE(test::pollUntil(
            m_cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), english));
        auto& methods = container().read(paymentMethodsProvider);
        ASSERT_TRUE(test::waitUntil([&methods] { return methods.value().isReady(); }));
        ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));
        usePrinters({printer(QStringLiteral("front"), PrinterRole::Receipt, m_receipt.port()),
                     printer(QStringLiteral("grill"), PrinterRole::Kitchen, m_grill.port())});
    }

    // Lets work that is still pending after a sale run out while the fake printers and
    // m_screenTold, which the messenger writes to, still exist.
    void TearDown() override { test::settle(); }

    // Grants every kind of payment through the wildcard. Tests also call it again to move the same
    // cashier to another branch.
    void signIn(const QString& branchId)
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), branchId, {QStringLiteral("pos.payment.*")});
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    PaymentCommitService& commits() { return container().read(paymentCommitServiceProvider); }
    OrdersRepository& orders() { return container().read(ordersRepositoryProvider); }

    void usePrinters(QList<PrinterDevice> devices) { test::usePrinters(container(), std::move(devices)); }
    void load(const CartState& state) { test::loadCart(container(), state); }

    // The selling screen's messenger: records what it is told after the sheet.
    PaymentMessenger afterwards()
    {
        // Captures the fixture itself, so a notice that comes in after the commit has returned
        // still lands in m_screenTold; tests that expect a late one wait for the list to fill.
        return [this](const AfterSaleNotice& notice) { m_screenTold.append(notice); };
    }

    // Without an override the cart's own total is charged; with one, only that amount, as for the
    // rest after a partial payment. The kind is what the permission check goes by, so a card
    // payment has to pass PaymentKind::other and a mixed one PaymentKind::split.
    CommitOutcome payFor(const CartState& state, QList<PaymentInput> tenders,
                         std::optional<Piastres> overrideTotal = std::nullopt, PaymentKind kind = PaymentKind::cash)
    {
        return test::await(commits().commitOrder(state, afterwards(), overrideTotal, std::move(tenders), kind));
    }
    // For tests that only ask whether the sale went through: an empty result means it was refused.
    // The reason is lost here, so a test of refusals uses payFor and looks at the kind.
    std::optional<QString> pay(const CartState& state, QList<PaymentInput> tenders,
                               std::optional<Piastres> overrideTotal = std::nullopt,
                               PaymentKind kind = PaymentKind::cash)
    {
        return payFor(state, std::move(tenders), overrideTotal, kind).orderId;
    }
    CommitOutcome chargeOnAccount(const CartState& state, std::optional<Piastres> overrideTotal = std::nullopt)
    {
        return test::await(commits().commitOnAccount(state, afterwards(), overrideTotal));
    }
    // Takes no messenger, unlike the other two commits. A stored part payment carries no order id,
    // since the order stays open, so its success has to be read from the kind.
    CommitOutcome payPart(const CartState& state, Piastres amount, Piastres due, const char* method)
    {
        return test::await(commits().commitPartial(state, amount, due, QString::fromLatin1(method)));
    }

    // Ordered by rowid, so that back() is the entry queued last.
    std::vector<SyncQueueRow> queued(const QString& operation)
    {
        return test::await(db().run([operation](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        }));
    }
    // A table name cannot be bound as a parameter, so it is joined into the statement; pass only
    // literal names.
    std::int64_t count(const char* table)
    {
        const std::string statement = std::string("SELECT count(*) FROM \"") + table + "\"";
        return test::await(db().run([statement](Sql& sql) { return sql.scalar<std::int64_t>(statement, 0); }));
    }
    std::optional<OrderRow> order(const QString& id) { return test::await(db().run(&OrdersDao::findById, id)); }
    // An upsert, so storing the same id again resets the table's status, which the test that pays
    // a table twice relies on.
    void storeTable(const QString& id, const QString& status)
    {
        TableRow table;
        table.id = id;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = QStringLiteral("T4");
        table.status = status;
        test::await(db().run(&TablesDao::upsert, table));
    }
    CustomerRow storeCustomer()
    {
        return test::await(container()
                               .read(customersRepositoryProvider)
                               .upsert(QStringLiteral("Huda"), QStringLiteral("0100"), QStringLiteral("t1")));
    }
    // The order of a cart sent to the kitchen here, as the kitchen send stores it.
    CartState fired(CartState state, const QString& orderId)
    {
        // The cart came in by value, so only the returned copy carries the order id and the sent
        // quantities. Going on with the cart that was passed in would pay for an order the kitchen
        // never got.
        state.fireOrderId = orderId;
        for (CartLine& l : state.lines) {
            // Every piece counts as sent: line("Soup", 2, 0) comes back with a sentQty of 2.
            // Otherwise a dine-in cart would be refused for unsent lines when it is paid.
            l.sentQty = l.quantity;
        }
        test::await(orders().createKitchenOrder(state, false, orderId, {}, container().read(posSessionProvider).value(),
                                                QStringLiteral("s1"), std::nullopt));
        return state;
    }
    // The count is of all receipts since the test began, not of new ones, so successive calls pass
    // 1, 2, 3; the commands are those of the latest job. The wait is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value, hence also the guard against an
    // empty list.
    QStringList receiptCommands(int jobs)
    {
        EXPECT_TRUE(m_receipt.waitForJobs(jobs));
        return m_receipt.jobs().isEmpty() ? QStringList()
                                          : testprinter::decodeEscPos(m_receipt.jobs().back()).commandNames();
    }

    test::FakePrinter m_receipt;
    test::FakePrinter m_grill;
    QList<AfterSaleNotice> m_screenTold;
};

TEST_F(PaymentCommitTest, NothingIsStoredWithoutAnOpenShift)
{
    signIn(QStringLiteral("br2"));  // the cashier has no shift at this branch
    auto& active = container().read(activeShiftProvider);
    // There are two levels here: the outer value says that the lookup has finished, the empty
    // inner one that it found no shift. Waiting only for "no shift" could already succeed while
    // the lookup is still running.
    ASSERT_TRUE(test::waitUntil([&active] { return active.value().data && !active.value().data->has_value(); }));
    container().read(localeProvider).setLocale(QStringLiteral("ar"));  // an outcome has no language
    auto& config = container().read(tenantConfigProvider);
    // The branch has changed, so its settings are awaited again before the commits are tried.
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(),
                                container().read(cloudSettingsProvider).pollIntervals.configDocument.count(),
                                [&config] { return config.value().branchSettingsRead; }));

    CartState takeaway = cartOf(OrderType::takeaway, {line("Tea", 1, 0)});
    // With a customer set, the charge on account cannot be turned down for want of one, which
    // leaves the missing shift as the reason.
    takeaway.customerId = QStringLiteral("cu1");
    // A part payment needs an order that is already stored, here 2 x 50.00 = 10'000 due, of which
    // the case below offers 1'000.
    CartState sent = fired(cartOf(OrderType::dineIn, {line("Soup", 2, 0)}), QStringLiteral("fired"));
    // Taken after the kitchen order is stored, so that whatever this order queued itself is not
    // blamed on the refused commits.
    const std::int64_t queuedBefore = count("sync_queue");
    // The commits are wrapped in functions so that each one runs inside the loop, with its label
    // at hand for the failure message.
    const struct {
        const char* what;
        std::function<CommitOutcome()> commit;
    } cases[] = {
        {"pay", [&] { return payFor(takeaway, {paid("cash", 5'000)}); }},
        {"on account", [&] { return chargeOnAccount(takeaway); }},
        {"partial", [&] { return payPart(sent, 1'000, 10'000, "cash"); }},
    };
    for (const auto& c : cases) {
        const CommitOutcome outcome = c.commit();
        EXPECT_EQ(outcome.kind, CommitOutcome::Kind::noOpenShift) << c.what;
        EXPECT_EQ(outcome.orderId, std::nullopt) << c.what;
    }
    EXPECT_EQ(count("orders"), 1) << "only the kitchen order made for the partial case";
    EXPECT_EQ(count("sync_queue"), queuedBefore);
    EXPECT_TRUE(m_receipt.jobs().isEmpty());
}

TEST_F(PaymentCommitTest, UnsentLinesKeepATableOrDeliveryOpenButNotATakeaway)
{
    const struct {
        const char* what;
        OrderType type;
        // Expected for both ways of ending the sale, paying and charging on account.
        bool paid;
    } cases[] = {
        {"dine-in with an unsent line", OrderType::dineIn, false},
        {"delivery with an unsent line", OrderType::delivery, false},
        {"takeaway with an unsent line", OrderType::takeaway, true},
    };
    for (const auto& c : cases) {
        // Each cart names its lines apart: a line's id becomes its stored item's id.
        const QString tag = QString::number(static_cast<int>(c.type));
        // The Soup is fully sent, while one of the two Teas is not, so a single unsent piece is
        // enough to keep a table open. The total is 5'000 + 10'000 = 15'000, the amount tendered
        // below.
        CartState state = cartOf(c.type, {line("Soup", 1, 1), line("Tea", 2, 1)});
        state.customerId = QStringLiteral("cu1");
        // A second copy of the cart for the charge on account, since the takeaway is stored twice,
        // once by each commit.
        CartState charged = state;
        for (CartLine& l : state.lines) {
            l.lineId += QStringLiteral("-paid-") + tag;
        }
        for (CartLine& l : charged.lines) {
            l.lineId += QStringLiteral("-charged-") + tag;
        }
        // Only the cart to be paid is loaded; the commits work on the state they are handed, so
        // the charged copy needs no loading. After a refusal the loaded cart must still be there
        // for the cashier to send the missing lines.
        load(state);
        const CommitOutcome payOutcome = payFor(state, {paid("cash", 15'000)});
        const CommitOutcome chargeOutcome = chargeOnAccount(charged);
        EXPECT_EQ(payOutcome.orderId.has_value(), c.paid) << c.what;
        EXPECT_EQ(chargeOutcome.orderId.has_value(), c.paid) << c.what;
        if (!c.paid) {
            EXPECT_EQ(payOutcome.kind, CommitOutcome::Kind::unsentLines) << c.what;
            EXPECT_EQ(chargeOutcome.kind, CommitOutcome::Kind::unsentLines) << c.what;
            EXPECT_FALSE(cart().value().isEmpty()) << c.what << ": the cart stays";
        } else {
            EXPECT_TRUE(cart().value().isEmpty()) << c.what;
        }
    }
    // Three order types with two commits each make six tries, and the four for dine-in and
    // delivery leave no order behind.
    EXPECT_EQ(count("orders"), 2) << "the takeaway paid and charged";
}

TEST_F(PaymentCommitTest, PayingATableFreesItAndClosesItsTab)
{
    // The second round pays at a table that is already marked free, so freeing it changes nothing
    // and must not be reported as a failed step.
    for (const QString& status : {QStringLiteral("occupied"), QStringLiteral("free")}) {
        storeTable(QStringLiteral("tb1"), status);
        CartState state = cartOf(OrderType::dineIn, {line("Soup", 1, 1)});
        // Both rounds store an order in the same database, so their line ids have to differ:
        // Soupoccupied and Soupfree.
        state.lines[0].lineId += status;
        state.tableId = QStringLiteral("tb1");
        load(state);
        // Saves the loaded cart as the table's tab, a held cart whose id is tbl_ followed by the
        // table's id. The next check makes sure that it exists, or its absence after the payment
        // would prove nothing.
        test::await(cart().saveTableTab());
        ASSERT_TRUE(test::await(db().run(&HeldCartsDao::findById, QStringLiteral("tbl_tb1"))).has_value());

        const std::optional<QString> id = pay(state, {paid("cash", 5'000)});
        ASSERT_TRUE(id) << status.toStdString();
        EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("tb1")))->status, QStringLiteral("free"));
        EXPECT_FALSE(test::await(db().run(&HeldCartsDao::findById, QStringLiteral("tbl_tb1"))).has_value());
        EXPECT_TRUE(cart().value().isEmpty());
    }
    EXPECT_TRUE(m_screenTold.isEmpty()) << "a table already free is no failure";
}

TEST_F(PaymentCommitTest, AFailureAfterTheWriteStillEndsTheSale)
{
    storeTable(QStringLiteral("tb1"), QStringLiteral("occupied"));
    // A takeaway may be paid with unsent lines, so the sale gets past that check without a kitchen
    // order, while its table id still gives it a tab to close.
    CartState state = cartOf(OrderType::takeaway, {line("Tea", 1, 0)});
    state.tableId = QStringLiteral("tb1");
    load(state);
    test::await(cart().saveTableTab());
    // The trigger aborts every delete from held_carts, so closing the tab fails after the order
    // has been written. This is the step whose error text the selling screen should be told.
    test::await(db().run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER tabs_stuck BEFORE DELETE ON held_carts BEGIN SELECT RAISE(ABORT, 'tabs stuck'); END");
    }));

    const std::optional<QString> id = pay(state, {paid("cash", 5'000)});
    ASSERT_TRUE(id) << "the order was written: the sale is done";
    EXPECT_EQ(count("orders"), 1);
    EXPECT_EQ(queued(QStringLiteral("order.commit")).size(), 1U);
    EXPECT_TRUE(cart().value().isEmpty());
    // One notice for the one step that failed; the order, its queue entry, the emptied cart and
    // the receipt are not affected by it.
    ASSERT_EQ(m_screenTold.size(), 1);
    EXPECT_EQ(m_screenTold[0].kind, AfterSaleNotice::Kind::stepFailed);
    EXPECT_TRUE(m_screenTold[0].detail.contains(QStringLiteral("tabs stuck"))) << m_screenTold[0].detail.toStdString();
    EXPECT_TRUE(m_receipt.waitForJobs(1)) << "the receipt is printed all the same";
}

TEST_F(PaymentCommitTest, PartialPaymentsAndWhatIsLeftDue)
{
    const CustomerRow customer = storeCustomer();
    // Two at 50.00, already in the kitchen: an open order of 100.00 from which the part payments
    // are taken.
    CartState state = fired(cartOf(OrderType::dineIn, {line("Soup", 2, 0)}), QStringLiteral("fired"));
    state.customerId = customer.id;
    state.tableId = QStringLiteral("tb1");
    storeTable(QStringLiteral("tb1"), QStringLiteral("occupied"));
    load(state);
    auto& prepaid = container().read(prepaidPiastresProvider, QStringLiteral("fired"));
    // The provider is keyed by the order's id. Waiting until it is ready makes the 0 below a
    // figure that was read, not a default from before the read.
    ASSERT_TRUE(test::waitUntil([&prepaid] { return prepaid.value().isReady(); }));
    EXPECT_EQ(prepaid.value().data, 0);

    // The whole amount due is refused; nothing else is stored.
    EXPECT_EQ(payPart(state, 10'000, 10'000, "cash").kind, CommitOutcome::Kind::partialIsFull);
    // An amount of zero is no payment at all and is told apart from the full amount, which belongs
    // to the ordinary payment that closes the order.
    EXPECT_EQ(payPart(state, 0, 10'000, "cash").kind, CommitOutcome::Kind::ignored);

    // 30.00 now: the cart, the table and the order stay open.
    const CommitOutcome part = payPart(state, 3'000, 10'000, "cash");
    ASSERT_EQ(part.kind, CommitOutcome::Kind::stored);
    EXPECT_EQ(part.orderId, std::nullopt) << "the order stays open";
    EXPECT_EQ(cart().value().lines, state.lines);
    EXPECT_EQ(cart().value().tableId, state.tableId);
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("tb1")))->status, QStringLiteral("occupied"));
    EXPECT_EQ(order(QStringLiteral("fired"))->status, QStringLiteral("sent_to_kitchen"));
    // The same provider instance follows the stored payment without being asked again.
    ASSERT_TRUE(test::waitUntil([&prepaid] { return prepaid.value().data == 3'000; }));
    // The two refused tries printed nothing, so the first job is the receipt of the 30.00, with
    // 100.00 - 30.00 = 70.00 still due.
    ASSERT_TRUE(m_receipt.waitForJobs(1));
    const auto partialReceipt = testprinter::decodeEscPos(m_receipt.jobs().back());
    EXPECT_TRUE(partialReceipt.plainText().contains(QStringLiteral("Balance still due on this table: 70.00 EGP")));
    EXPECT_TRUE(partialReceipt.commandNames().contains(QStringLiteral("ESC p"))) << "cash opens the drawer";

    // The rest closes the order at 70.00; the customer is credited the whole 100.00.
    const Piastres due = amountDue(state.totalPiastres(), 3'000);
    ASSERT_EQ(due, 7'000);
    // The rest is passed both as the tender and as the override; without the override the cart's
    // full 100.00 would be charged again. It also becomes the stored order's total, so from here
    // on that total alone no longer says what the whole order cost.
    ASSERT_TRUE(pay(state, {paid("visa", due)}, due, PaymentKind::other));
    EXPECT_EQ(order(QStringLiteral("fired"))->totalPiastres, 7'000);
    // Its receipt shows the whole order once, the 30.00 paid earlier and the 70.00 paid now.
    const ReceiptContent receipt = test::await(
        container().read(afterPaymentReceiptsProvider).receiptOf(QStringLiteral("fired"), {paid("visa", due)}, {}));
    // Only the 70.00 was handed to receiptOf; the 30.00 comes from the stored payments and is
    // listed first, and the total is the sum of both.
    EXPECT_EQ(receipt.totals.totalPiastres, 10'000);
    ASSERT_EQ(receipt.payments.size(), 2);
    EXPECT_EQ(receipt.payments[0].amountPiastres, 3'000);
    EXPECT_EQ(receipt.payments[1].amountPiastres, 7'000);
    // The credit may land after the commit has returned, so it is polled for. Two payments still
    // count as one order.
    const auto credited = [this, &customer] {
        const auto row = test::await(db().run(&CustomersDao::findById, customer.id));
        return row && row->orderCount == 1;
    };
    ASSERT_TRUE(test::waitUntil(credited));
    EXPECT_EQ(test::await(db().run(&CustomersDao::findById, customer.id))->totalSpentPiastres, 10'000);
}

TEST_F(PaymentCommitTest, OnAccountAfterPartialPaymentsChargesOnlyTheRest)
{
    const CustomerRow customer = storeCustomer();
    CartState state = fired(cartOf(OrderType::dineIn, {line("Soup", 2, 0)}), QStringLiteral("fired"));
    load(state);
    // Refused because the cart names no customer to owe the money. The refusal leaves the order
    // open, and the same state is used for the part payment that follows.
    EXPECT_EQ(chargeOnAccount(state).kind, CommitOutcome::Kind::needsCustomer);

    ASSERT_TRUE(payPart(state, 3'000, 10'000, "visa").isStored());
    state.customerId = customer.id;
    // The override charges 10'000 - 3'000 = 7'000 to the account, and the returned id is the
    // kitchen order's own: the open order is closed rather than a second one made.
    const std::optional<QString> id = chargeOnAccount(state, 7'000).orderId;
    ASSERT_EQ(id, QStringLiteral("fired"));
    const OrderRow charged = *order(QStringLiteral("fired"));
    EXPECT_EQ(charged.status, QStringLiteral("on_account"));
    EXPECT_EQ(charged.totalPiastres, 7'000);
    // The queued copy has to carry the reduced total too, or the cloud would be sent a larger debt
    // than the one stored here.
    const auto doc = nlohmann::json::parse(queued(QStringLiteral("order.commit")).back().payload.toStdString());
    EXPECT_EQ(doc["order"]["total_piastres"], 7'000);
    // A credit that must not happen cannot be waited for, so an empty database job and a settled
    // event loop give it the chance to show before the count is read.
    test::await(db().run([](Sql&) {}));
    test::settle();
    EXPECT_EQ(test::await(db().run(&CustomersDao::findById, customer.id))->orderCount, 0) << "no loyalty on account";
    EXPECT_TRUE(cart().value().isEmpty());
}

TEST_F(PaymentCommitTest, TakeawayKitchenTicketsOnlyWhenNeverSent)
{
    // Nothing has been sent yet and the line names the grill, so it is the payment itself that has
    // to print the kitchen ticket.
    load(cartOf(OrderType::takeaway, {line("Burger", 2, 0, 5'000, {QStringLiteral("grill")})}));
    const std::optional<QString> id = pay(cart().value(), {paid("cash", 10'000)});
    ASSERT_TRUE(id);
    ASSERT_TRUE(m_grill.waitForJobs(1));
    const QString ticket = testprinter::decodeEscPos(m_grill.jobs().back()).plainText();
    EXPECT_TRUE(ticket.contains(QStringLiteral("#1"))) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QStringLiteral("Burger")));
    const QString clock = QDateTime::fromMSecsSinceEpoch(m_cloud->clock().nowMs()).toString(QStringLiteral("HH:mm"));
    // In the pattern the plus repeats the blank before it: #1, one or more spaces, the time, then
    // the end of the line. The time is taken from the test clock, so the check does not depend on
    // when the test runs.
    EXPECT_TRUE(ticket.contains(QRegularExpression(QStringLiteral("#1 +") + clock + QStringLiteral("\n"))))
        << "the send's clock time, as on every kitchen ticket\n"
        << ticket.toStdString();

    // Sent to the kitchen before: the kitchen has its tickets already.
    CartState sent = fired(cartOf(OrderType::takeaway, {line("Fries", 1, 0, 5'000, {QStringLiteral("grill")})}),
                           QStringLiteral("fired"));
    load(sent);
    ASSERT_TRUE(pay(sent, {paid("cash", 5'000)}));
    // The second receipt shows that the second sale got as far as printing. Only then, with the
    // event loop settled, does a grill count of still 1 mean that no ticket was printed again.
    ASSERT_TRUE(m_receipt.waitForJobs(2));
    test::settle();
    EXPECT_EQ(m_grill.jobs().size(), 1);
}

TEST_F(PaymentCommitTest, ThePermissionIsCheckedAgainAtConfirm)
{
    PosSessionNotifier& session = container().read(posSessionProvider);
    PosSession cashOnly = session.value();
    cashOnly.permissions = {QStringLiteral("pos.payment.cash")};
    // Sets the same cashier again with the cash permission alone, then picks the branch once more,
    // so that only the permissions differ from the session SetUp made.
    session.setCashier({.branchIds = {},
                        .cashierId = cashOnly.cashierId,
                        .cashierName = cashOnly.cashierName,
                        .permissions = cashOnly.permissions,
                        .roleId = cashOnly.roleId,
                        .tenantId = cashOnly.tenantId});
    session.selectBranch(QStringLiteral("br1"), QStringLiteral("br1"));
    const CartState state = cartOf(OrderType::takeaway, {line("Tea", 1, 0)});
    load(state);
    EXPECT_EQ(payFor(state, {paid("visa", 5'000)}, std::nullopt, PaymentKind::other).kind,
              CommitOutcome::Kind::notAllowed);
    // The tenders add up to the 5'000 due and the cash part alone would be allowed, so the refusal
    // comes from the split as a whole.
    EXPECT_EQ(payFor(state, {paid("cash", 1'000), paid("visa", 4'000)}, std::nullopt, PaymentKind::split).kind,
              CommitOutcome::Kind::notAllowed);
    EXPECT_EQ(count("orders"), 0);
    // The same cart goes through in cash, which shows that the refusals depended on the kind of
    // payment and left nothing behind that blocks the sale.
    EXPECT_TRUE(pay(state, {paid("cash", 5'000)}));
}

TEST_F(PaymentCommitTest, ReceiptAfterTheSale)
{
    // Cash opens the drawer, a card does not.
    load(cartOf(OrderType::takeaway, {line("Tea", 1, 0)}));
    ASSERT_TRUE(pay(cart().value(), {paid("cash", 10'000, 5'000)}));
    EXPECT_TRUE(receiptCommands(1).contains(QStringLiteral("ESC p")));
    load(cartOf(OrderType::takeaway, {line("Cake", 1, 0)}));
    ASSERT_TRUE(pay(cart().value(), {paid("visa", 5'000)}, std::nullopt, PaymentKind::other));
    EXPECT_FALSE(receiptCommands(2).contains(QStringLiteral("ESC p")));
    EXPECT_TRUE(m_screenTold.isEmpty());

    // Paid after a kitchen send with a line voided since: the stored lines are the paid cart's, the voided
    // line only a label, although the cart was cleared before the receipt was made.
    const CustomerRow customer = storeCustomer();
    CartState state =
        fired(cartOf(OrderType::dineIn, {line("Soup", 2, 0), line("Steak", 2, 0, 20'000)}), QStringLiteral("fired"));
    // The Steak moves from the cart's lines to its voided ones after the kitchen order was stored
    // with both, so the stored order and the cart disagree when the charge is made.
    state.voidedLines = {state.lines.takeLast()};
    state.lines[0].quantity = 3;
    // Raised together with the quantity; with 2 sent out of 3, the dine-in cart would be refused
    // for an unsent line.
    state.lines[0].sentQty = 3;
    state.customerId = customer.id;
    load(state);
    const std::optional<QString> id = chargeOnAccount(state).orderId;
    ASSERT_TRUE(id);
    EXPECT_FALSE(receiptCommands(3).contains(QStringLiteral("ESC p"))) << "no drawer on account";
    EXPECT_TRUE(cart().value().isEmpty());
    AfterPaymentReceipts& receipts = container().read(afterPaymentReceiptsProvider);
    // Asked for again by order id, without payments. The voided lines are passed in from the
    // test's own copy, as the cart is already empty, and the stored lines must now be the 3 x
    // 50.00 that were charged.
    const ReceiptContent receipt = test::await(receipts.receiptOf(*id, {}, state.voidedLines));
    EXPECT_TRUE(receipt.payments.isEmpty());
    ASSERT_EQ(receipt.lines.size(), 1);
    EXPECT_EQ(receipt.lines[0].quantity, 3) << "the paid quantity, not the one sent";
    EXPECT_EQ(receipt.lines[0].lineTotalPiastres, 15'000);
    EXPECT_EQ(receipt.voidedItemLabels, QStringList{QStringLiteral("2 x Steak")});
    EXPECT_EQ(receipt.orderNumberLabel, QStringLiteral("Order# %1").arg(*order(*id)->localOrderNumber))
        << "no branch document: the number shows";
    EXPECT_EQ(receipt.cashierName, QStringLiteral("Cashier"));

    // A branch that hides order numbers.
    m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/br1"),
                 {{QStringLiteral("name"), Value("Downtown")},
                  {QStringLiteral("active"), Value(true)},
                  {QStringLiteral("receiptShowOrderNumber"), Value(false)}});
    signIn(QStringLiteral("br2"));  // the branch is looked up again when the session's branch changes
    signIn(QStringLiteral("br1"));
    auto& branch = container().read(activeBranchProvider);
    // As with the shift, the outer value means that the lookup is done and the inner one that a
    // branch document was found. Until this point br1 had none.
    ASSERT_TRUE(test::waitUntil([&branch] { return branch.value().data && branch.value().data->has_value(); }));
    EXPECT_EQ(test::await(receipts.receiptOf(*id, {}, {})).orderNumberLabel, QString());

    // No printer that can print a receipt: the selling screen hears why.
    usePrinters({});
    load(cartOf(OrderType::takeaway, {line("Juice", 1, 0)}));
    ASSERT_TRUE(pay(cart().value(), {paid("cash", 5'000)}));
    // The sale succeeds without a printer, and the notice may follow the commit's return, hence
    // the wait.
    ASSERT_TRUE(test::waitUntil([this] { return !m_screenTold.isEmpty(); }));
    EXPECT_EQ(m_screenTold[0], (AfterSaleNotice{.kind = AfterSaleNotice::Kind::receiptPrintFailed,
                                                .detail = QStringLiteral("no receipt printer configured")}));
}

}  // namespace
}  // namespace velbay
