// A day at the demo restaurant's Downtown branch through the till's own services (no window), against this
// run's emulator with the security rules and the local back end, the cashier signed in as the program signs
// her in: dine-in orders sent and paid, one paid in part first, one moved to another table, one with a sent
// line partly voided, a call-centre delivery, a sale charged to a house account and settled, a refund, a
// void, a sale made offline, and a restart of the program between a send and its payment. At the end the
// sync engine has delivered everything: every order the till holds reads the same in the cloud (status,
// total, payments) and no queued row was given up.
#include "app/startup.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/refunds_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/sync/audit_log_writer.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_providers.h"
#include "features/accounts/house_accounts.h"
#include "features/callcenter/incoming_order_acceptance.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/sent_line_void.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/orders/order_refund.h"
#include "features/orders/orders_history.h"
#include "features/orders/refund_sheet_model.h"
#include "features/payment/payment_commit.h"
#include "features/payment/payment_form.h"
#include "features/printer/printer_settings.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/tables/floor_table_service.h"
#include "shared/l10n/locale_notifier.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_connectivity.h"
#include "support/fake_printer.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/test_container.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;
using payment::PaymentForm;

// Several document paths below spell out tenants/demo and br_downtown as literals, so a change to
// either constant has to be made in those paths too.
const QString kTenant = QStringLiteral("demo");
const QString kBranch = QStringLiteral("br_downtown");

// Holds one till in m_till and drives it through short helpers. They go through the till's
// providers, while adminStore() reads and writes the cloud documents directly, so the final
// comparison does not depend on the till's own view of the cloud. The ASSERT_ checks inside the
// helpers return from the helper alone; the test body goes on after them with the failure
// recorded.
class WholeDayTest : public test::LocalBackendTest {
protected:
    // The printer and receipt documents are written before the till starts, because startTill()
    // waits for settings read from the cloud. A fatal failure in here keeps the test body from
    // running, though TearDown() still runs.
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        // A skip raised in the base class returns from the base SetUp() alone, so it has to be
        // checked again here. Returning now leaves m_till null, which TearDown() allows for.
        if (IsSkipped()) {
            return;
        }
        // The branch prints on this test's printers: the receipt printer and the bar and grill printers the
        // kitchen stations name. Tickets and receipts in English.
        QList<PrinterDevice> devices;
        // Host and port come from the running fake printer, so the cloud document points the till
        // at this run's listeners. The id serves as the name as well.
        const auto add = [&devices](const char* id, PrinterRole role, const test::FakePrinter& printer) {
            PrinterDevice device;
            device.id = device.name = QString::fromLatin1(id);
            device.role = role;
            device.host = printer.host();
            device.port = printer.port();
            device.paperWidthChars = 48;
            device.enabled = true;
            devices.append(device);
        };
        add("receipt", PrinterRole::Receipt, m_receipt);
        add("bar-1", PrinterRole::Kitchen, m_bar);
        add("kitchen-1", PrinterRole::Kitchen, m_grill);
        const PrinterSettings printers{PrinterSettings::kDefaultBridgeBaseUrl, devices};
        test::await(adminStore().set(
            cloud::DocumentPath::parse(QStringLiteral("tenants/demo/config/printers/branches/br_downtown")),
            cloud::mapFromJson(nlohmann::json(printers.toJson()))));
        // Merged, since just the one field is given here and the rest of the receipt document is
        // not this test's to supply.
        test::await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt")),
                                       Map{{QStringLiteral("receiptLanguage"), Value("en")}}));
        // Kept in a member because restart() signs in again with the same token. A reply without a
        // token would give an empty string here and show up later, as a till that fails to start.
        m_token = QString::fromStdString(pinSignIn(kTenant, QStringLiteral("222222")).value("token", ""));
        m_till = std::make_unique<test::TestContainer>();
        startTill(true);
    }

    void TearDown() override
    {
        // m_till is null when SetUp() returned early on a skip.
        if (m_till) {
            stopTill();
        }
    }

    // The program as it starts: the cashier signed in at Downtown, the program's own writer of queued rows
    // and its engine, the menu and the floor copied from the cloud, the cashier's shift open.
    void startTill(bool openShift)
    {
        Container& c = container();
        // setOnline() casts this provider's value to FakeConnectivity, so the override must be in
        // place on each start, including the one after a restart.
        c.overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
            return std::make_unique<test::FakeConnectivity>();
        });
        // The tenant is passed as a callback that reads the session when it is called, so the
        // writer follows the session's current value and not the one it had when the writer was
        // built.
        c.overrideProvider(syncOpWriterProvider, [](Container& c) -> std::unique_ptr<SyncOpWriter> {
            PosSessionNotifier& session = c.read(posSessionProvider);
            return std::make_unique<FirestoreOpWriter>(
                c.read(firestoreProvider), ShiftRemote(c.read(authClientProvider), c.read(functionsClientProvider)),
                [&session] { return session.value().tenantId; });
        });
        // The overrides above and this local shift source come before the sign-in, and the sync
        // engine starts after it, once there is a session for the writer to take its tenant from.
        test::useLocalActiveShift(c);
        test::startDemoCashierTill(c, settings(), network(), m_token, {QStringLiteral("*")}, false);
        startSyncEngine(c);
        // Done on the first start only. After a restart the shift has to come back from the till's
        // own files, and the wait below fails if it does not.
        if (openShift) {
            ASSERT_TRUE(test::openLocalShift(c, clock().nowMs()));
        }
        auto& active = c.read(activeShiftProvider);
        // Two levels are checked: the outer value says the provider has loaded, the inner one that
        // a shift is actually open. Loaded with no shift does not end the wait.
        ASSERT_TRUE(test::waitUntil([&active] { return active.value().data && active.value().data->has_value(); }));
        auto& printers = c.read(printerSettingsProvider);
        ASSERT_TRUE(test::waitUntil([&printers] { return printers.current().has_value(); }));
        auto& config = c.read(tenantConfigProvider);
        // The language alone would not show that the branch's own settings have been read, so both
        // conditions must hold before a sale starts.
        ASSERT_TRUE(test::waitUntil([&config] {
            return config.value().defaultLanguage == QLatin1String("en") && config.value().branchSettingsRead;
        }));
        auto& methods = c.read(paymentMethodsProvider);
        // paymentForm() takes the payment methods as they stand, without waiting, so they have to
        // be ready before the first sale.
        ASSERT_TRUE(test::waitUntil([&methods] { return methods.value().isReady(); }));
        // product() and the table lookups read through these repositories, so both copies must be
        // complete first. Mind the argument order: products take tenant then branch, tables take
        // branch then tenant, and as both are strings the compiler would not notice a swap.
        test::await(c.read(productsRepositoryProvider).syncFromFirestore(kTenant, kBranch));
        test::await(c.read(tablesRepositoryProvider).syncFromFirestore(kBranch, kTenant));
    }

    void stopTill()
    {
        // The engine is disposed of first so that it starts no further deliveries. Then the
        // requests still in flight are aborted, and the second settle lets the code waiting on
        // them finish while the container still exists.
        auto& engine = container().read(syncEngineProvider);
        test::await(engine.dispose());
        test::settle();
        test::abortInFlight(network());
        test::settle();
    }

    // The program is stopped and started again on the same files.
    void restart()
    {
        // The old engine must be down before the files are opened again, or two tills would work
        // on one queue. The shift is not opened again, as the first start already stored it.
        stopTill();
        m_till->restart();
        startTill(false);
    }

    // These accessors go through m_till on each call, so code after restart() does not depend on
    // references taken before it.
    Container& container() { return m_till->container(); }
    test::FakeClock& clock() { return m_till->clock(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    void setOnline(bool online)
    {
        // The cast is unchecked and holds because startTill() installs FakeConnectivity. An empty
        // list of links means offline; settling lets the listeners react before the caller goes
        // on.
        auto& link = static_cast<test::FakeConnectivity&>(container().read(connectivityProvider));
        link.set(online ? QStringList{QStringLiteral("ethernet")} : QStringList{});
        test::settle();
    }

    ProductRow product(const char* id)
    {
        const std::vector<ProductRow> products =
            test::await(container().read(productsRepositoryProvider).getAll(kTenant, kBranch));
        for (const ProductRow& row : products) {
            if (row.id == QLatin1String(id)) {
                return row;
            }
        }
        // A missing product is recorded as a failure, but an empty row is still returned, so later
        // failures in the same run may just follow from this one.
        ADD_FAILURE() << "no product " << id;
        return {};
    }

    void add(const char* productId, int times = 1)
    {
        // The row is looked up once and then added as many times as asked, as repeated taps on the
        // same product would do.
        const ProductRow row = product(productId);
        for (int i = 0; i < times; ++i) {
            cart().addProduct(row);
        }
    }

    void openTable(const char* tableId)
    {
        test::await(cart().openTable(QString::fromLatin1(tableId)));
        // Checks that the cart really switched tables, because everything added next goes to
        // whatever table the cart holds.
        ASSERT_EQ(cart().value().tableId, QString::fromLatin1(tableId));
    }

    // The selling screen closed for the floor: the table's cart is kept as its tab.
    void backToTheFloor() { test::await(cart().saveTableTab()); }

    void sendToKitchen()
    {
        // Firing gives the cart its fireOrderId. paymentForm() uses that id to find part payments,
        // and the void and restart steps use it to find the order again.
        const KitchenFireResult result = test::await(container().read(kitchenFireServiceProvider).fire(cart(), false));
        ASSERT_TRUE(result.ok()) << "kind " << static_cast<int>(result.kind);
    }

    PaymentForm paymentForm()
    {
        const CartState& state = cart().value();
        Piastres prepaid = 0;
        // Part payments are stored against the sent order, so a cart that was never sent has no
        // order id and nothing prepaid. On T2, after 2,000 piastres are paid in part, prepaid is
        // 2,000 and the form's due drops by that much.
        if (state.fireOrderId) {
            prepaid = test::await(container().read(ordersRepositoryProvider).sumPartialPaymentsFor(*state.fireOrderId));
        }
        return PaymentForm(state, container().read(currentActorProvider).value(),
                           container().read(paymentMethodsProvider).value(), prepaid);
    }

    PaymentMessenger afterwards()
    {
        // The callback holds a pointer to this fixture, so it must not be called after the fixture
        // is gone.
        return [this](const AfterSaleNotice& notice) { m_told.append(notice); };
    }

    // What is due, in cash, as the cash tab confirms it; answers the order's id.
    QString payInCash()
    {
        const PaymentForm form = paymentForm();
        // The tender is exactly what is due, with no change, so the amounts compared at the end
        // need no correction for change handed back.
        const PaymentInput tender{.method = QStringLiteral("cash"),
                                  .amountPiastres = form.due(),
                                  .changePiastres = 0,
                                  .providerRef = std::nullopt};
        const CommitOutcome outcome = test::await(
            container()
                .read(paymentCommitServiceProvider)
                .commitOrder(form.cart(), afterwards(), form.overrideTotal(), {tender}, payment::PaymentKind::cash));
        // EXPECT_ is used because ASSERT_ cannot be used in a function that returns a value. The
        // table and the order are printed since this helper serves most of the sales and the line
        // number alone would not tell which one failed.
        EXPECT_TRUE(outcome.isStored()) << static_cast<int>(outcome.kind) << " " << outcome.error.toStdString()
                                        << " (table " << form.cart().tableId.value_or(QString()).toStdString()
                                        << ", order " << form.cart().fireOrderId.value_or(QString()).toStdString()
                                        << ")";
        test::settle();
        // An outcome without an order id comes back as an empty string.
        return outcome.orderId.value_or(QString());
    }

    void payPartInCash(Piastres amount)
    {
        // The amount is in piastres and may be less than what is due; the due figure goes along
        // with it. The cart stays on the table, so a later payInCash() builds a new form and pays
        // the remainder.
        const PaymentForm form = paymentForm();
        const CommitOutcome outcome =
            test::await(container()
                            .read(paymentCommitServiceProvider)
                            .commitPartial(form.cart(), amount, form.due(), QStringLiteral("cash")));
        ASSERT_TRUE(outcome.isStored()) << static_cast<int>(outcome.kind) << " " << outcome.error.toStdString();
        test::settle();
    }

    ManagerOverrideResult managerApproved()
    {
        // Handed straight to the void and refund services in place of an approval given on screen.
        // The pin is left empty; the approval is carried by the user id.
        return ManagerOverrideResult{
            .approval = {.userId = QStringLiteral("u_manager")}, .reason = QStringLiteral("customer asked"), .pin = {}};
    }

    std::vector<OrderRow> localOrders()
    {
        // Read straight from the till's database, in rowid order, so the first match in a search
        // is the earliest row.
        return test::await(db().run([](Sql& sql) { return sql.select<OrderRow>("ORDER BY rowid"); }));
    }

    std::vector<SyncQueueRow> queue()
    {
        // Finished rows are included, which lets the final check look at the status of each one.
        return test::await(db().run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); }));
    }

    // Flushes until nothing is left to deliver. The clock moves only between flushes, to the next row's
    // retry: moved during one, it would run out the writes' own deadlines.
    void deliverEverything()
    {
        // Also ends an offline spell: the offline sale relies on this call to bring the link back.
        setOnline(true);
        auto& engine = container().read(syncEngineProvider);
        // The cap turns a row that keeps failing into a test failure instead of an endless loop.
        for (int round = 0; round < 40; ++round) {
            // A flush may already be running, for instance one set off by the link coming back,
            // and the clock must not move under it.
            ASSERT_TRUE(test::waitUntil([&engine] { return !engine.isFlushing(); }));
            std::optional<std::int64_t> nextDue;
            for (const SyncQueueRow& row : queue()) {
                if (row.status == QLatin1String("pending") || row.status == QLatin1String("in_flight")) {
                    // Finds the earliest retry among the undelivered rows; value_or makes the
                    // first row compare with itself. With rows due at 5,000 and 3,000 and the
                    // clock at 2,000, nextDue is 3,000 and the clock moves by 1,000. Rows in other
                    // states do not hold the loop up; the final check reports those that are not
                    // done.
                    nextDue = std::min(nextDue.value_or(row.nextAttemptUtcMs), row.nextAttemptUtcMs);
                }
            }
            if (!nextDue) {
                return;
            }
            // A row already due needs no move of the clock. Moving it can set off a flush of the
            // engine's own, so that one is waited for before the explicit flush below.
            if (*nextDue > clock().nowMs()) {
                clock().advance(*nextDue - clock().nowMs());
                ASSERT_TRUE(test::waitUntil([&engine] { return !engine.isFlushing(); }));
            }
            test::await(engine.flush());
            test::settle();
        }
        ADD_FAILURE() << "the queue was not delivered";
    }

    // Every order the till holds against its cloud copy, and every queued row delivered.
    void expectTheCloudHoldsWhatTheTillHolds()
    {
        for (const SyncQueueRow& row : queue()) {
            // EXPECT_ lets the loop go on, so one run lists every undelivered row with its
            // operation and last error.
            EXPECT_EQ(row.status, QStringLiteral("done"))
                << row.operation.toStdString() << " " << row.lastError.value_or(QString()).toStdString();
        }
        // The whole collection is read and added up per order, so an order paid in several parts
        // is compared by its sum. Payments of orders the till does not hold land in the map but
        // are not looked up.
        const QList<cloud::DocumentSnapshot> payments = test::await(adminStore().query(
            cloud::Query{.collection = cloud::CollectionPath::parse(QStringLiteral("tenants/demo/payments")),
                         .equals = {},
                         .limit = std::nullopt}));
        std::map<QString, Piastres> paidInCloud;
        for (const cloud::DocumentSnapshot& payment : payments) {
            const auto orderId = payment.data.find(QStringLiteral("orderId"));
            const auto amount = payment.data.find(QStringLiteral("amount_piastres"));
            if (orderId != payment.data.end() && amount != payment.data.end()) {
                paidInCloud[orderId->second.stringValue().value_or(QString())] += amount->second.intValue().value_or(0);
            }
        }
        for (const OrderRow& order : localOrders()) {
            // The till's order id is also the name of the cloud document, so no mapping between
            // the two is needed.
            const cloud::DocumentSnapshot stored = test::await(
                adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + order.id)));
            ASSERT_TRUE(stored.exists) << order.id.toStdString();
            const Map& data = stored.data;
            const auto text = [&data](const char* key) {
                const auto found = data.find(QString::fromLatin1(key));
                return found == data.end() ? QString() : found->second.stringValue().value_or(QString());
            };
            // A missing number reads as no value, not as zero, so an order without a total in the
            // cloud fails even if the till's total is zero.
            const auto number = [&data](const char* key) {
                const auto found = data.find(QString::fromLatin1(key));
                return found == data.end() ? std::nullopt : found->second.intValue();
            };
            EXPECT_EQ(text("status"), order.status) << order.id.toStdString();
            EXPECT_EQ(number("total_piastres"), order.totalPiastres) << order.id.toStdString();
            Piastres tendered = 0;
            for (const auto& tender : nlohmann::json::parse(order.paymentsJson.toStdString())) {
                // A tender without an amount counts as zero.
                tendered += tender.value("amount_piastres", Piastres{0});
            }
            // Looking up an order with no payments yields zero, so an order that was sent but
            // never paid compares zero with zero.
            EXPECT_EQ(paidInCloud[order.id], tendered) << order.id.toStdString() << " " << order.status.toStdString();
        }
    }

    // Members are destroyed in reverse order, so the printers, declared before m_till, outlive the
    // till that prints to them.
    test::FakePrinter m_receipt;
    test::FakePrinter m_bar;
    test::FakePrinter m_grill;
    QString m_token;
    std::unique_ptr<test::TestContainer> m_till;
    QList<AfterSaleNotice> m_told;
};

// One continuous day: each step starts from the cart and the tables the step before left behind,
// and T1 and T2 are used twice, which works because their first orders are paid by then. Moving or
// removing a step can break a later one.
TEST_F(WholeDayTest, EveryOrderOfTheDayReadsTheSameInTheCloud)
{
    // T1: sent and paid, online.
    openTable("t_dt_1");
    add("p_tea", 2);
    add("p_burger");
    sendToKitchen();
    // Delivering between the send and the payment makes the two reach the cloud as separate
    // changes to the same order. The payment itself goes out with a later delivery.
    deliverEverything();
    payInCash();

    // T2: sent, 20.00 paid in part, then the rest.
    openTable("t_dt_2");
    add("p_latte");
    add("p_cake");
    sendToKitchen();
    deliverEverything();
    payPartInCash(2'000);
    // Checks that the part payment is taken off: a total of 9,500 would leave 7,500 due. The form
    // is built anew, so the prepaid sum is read back from the stored payments.
    EXPECT_EQ(paymentForm().due(), cart().value().totalPiastres() - 2'000);
    payInCash();

    // T3: sent, moved to T5, paid there once; the order cannot be paid a second time.
    openTable("t_dt_3");
    add("p_cola");
    sendToKitchen();
    deliverEverything();
    // The cart is put away as T3's tab before the move, so that the transfer works on the stored
    // table and not beside a cart still open on it.
    backToTheFloor();
    {
        TablesRepository& tables = container().read(tablesRepositoryProvider);
        FloorTableService floor = floorTableServiceOf(container());
        const TableRow from = *test::await(tables.findById(QStringLiteral("t_dt_3")));
        const TableRow to = *test::await(tables.findById(QStringLiteral("t_dt_5")));
        EXPECT_EQ(test::await(floor.transfer(from, to)).kind, FloorTableOutcome::Kind::done);
    }
    openTable("t_dt_5");
    ASSERT_EQ(cart().value().lines.size(), 1);
    // A copy, because payInCash() changes the live cart and the second attempt below needs it
    // exactly as it was before the payment.
    const CartState transferred = cart().value();
    const QString movedOrder = payInCash();
    {
        // Prepaid is given as 0 so that the form asks for the full amount again, like a payment
        // screen opened before the first payment went through. The refusal then has to come from
        // the commit and not from nothing being due.
        const PaymentForm form(transferred, container().read(currentActorProvider).value(),
                               container().read(paymentMethodsProvider).value(), 0);
        const PaymentInput again{.method = QStringLiteral("cash"),
                                 .amountPiastres = form.due(),
                                 .changePiastres = 0,
                                 .providerRef = std::nullopt};
        const CommitOutcome second = test::await(
            container()
                .read(paymentCommitServiceProvider)
                .commitOrder(transferred, afterwards(), form.overrideTotal(), {again}, payment::PaymentKind::cash));
        EXPECT_FALSE(second.isStored()) << "the order " << movedOrder.toStdString() << " was paid twice";
        test::settle();
    }

    // T6: two teas sent, one voided (wasted), the other paid.
    openTable("t_dt_6");
    add("p_tea", 2);
    sendToKitchen();
    {
        std::optional<CartLine> teas = cart().lineById(cart().value().lines.front().lineId);
        ASSERT_TRUE(teas.has_value());
        CartLine one = *teas;
        // The line passed to the void carries the quantity to void, here 1 of the 2 sent. It is
        // edited on a copy, so the cart's own line changes through the service alone.
        one.quantity = 1;
        const SentLineVoidOutcome voided =
            test::await(container()
                            .read(sentLineVoidServiceProvider)
                            .voidLine(one, managerApproved(), VoidDisposition::waste, false));
        EXPECT_EQ(voided.kind, SentLineVoidOutcome::Kind::voided);
    }
    // Back to the floor and in again: one tea is left.
    backToTheFloor();
    // Reopening the table reads its tab back, which shows that the reduced quantity was stored and
    // not just changed in the open cart.
    openTable("t_dt_6");
    ASSERT_EQ(cart().value().lines.size(), 1);
    EXPECT_EQ(cart().value().lines.front().quantity, 1);
    payInCash();

    // A call-centre delivery, accepted and paid at the call centre's price.
    {
        // The order is put into the cloud directly, as a call centre would leave it, then read
        // back and handed to the acceptance service.
        const nlohmann::ordered_json dropped =
            admin("POST", QStringLiteral("tenants/demo/incoming_orders"), test::callCentreDelivery("CC-900"));
        const QString id = QString::fromStdString(dropped.value("id", ""));
        const cloud::DocumentSnapshot incoming = test::await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/incoming_orders/") + id)));
        const AcceptIncomingOutcome accepted =
            test::await(container().read(incomingOrderAcceptanceProvider).accept(IncomingOrder(id, incoming.data)));
        ASSERT_EQ(accepted.kind, AcceptIncomingOutcome::Kind::inCart);
        // 14,500 piastres, or 145.00, comes from the dropped order, and the form built from the
        // cart must ask for exactly that.
        EXPECT_EQ(paymentForm().due(), 14'500);
        payInCash();
    }

    // A takeaway charged to a customer's house account, then settled in cash.
    {
        const CustomerRow customer =
            test::await(container()
                            .read(customersRepositoryProvider)
                            .upsert(QStringLiteral("Huda"), QStringLiteral("01001234567"), kTenant));
        cart().setOrderType(OrderType::takeaway);
        add("p_orange_juice");
        // The customer has to be on the cart before the form is built, since the charge takes its
        // cart from the form and is given no tender.
        cart().attachCustomer(customer.id);
        const PaymentForm form = paymentForm();
        const CommitOutcome charged =
            test::await(container()
                            .read(paymentCommitServiceProvider)
                            .commitOnAccount(form.cart(), afterwards(), form.overrideTotal()));
        ASSERT_TRUE(charged.isStored());
        test::settle();
        const std::vector<OrderRow> rows = localOrders();
        // Searching by status is enough because this is the one sale the test charges to an
        // account, and nothing has settled it yet.
        const auto onAccount = std::find_if(rows.begin(), rows.end(),
                                            [](const OrderRow& row) { return row.status == OrderStatus::onAccount; });
        ASSERT_NE(onAccount, rows.end());
        // The group is built by hand, with the customer's id as key and the one order to settle.
        AccountGroup group{.key = customer.id, .orders = {*onAccount}};
        AccountSettlement settlement(AccountSettlement::Parts::of(container()));
        EXPECT_EQ(test::await(settlement.settle(group)).kind, SettlementOutcome::Kind::settled);
    }

    // A takeaway paid, then one of its two items refunded.
    {
        cart().setOrderType(OrderType::takeaway);
        add("p_kunafa");
        add("p_espresso");
        const QString orderId = payInCash();
        const OrderRow order = *test::await(container().read(ordersRepositoryProvider).findById(orderId));
        RefundSheetModel model = test::await(RefundSheetModel::load(
            {container().read(refundsRepositoryProvider), container().read(ordersRepositoryProvider),
             container().read(productsRepositoryProvider)},
            order, container().read(posSessionProvider).value(), false));
        model.setRefundQty(0, 1);
        OrderRefund refund(OrderRefund::Parts::of(container()));
        const RefundOutcome refunded = test::await(
            refund.record(model, orderId, managerApproved(),
                          container().read(paymentMethodsProvider).value().data.value_or(QList<PaymentMethod>{})));
        EXPECT_EQ(refunded.kind, RefundOutcome::Kind::recorded);
    }

    // T1 again: sent, then voided from the history.
    {
        openTable("t_dt_1");
        add("p_water");
        sendToKitchen();
        // Read while the cart still holds the order, before it is put away.
        const QString orderId = *cart().value().fireOrderId;
        backToTheFloor();
        const OrderRow order = *test::await(container().read(ordersRepositoryProvider).findById(orderId));
        OrderVoid voiding(OrderVoid::Parts::of(container()));
        EXPECT_EQ(test::await(voiding.run(order, managerApproved())).kind, OrderVoidOutcome::Kind::voided);
    }
    // The cashier starts the next sale afresh.
    cart().clearCart();

    // Offline: a takeaway sold, delivered once the network is back.
    setOnline(false);
    cart().setOrderType(OrderType::takeaway);
    add("p_water", 2);
    // payInCash() expects the sale to be stored, so this also shows that a sale completes with no
    // link.
    payInCash();
    deliverEverything();

    // T2 again: sent and delivered, then the program restarts before the payment.
    openTable("t_dt_2");
    add("p_shawarma");
    sendToKitchen();
    deliverEverything();
    // The back end numbers the order meanwhile.
    const QString beforeRestart = *cart().value().fireOrderId;
    // Waiting here fixes the order of events: the back end has already changed the order document
    // when the till stops, so the payment after the restart meets a cloud copy that differs from
    // what the till sent.
    ASSERT_TRUE(test::waitUntil([&] {
        const cloud::DocumentSnapshot stored = test::await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + beforeRestart)));
        return stored.data.contains(QStringLiteral("orderNumber"));
    }));
    // The table is deliberately not put away first, so the open order has to be found again from
    // what sending it stored.
    restart();
    openTable("t_dt_2");
    // The same id shows that the payment will close the order sent before the restart and not
    // start a second one.
    ASSERT_EQ(cart().value().fireOrderId, beforeRestart);
    payInCash();

    // The payments and changes since the last delivery are still queued, and the comparison
    // expects each row to be done.
    deliverEverything();
    expectTheCloudHoldsWhatTheTillHolds();
}

}  // namespace
}  // namespace velbay
