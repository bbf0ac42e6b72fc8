// Closing a shift offscreen, on a real database file, against the emulator and the local back end, with
// test printers on loopback ports (a closed port is a printer that is down): the prompt's dialogs and
// answers, the blind count, the close written once, the reference and deliveries sent or not, the report,
// printing and reprinting, sign-out to the PIN screen, the cashless close and a close without the cloud.
#include "features/shift/ui/close_shift_screen.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/session/pos_session_notifier.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/shift/ui/close_shift_prompt.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"
#include "support/utf8_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Holds both payment permissions, so a till started with the defaults gets the counting view;
// either one alone would be enough, while neither leads to the cashless close (see the last table
// of cases below).
const QStringList kCashier{QStringLiteral("pos.access"), QStringLiteral("pos.payment.cash"),
                           QStringLiteral("pos.payment.card"), QStringLiteral("finance.shift.tips.view"),
                           QStringLiteral("finance.deliveries.create")};

using test::u;

using PromptAnswer = std::shared_ptr<std::optional<CloseShiftPromptAnswer>>;

// An empty optional means the prompt is still waiting. The shared pointer is taken by value, so
// the coroutine frame keeps its own copy and may write the answer even after the caller has
// dropped its one. The container is held by reference and has to outlive the prompt. Callers drop
// the returned task; a QCoro task starts at once and runs on without it.
QCoro::Task<void> answerInto(Screen* context, Container& container, PromptAnswer into)
{
    *into = co_await promptCloseShift(context, container);
}

// The demo cashier's till at Downtown in a 1024x600 window, with a stand-in hub under whatever a test opens.
class CloseShiftFixture : public test::LocalBackendTest {
protected:
    // Runs once per suite, before the first till exists, and needs the application object to be
    // there already.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    struct Till {
        QStringList permissions = kCashier;
        bool cloudDown = false;  // neither documents nor functions answer
    };
    // An overload rather than a default argument of Till{}: the member initializers of a nested
    // struct can't be used in a default argument before the enclosing class is complete.
    void startTill() { startTill(Till{.permissions = kCashier, .cloudDown = false}); }
    void startTill(const Till& till)
    {
        // Each call builds a fresh container, so a test that wants several tills in a row calls
        // TearDown between them. The sign-in token is fetched first even for a till with cloudDown
        // set; an answer without a token yields an empty string.
        m_till = std::make_unique<test::TestContainer>();
        const QString token = QString::fromStdString(pinSignIn(u("demo"), u("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, till.permissions, till.cloudDown);
        if (till.cloudDown) {
            test::useUnreachableStore(container(), network());
        }
        m_navigator = m_window.open(container(), {.appFlow = true, .below = u("HubStandIn")});
        test::settle();
    }

    // The order matters: the screens go first, as they hold references into the container, then
    // the requests under way, and the container last. Tests with a loop call this themselves at
    // the end of a round and the framework calls it once more afterwards, so it has to work with
    // the navigator and the till already gone: deleting a null pointer and resetting an empty one
    // do nothing.
    void TearDown() override
    {
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        // The staff list hashes the PINs it read on the thread pool and then resumes into the container's
        // services: they must still be there when it does.
        QThreadPool::globalInstance()->waitForDone();
        // Catches requests begun since the first abort, while the thread pool was finishing.
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    QString top() const { return m_navigator->top()->objectName(); }
    // Gives null when the window has no such widget. Several tests rely on that to tell that a
    // dialog has closed.
    template <class W>
    W* find(const QString& name) const
    {
        return m_window.findChild<W*>(name);
    }
    // Callers use the result without a null check, so a misspelt name crashes the test instead of
    // failing an expectation.
    QPushButton* button(const char* name) const { return find<QPushButton>(u(name)); }
    // A missing label and a hidden one both read as an empty string. Waits and checks use this as
    // "not on screen", so a non-empty expectation proves visibility as well as wording.
    QString text(const char* name) const
    {
        const auto* label = find<QLabel>(u(name));
        return label && label->isVisible() ? label->text() : QString();
    }
    QString dialogMessage() const { return text("dialogMessage"); }
    QString snackBar() const { return text("snackBar"); }

    // Shift `id` of the demo cashier at Downtown, open with 100.00 since an hour before the till's clock.
    ShiftRow storeShift(const QString& id = u("shift-a"))
    {
        return test::storeDemoShift(container(), id, m_till->clock().nowMs() - 3'600'000);
    }
    // The payments are stored as given and not checked against the total, so the two have to be
    // kept consistent by hand. A paid order with "[]" as its payments counts in full as cash: the
    // re-entry test below gets 35.00 of cash from two such orders.
    void sell(const QString& id, const QString& shiftId, Piastres total, const char* payments,
              const QString& status = OrderStatus::paid, const QString& cashierId = u("u_cashier"))
    {
        OrderRow order;
        order.id = id;
        order.tenantId = u("demo");
        order.branchId = u("br_downtown");
        order.status = status;
        order.totalPiastres = total;
        order.cashierId = cashierId;
        order.shiftId = shiftId;
        order.paymentsJson = u(payments);
        order.createdAtUtcMs = m_till->clock().nowMs();
        run([order](Sql& sql) { sql.upsert(order); });
    }
    // The amount is positive for expenses too; the type decides the sign, so an expense of 500
    // shows as "− 5.00 EGP". The time is ten minutes before the till's clock, which puts the
    // movement inside a shift opened an hour ago.
    void moveCash(const QString& id, const QString& shiftId, const QString& type, Piastres amount)
    {
        CashMovementRow movement;
        movement.id = id;
        movement.tenantId = u("demo");
        movement.branchId = u("br_downtown");
        movement.shiftId = shiftId;
        movement.cashierId = u("u_cashier");
        movement.type = type;
        movement.amountPiastres = amount;
        movement.createdAtUtcMs = m_till->clock().nowMs() - 600'000;
        run([movement](Sql& sql) { sql.upsert(movement); });
    }
    // Blocks until the database work is done, so the next statement of a test can count on the
    // rows being there.
    template <class F>
    void run(F body)
    {
        test::await(container().read(appDatabaseProvider).run(body));
    }
    // Needs the row to exist, since the first result is taken without a check.
    ShiftRow localShift(const QString& id)
    {
        return test::await(container().read(appDatabaseProvider).run([id](Sql& sql) {
            return sql.select<ShiftRow>("WHERE \"id\" = ?", id).at(0);
        }));
    }
    // Counts the queued upserts of every shift in the till's database, not of one. A result of 1
    // after a close therefore also shows that storing the shift for the test queued nothing.
    std::int64_t queuedShiftUpserts()
    {
        return test::await(container().read(appDatabaseProvider).run([](Sql& sql) {
            return static_cast<std::int64_t>(sql.select<SyncQueueRow>("WHERE \"operation\" = 'shift.upsert'").size());
        }));
    }
    // Reads through the admin store rather than the till's own, so it shows what reached the cloud
    // and not what the till believes.
    cloud::DocumentSnapshot cloudShift(const QString& id)
    {
        return test::await(adminStore().get(cloud::DocumentPath::parse(u("tenants/demo/shifts/") + id)));
    }
    // Takes the tenant's entire ledger without regard to shift, so entries left by another close
    // would upset the counts that tests expect.
    QList<cloud::DocumentSnapshot> ledger()
    {
        const cloud::Query all{cloud::CollectionPath::parse(u("tenants/demo/finance_ledger")), {}, std::nullopt};
        return test::await(adminStore().query(all));
    }

    // The branch's one receipt printer on this machine's `port`.
    void useReceiptPrinter(int port)
    {
        auto& printers = container().read(printerSettingsProvider);
        // The settings load asynchronously, and saving waits for that. A failed ASSERT leaves just
        // this helper; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&printers] { return !printers.value().isLoading(); }));
        PrinterDevice device;
        device.id = u("receipt");
        device.name = u("Front receipt");
        device.role = PrinterRole::Receipt;
        device.host = u("127.0.0.1");
        device.port = port;
        device.paperWidthChars = 48;
        // The saved list has this one device, so a second call replaces the printer instead of
        // adding one. The reprint test uses that to move from a dead port to a live one.
        test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl, {device}}));
    }

    // The close-shift screen of `shift` on top, once its summary is known.
    CloseShiftScreen* openScreen(const ShiftRow& shift)
    {
        // The navigator takes the screen over. The returned pointer is for use while the screen is
        // still on the stack.
        auto* screen = new CloseShiftScreen(container(), shift, std::make_unique<ShiftTips>(container(), shift.id));
        m_navigator->push(screen);
        // The summary is read asynchronously, and tests type and press Done right after this
        // returns. The result goes to an EXPECT because an ASSERT can't be used in a function that
        // returns a value.
        const bool known = test::waitUntil([screen] { return screen->reading().has_value(); });
        EXPECT_TRUE(known);
        return screen;
    }
    // Presses one keypad button per character: "12500" clicks key1, key2, key5, key0 and key0. The
    // digits build up piastres, so that reads 125.00. Characters without a button of that name
    // aren't allowed; clear and backspace have their own button names.
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            button(("key" + QString(key)).toLatin1().constData())->click();
        }
    }
    // The labels of the report card, in order.
    QStringList reportLabels() const
    {
        // The search goes through the whole subtree and doesn't ask whether a label is visible, so
        // a hidden label in the card would turn up in the list as well.
        QStringList labels;
        const QFrame* card = find<QFrame>(u("reportCard"));
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            labels.append(label->text());
        }
        return labels;
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    // Deleted by TearDown, which also nulls it; startTill sets it anew. Pointers to screens taken
    // from an earlier till are dead after that.
    Navigator* m_navigator = nullptr;
};

class CloseShiftScreenTest : public CloseShiftFixture {};
class PromptCloseShiftTest : public CloseShiftFixture {
protected:
    void storeTable(const char* id, const char* status)
    {
        TableRow table;
        table.id = u(id);
        table.tenantId = u("demo");
        table.branchId = u("br_downtown");
        table.label = u(id).toUpper();
        table.status = u(status);
        run([table](Sql& sql) { sql.upsert(table); });
    }
    // Starts the prompt over the stand-in hub and runs it until it answers or shows a dialog.
    PromptAnswer prompt()
    {
        // The wait also ends when a dialog message is visible, so an earlier dialog must be gone
        // before the next call; otherwise this returns before the new prompt has got anywhere. The
        // caller tells the two outcomes apart by has_value().
        auto answer = std::make_shared<std::optional<CloseShiftPromptAnswer>>();
        answerInto(m_navigator->top(), container(), answer);
        EXPECT_TRUE(test::waitUntil([&] { return answer->has_value() || !dialogMessage().isEmpty(); }));
        return answer;
    }
    // Settles afterwards so that what the click queued, such as a dialog closing or the next one
    // opening, has had its turn before the test looks.
    void click(const char* name)
    {
        button(name)->click();
        test::settle();
    }
};

TEST_F(PromptCloseShiftTest, NoOpenOrdersAndNoBusyTablesAnswerTheCloseAtOnce)
{
    startTill();
    // Reserved, cleaning and free tables don't count as busy, and a paid order isn't open, so
    // neither dialog has a reason to appear.
    storeTable("t1", "reserved");
    storeTable("t2", "cleaning");
    storeTable("t3", "free");
    sell(u("o-paid"), u("shift-a"), 1'000, "[]");
    const auto answer = prompt();
    ASSERT_TRUE(answer->has_value());
    // The first star goes through the shared pointer, the second through the optional; the
    // has_value() check has to come before it.
    EXPECT_EQ(**answer, CloseShiftPromptAnswer::closeShift);
    EXPECT_TRUE(dialogMessage().isEmpty());
}

TEST_F(PromptCloseShiftTest, UnpaidOrdersComeFirstThenBusyTablesWithTheirThreeAnswers)
{
    startTill();
    // Another cashier's open orders of the branch count, whatever their shift.
    sell(u("o1"), u("other-shift"), 1'000, "[]", OrderStatus::open, u("u_other"));
    // An order sent to the kitchen counts as unpaid just like an open one, and the paid one after
    // it doesn't: two of the three orders make the "2 order(s)" in the message.
    sell(u("o2"), u("other-shift"), 1'000, "[]", OrderStatus::sentToKitchen, u("u_other"));
    sell(u("o3"), u("other-shift"), 1'000, "[]", OrderStatus::paid, u("u_other"));
    // Occupied and bill_requested are the busy states and reserved isn't, so the count is two here
    // as well. The dialogs are told apart by their wording, not by the number.
    storeTable("t1", "occupied");
    storeTable("t2", "bill_requested");
    storeTable("t3", "reserved");

    // Cancel, or a tap outside, ends the prompt at the first dialog.
    auto answer = prompt();
    ASSERT_TRUE(dialogMessage().startsWith(u("2 order(s) are still open and unpaid.")));
    click("refuseButton");
    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, CloseShiftPromptAnswer::stop);
    answer = prompt();
    // Escape sent to the modal plays the part of the tap outside; no mouse event is involved.
    QTest::keyClick(Modal::of(find<QLabel>(u("dialogMessage"))), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, CloseShiftPromptAnswer::stop);

    // After "Close anyway" the tables are counted and asked about.
    const struct {
        const char* button;  // nothing: a tap outside
        CloseShiftPromptAnswer answer;
    } cases[] = {
        {"refuseButton", CloseShiftPromptAnswer::stop},
        {"goToTablesButton", CloseShiftPromptAnswer::goToTables},
        {"confirmButton", CloseShiftPromptAnswer::closeShift},
        {nullptr, CloseShiftPromptAnswer::stop},
    };
    // Every round starts a new prompt and has to get past the orders dialog again, because the
    // orders stay unpaid and confirming once isn't remembered.
    for (const auto& c : cases) {
        answer = prompt();
        click("confirmButton");
        ASSERT_TRUE(test::waitUntil([this] {
            return dialogMessage().startsWith(u("2 table(s) still have open orders."));
        })) << dialogMessage().toStdString();
        // Confirming the first dialog must not answer the prompt by itself while there are busy
        // tables.
        EXPECT_FALSE(answer->has_value());
        if (c.button) {
            click(c.button);
        } else {
            QTest::keyClick(Modal::of(find<QLabel>(u("dialogMessage"))), Qt::Key_Escape);
        }
        // The name is swapped for "outside" when it is null, since a null C string must not be
        // streamed into the failure message.
        ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); })) << (c.button ? c.button : "outside");
        EXPECT_EQ(**answer, c.answer) << (c.button ? c.button : "outside");
    }
}

TEST_F(PromptCloseShiftTest, TheCallingScreenGoneWhileADialogIsOpenEndsThePrompt)
{
    startTill();
    sell(u("o1"), u("shift-a"), 1'000, "[]", OrderStatus::open);
    // The prompt takes the top screen as its context, so this screen has to be pushed before the
    // prompt starts. Popping it later leaves the hub on top, which shows that the pop removed the
    // caller itself and not merely the dialog.
    auto* caller = new test::StandInScreen(container(), u("Caller"));
    m_navigator->push(caller);
    const auto answer = prompt();
    ASSERT_FALSE(dialogMessage().isEmpty());
    m_navigator->pop();
    // Without an answer here the coroutine would wait for ever on a dialog that no longer exists.
    // It must be stop, so that no close carries on for a screen that is gone.
    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, CloseShiftPromptAnswer::stop);
    EXPECT_EQ(top(), u("HubStandIn"));
}

TEST_F(CloseShiftScreenTest, TheCountIsBlindAndTheKeypadEditsIt)
{
    startTill();
    const ShiftRow shift = storeShift();
    moveCash(u("m1"), shift.id, CashMovementType::paidIn, 2'000);
    moveCash(u("m2"), shift.id, CashMovementType::expense, 500);
    sell(u("o1"), shift.id, 5'000, R"([{"method":"cash","amount_piastres":5000}])");
    openScreen(shift);

    EXPECT_EQ(text("countingCashIn"), u("+ 20.00 EGP"));
    // The sign is the typographic minus (U+2212), not a hyphen; an expectation typed with a hyphen
    // would not match.
    EXPECT_EQ(text("countingExpenses"), u("− 5.00 EGP"));
    EXPECT_EQ(text("extrasTips"), u("0.00 EGP"));
    // The steps build on one another: 12500 piastres, then backspace drops the last digit and
    // leaves 1250, then clear goes back to zero.
    const struct {
        const char* keys;
        const char* shown;
    } steps[] = {{"12500", "125.00 EGP"}, {"⌫", "12.50 EGP"}, {"C", "0.00 EGP"}};
    for (const auto& step : steps) {
        for (const QChar key : u(step.keys)) {
            // Turns the two special characters into button names; U+232B is the backspace symbol
            // used in the steps. Everything else is taken as a digit.
            const char* name = key == QLatin1Char('C') ? "clearKey" : key == QChar(0x232B) ? "backspaceKey" : nullptr;
            if (name) {
                button(name)->click();
            } else {
                type(QString(key));
            }
        }
        EXPECT_EQ(text("countedAmount"), u(step.shown)) << step.keys;
    }
    // Nothing of what the drawer should hold is shown while counting.
    for (const QLabel* label : find<QWidget>(u("countingView"))->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(u("Expected"))) << label->text().toStdString();
        // 165.00 is what the drawer should hold here: 100.00 opening + 50.00 cash sale + 20.00 in
        // − 5.00 expense. Change the amounts above and this figure has to follow, or the check
        // passes without proving anything.
        EXPECT_FALSE(label->text().contains(u("165.00"))) << label->text().toStdString();
    }
}

TEST_F(CloseShiftScreenTest, DoneClosesOnceAndTheReportComparesTheCountWithTheDrawer)
{
    startTill();
    const ShiftRow shift = storeShift();
    // Cash counts net of change: 250.00 handed over less 50.00 given back is 200.00 in the drawer.
    sell(u("o1"), shift.id, 20'000, R"([{"method":"cash","amount_piastres":25000,"change_piastres":5000}])");
    sell(u("o2"), shift.id, 10'000, R"([{"method":"card","amount_piastres":10000,"cashLike":false}])");
    // Carries no cashLike flag, unlike the card payment above it, and still ends up among the
    // non-cash methods.
    sell(u("o3"), shift.id, 5'000, R"([{"method":"bank_transfer","amount_piastres":5000}])");
    sell(u("o4"), shift.id, 3'000, R"([{"method":"app_cod","amount_piastres":3000}])");  // cash-like by its method
    // Still open, so it must be missing from the report: 4 orders and 380.00 of revenue (200 + 100
    // + 50 + 30), not 5 and 479.99.
    sell(u("o5"), shift.id, 9'999, "[]", OrderStatus::open);
    moveCash(u("m1"), shift.id, CashMovementType::paidIn, 2'000);
    moveCash(u("m2"), shift.id, CashMovementType::expense, 500);
    CloseShiftScreen* screen = openScreen(shift);
    // Expected: 100.00 opening + 230.00 cash + 20.00 in − 5.00 out.
    type(u("34490"));

    // Called directly and twice in a row, with no event loop in between, so the second call surely
    // meets the first one still running. The button is checked before any waiting, which means
    // done() has to disable it synchronously.
    screen->done();
    screen->done();  // a second tap while the first runs
    EXPECT_FALSE(button("doneButton")->isEnabled());
    ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
    EXPECT_EQ(localShift(shift.id).status, ShiftStatus::closed);
    EXPECT_EQ(localShift(shift.id).closingCashPiastres, 34'490);
    // One queued upsert is the proof that the second call wrote nothing; the local status would
    // look the same after two closes.
    EXPECT_EQ(queuedShiftUpserts(), 1);
    // No reference, no deliveries: nothing of either reaches the cloud.
    EXPECT_EQ(cloudShift(shift.id).field(u("visaSettlementRef")), nullptr);
    EXPECT_TRUE(ledger().isEmpty());

    EXPECT_EQ(text("verdictText"), u("Shortage"));
    EXPECT_EQ(text("verdictAmount"), u("− 0.10 EGP"));
    EXPECT_EQ(text("verdictCounted"), u("344.90 EGP"));
    EXPECT_EQ(text("verdictExpected"), u("345.00 EGP"));
    // Names and amounts alternate, except for the closing note, which has no amount. Within the
    // cash and the non-cash group the methods follow the order of their ids, not of their labels:
    // app_cod before cash, bank_transfer before card.
    const QStringList expected{u("Orders"),
                               u("4"),
                               u("Revenue"),
                               u("380.00 EGP"),
                               u("App cash on delivery"),
                               u("30.00 EGP"),
                               u("Cash"),
                               u("200.00 EGP"),
                               u("Cash total (drawer)"),
                               u("230.00 EGP"),
                               u("Opening cash"),
                               u("100.00 EGP"),
                               u("Cash in"),
                               u("+ 20.00 EGP"),
                               u("Expenses"),
                               u("− 5.00 EGP"),
                               u("Expected cash"),
                               u("345.00 EGP"),
                               u("Bank Transfer"),
                               u("50.00 EGP"),
                               u("Card"),
                               u("100.00 EGP"),
                               u("Non-cash — not in drawer")};
    EXPECT_EQ(reportLabels(), expected);

    // Only "Finish" leaves the report.
    EXPECT_FALSE(screen->findChild<QWidget*>(u("backButton"))->isVisible());
    QTest::keyClick(screen, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(top(), u("CloseShiftScreen"));
    // The report refuses the way back by returning false, while the same call during counting
    // succeeds and leaves the shift open.
    EXPECT_FALSE(screen->goBack());
}

TEST_F(CloseShiftScreenTest, TheVerdictAtTheExpectedCashAndTenPiastresEitherSide)
{
    startTill();
    // The shifts have no sales or movements, so the expected cash is the opening 100.00, or 10000
    // piastres. An exact match is shown with a plus sign, and a difference as small as ten
    // piastres already changes the verdict.
    const struct {
        const char* count;
        const char* verdict;
        const char* amount;
    } cases[] = {
        {"10000", "Balanced", "+ 0.00 EGP"},
        {"9990", "Shortage", "− 0.10 EGP"},
        {"10010", "Surplus (over)", "+ 0.10 EGP"},
    };
    int round = 0;
    for (const auto& c : cases) {
        // All rounds share one till and its database, so each gets its own id (shift-1, shift-2,
        // shift-3) rather than writing over a shift that is already closed.
        const ShiftRow shift = storeShift(u("shift-") + QString::number(++round));
        CloseShiftScreen* screen = openScreen(shift);
        type(u(c.count));
        button("doneButton")->click();
        ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
        EXPECT_EQ(text("verdictText"), u(c.verdict)) << c.count;
        EXPECT_EQ(text("verdictAmount"), u(c.amount)) << c.count;
        // A shift without non-cash takings has no second divider and no note.
        EXPECT_FALSE(reportLabels().contains(u("Non-cash — not in drawer")));
        // The report can't be left by going back, so the whole stack is replaced to give the next
        // round a clean start.
        m_navigator->clearTo(new test::StandInScreen(container(), u("HubStandIn")));
        test::settle();
    }
}

TEST_F(CloseShiftScreenTest, TheReferenceAndDeliveriesGoToTheCloudAndOntoThePaperBeforeSignOut)
{
    startTill();
    test::FakePrinter printer;
    useReceiptPrinter(printer.port());
    const ShiftRow shift = storeShift();
    sell(u("o1"), shift.id, 100'000, R"([{"method":"cash","amount_piastres":100000}])");
    // Gives the second paper, the one for cash movements, something to list; two jobs are awaited
    // further down.
    moveCash(u("m1"), shift.id, CashMovementType::expense, 3'000);
    CloseShiftScreen* screen = openScreen(shift);
    // The delivery targets arrive separately from the summary that openScreen waits for, and the
    // combo box below needs them to offer the driver.
    ASSERT_TRUE(test::waitUntil([screen] { return screen->deliveryTargets().size() == 4; }));

    button("extrasButton")->click();
    test::settle();
    // The blanks on both sides are deliberate: the sheet and the cloud must end up with the
    // trimmed "4471".
    QTest::keyClicks(find<QLineEdit>(u("visaRefField")), u(" 4471 "));
    test::settle();
    EXPECT_EQ(text("extrasVisaRef"), u("4471"));

    // An amount under a piastre adds nothing and keeps the dialog open; 12.5 with blanks adds 12.50.
    button("addDeliveryButton")->click();
    test::settle();
    auto* targets = find<QComboBox>(u("deliveryTargetCombo"));
    ASSERT_NE(targets, nullptr);
    // findText gives -1 when the entry is missing, which the next check turns into a failure
    // before the index is used.
    const int driver = targets->findText(u("Driver custody · custody"));
    ASSERT_GE(driver, 0);
    targets->setCurrentIndex(driver);
    QTest::keyClicks(find<QLineEdit>(u("deliveryAmountField")), u("0.004"));
    button("confirmButton")->click();
    test::settle();
    ASSERT_NE(find<QComboBox>(u("deliveryTargetCombo")), nullptr);
    // setText replaces the rejected "0.004" still in the field; typing with keyClicks would add to
    // it. The new text is trimmed and becomes 1250 piastres.
    find<QLineEdit>(u("deliveryAmountField"))->setText(u(" 12.5 "));
    button("confirmButton")->click();
    test::settle();
    EXPECT_EQ(find<QComboBox>(u("deliveryTargetCombo")), nullptr);
    ASSERT_EQ(screen->deliveries().size(), 1);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(screen->deliveries()[0], (CloseDelivery{1'250, u("cu_driver"), u("custody"), u("Driver custody")}));
    EXPECT_EQ(text("deliveryAmount"), u("12.50 EGP"));
    EXPECT_EQ(text("extrasDelivered"), u("12.50 EGP"));
    // Removing the only delivery hides the row; adding it again brings it back.
    button("removeDeliveryButton")->click();
    test::settle();
    EXPECT_TRUE(text("extrasDelivered").isEmpty());
    // Goes past the dialog but adds the same value it produced, so the cloud checks below hold for
    // either way of entry.
    screen->addDelivery({1'250, u("cu_driver"), u("custody"), u("Driver custody")});
    button("sheetDoneButton")->click();
    test::settle();

    type(u("97000"));
    button("doneButton")->click();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
    // Read without any waiting, so the reference and the ledger entry must have reached the cloud
    // before the screen switches to the report.
    EXPECT_EQ(cloudShift(shift.id).field(u("visaSettlementRef"))->stringValue(), u("4471"));
    const QList<cloud::DocumentSnapshot> handedOver = ledger();
    ASSERT_EQ(handedOver.size(), 1);
    EXPECT_EQ(handedOver[0].field(u("targetId"))->stringValue(), u("cu_driver"));
    EXPECT_EQ(handedOver[0].field(u("amountPiastres"))->intValue(), 1'250);
    EXPECT_TRUE(snackBar().isEmpty());

    // The shift report, then the cash movements, then the PIN screen as the whole stack.
    button("finishButton")->click();
    // The jobs are awaited before the PIN screen: signing out comes after both papers have been
    // sent.
    ASSERT_TRUE(printer.waitForJobs(2));
    ASSERT_TRUE(test::waitUntil([this] { return top() == u("PinLoginScreen"); }));
    EXPECT_EQ(m_navigator->screens().size(), 1);
    EXPECT_FALSE(container().read(posSessionProvider).value().isSignedIn());
}

TEST_F(CloseShiftScreenTest, DeliveriesTheBackEndRefusesAreToldAfterTheLocalClose)
{
    startTill();
    const ShiftRow shift = storeShift();
    CloseShiftScreen* screen = openScreen(shift);
    // addDelivery doesn't compare the target with the list offered, so an unknown id gets as far
    // as the back end, which turns it down.
    screen->addDelivery({5'000, u("tr_gone"), u("treasury"), u("Gone safe")});
    // No digits were typed, so this closes with a count of zero. The local close has to stand
    // although the delivery fails, and the ledger stays empty.
    button("doneButton")->click();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
    EXPECT_EQ(localShift(shift.id).status, ShiftStatus::closed);
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), u("Deliveries were not recorded in the cloud — tell your manager."));
    EXPECT_TRUE(ledger().isEmpty());
}

TEST_F(CloseShiftScreenTest, AReportThatDidNotPrintIsReprintedOrLeftBehind)
{
    for (const bool reprint : {true, false}) {
        startTill();
        test::FakePrinter printer;
        // The settings point at a closed port while the fake printer already listens on another,
        // so the first attempt fails in both rounds and the fake one gets no jobs before the
        // reprint.
        useReceiptPrinter(test::closedLoopbackPort());
        const ShiftRow shift = storeShift(reprint ? u("shift-reprint") : u("shift-leave"));
        moveCash(reprint ? u("m-reprint") : u("m-leave"), shift.id, CashMovementType::paidIn, 1'000);
        CloseShiftScreen* screen = openScreen(shift);
        button("doneButton")->click();
        ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));

        button("finishButton")->click();
        // Checked straight after the click: the button must be off while printing runs, or a
        // second tap would start the sign-out twice.
        EXPECT_FALSE(button("finishButton")->isEnabled());
        ASSERT_TRUE(test::waitUntil([this] {
            return dialogMessage() == u("The shift-close report didn't print. Reprint it before logging out.");
        }));
        EXPECT_EQ(text("dialogTitle"), u("Report didn’t print"));
        // Only its buttons close it.
        QTest::keyClick(Modal::of(find<QLabel>(u("dialogMessage"))), Qt::Key_Escape);
        test::settle();
        ASSERT_FALSE(dialogMessage().isEmpty());

        if (reprint) {
            // Changes the printer while the dialog is still open, so the reprint has to use the
            // settings as they are now and not those of the failed attempt.
            useReceiptPrinter(printer.port());
            button("reprintButton")->click();
            ASSERT_TRUE(printer.waitForJobs(2));  // the report, then the cash movements
        } else {
            button("logOutAnywayButton")->click();
        }
        ASSERT_TRUE(test::waitUntil([this] { return top() == u("PinLoginScreen"); })) << reprint;
        EXPECT_EQ(m_navigator->screens().size(), 1);
        // Ends this round's till so that the next startTill begins from nothing; the framework's
        // own call after the last round then finds nothing left to free.
        TearDown();
    }
}

TEST_F(CloseShiftScreenTest, ReenteringAfterANewSaleShowsTheNewTotals)
{
    startTill();
    const ShiftRow shift = storeShift();
    sell(u("o1"), shift.id, 1'000, "[]");
    CloseShiftScreen* first = openScreen(shift);
    EXPECT_EQ(first->reading()->summary.revenuePiastres, 1'000);
    // The first screen isn't touched after this, since it has left the stack. What follows needs a
    // new screen, which reads its summary afresh.
    ASSERT_TRUE(first->goBack());  // counting: the way back leaves the shift open
    EXPECT_EQ(localShift(shift.id).status, ShiftStatus::open);

    sell(u("o2"), shift.id, 2'500, "[]");
    CloseShiftScreen* again = openScreen(shift);
    EXPECT_EQ(again->reading()->summary.revenuePiastres, 3'500);
    // Both orders have an empty payment list and still make up the cash total: 10.00 + 25.00 =
    // 35.00.
    EXPECT_EQ(again->reading()->summary.cashTotalPiastres(), 3'500);
}

TEST_F(CloseShiftScreenTest, WithoutTheCloudTheCountedCloseTakesCashAsTheOneCashMethod)
{
    startTill({.permissions = kCashier, .cloudDown = true});
    const ShiftRow shift = storeShift();
    sell(u("o1"), shift.id, 2'000, R"([{"method":"cash","amount_piastres":2000}])");
    sell(u("o2"), shift.id, 3'000, R"([{"method":"app_cod","amount_piastres":3000}])");
    // Counts as cash through the flag on the payment itself. The app_cod payment above has no
    // flag, and with no method list from the cloud it falls to non-cash, the opposite of what
    // happens online.
    sell(u("o3"), shift.id, 700, R"([{"method":"wallet_cash","amount_piastres":700,"cashLike":true}])");
    CloseShiftScreen* screen = openScreen(shift);
    ASSERT_TRUE(screen->reading());
    EXPECT_TRUE(screen->reading()->methods.isEmpty());
    EXPECT_EQ(screen->reading()->summary.cashByMethod,
              (QMap<QString, Piastres>{{u("cash"), 2'000}, {u("wallet_cash"), 700}}));
    EXPECT_EQ(screen->reading()->summary.nonCashByMethod, (QMap<QString, Piastres>{{u("app_cod"), 3'000}}));

    // Balanced at 127.00: 100.00 opening + 20.00 cash + 7.00 from the flagged payment. The 30.00
    // of app_cod stays out of the drawer.
    type(u("12700"));
    button("doneButton")->click();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
    EXPECT_EQ(localShift(shift.id).status, ShiftStatus::closed);
    EXPECT_EQ(text("verdictText"), u("Balanced"));
    const QStringList labels = reportLabels();
    EXPECT_TRUE(labels.contains(u("Cash")));
    EXPECT_TRUE(labels.contains(u("Wallet Cash")));
    // With no method list the label is made from the id, so app_cod reads "App Cod" here and "App
    // cash on delivery" when the cloud answers.
    EXPECT_TRUE(labels.contains(u("App Cod")));
}

TEST_F(CloseShiftScreenTest, OnlyACashierWhoTakesNeitherCashNorCardClosesWithoutACount)
{
    // Either payment permission alone keeps the counted close; it takes the lack of both to get
    // the cashless one.
    const struct {
        QStringList permissions;
        bool cashless;
    } cases[] = {
        {{u("pos.access"), u("pos.payment.card")}, false},
        {{u("pos.access"), u("pos.payment.cash")}, false},
        {{u("pos.access")}, true},
    };
    for (const auto& c : cases) {
        startTill({.permissions = c.permissions, .cloudDown = false});
        const ShiftRow shift = storeShift(u("shift-") + c.permissions.join(u("-")));
        openScreen(shift);
        // Both views exist in either case, so what is tested is which of them is visible, and that
        // it is exactly one.
        EXPECT_EQ(find<QWidget>(u("cashlessView"))->isVisible(), c.cashless)
            << c.permissions.join(u(",")).toStdString();
        EXPECT_EQ(find<QWidget>(u("countingView"))->isVisible(), !c.cashless);
        if (c.cashless) {
            EXPECT_EQ(text("cashlessCloseNote"), u("Cashless shift — closes with no count or report."));
            // Goes straight to sign-out with no report phase in between, so the test waits for the
            // PIN screen; the closing cash is written as zero.
            button("cashlessCloseButton")->click();
            ASSERT_TRUE(test::waitUntil([this] { return top() == u("PinLoginScreen"); }));
            EXPECT_EQ(localShift(shift.id).status, ShiftStatus::closed);
            EXPECT_EQ(localShift(shift.id).closingCashPiastres, 0);
            EXPECT_FALSE(container().read(posSessionProvider).value().isSignedIn());
        }
        TearDown();
    }
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the prompt, the counting view with its extras, the
// extras sheet, the report and the cashless view in both languages there.
TEST_F(CloseShiftScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Settles and then lets the event loop run a little longer so that the window is painted in
    // its final state before it is grabbed. The names come out like close_shift_report_ar.png.
    const auto save = [&](const QString& name, const char* language) {
        test::settle();
        QTest::qWait(100);
        m_window.grab().save(QDir(folder).filePath(name + u("_") + u(language) + u(".png")));
    };
    for (const char* language : {"ar", "en"}) {
        // The language lives in the container, which is new with each startTill, so this has to be
        // called after every one of them. The window's direction is set by hand to match, right to
        // left for Arabic.
        const auto speak = [&] {
            container().read(localeProvider).setLocale(u(language));
            m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        };
        startTill();
        speak();
        const ShiftRow shift = storeShift(u("shift-") + u(language));
        sell(u("o1-") + u(language), shift.id, 20'000,
             R"([{"method":"cash","amount_piastres":25000,"change_piastres":5000}])");
        sell(u("o2-") + u(language), shift.id, 10'000, R"([{"method":"card","amount_piastres":10000}])");
        // Unpaid, so that the prompt has a dialog to show; without it the wait below would run
        // out.
        sell(u("o3-") + u(language), shift.id, 1'000, "[]", OrderStatus::open, u("u_other"));
        moveCash(u("m1-") + u(language), shift.id, CashMovementType::paidIn, 2'000);
        moveCash(u("m2-") + u(language), shift.id, CashMovementType::expense, 500);

        // The answer isn't needed, so its holder is dropped on the spot; the coroutine's own copy
        // keeps it valid until the dialog is refused.
        answerInto(m_navigator->top(), container(), std::make_shared<std::optional<CloseShiftPromptAnswer>>());
        ASSERT_TRUE(test::waitUntil([this] { return !dialogMessage().isEmpty(); }));
        save(u("close_shift_prompt"), language);
        button("refuseButton")->click();
        test::settle();

        CloseShiftScreen* screen = openScreen(shift);
        ASSERT_TRUE(test::waitUntil([screen] { return screen->deliveryTargets().size() == 4; }));
        type(u("31400"));
        save(u("close_shift_counting"), language);
        screen->setVisaRef(u("88213"));
        screen->addDelivery({30'000, u("tr_main"), u("treasury"), u("Main safe")});
        screen->manageExtras();
        save(u("close_shift_extras"), language);
        button("sheetDoneButton")->click();
        test::settle();
        button("doneButton")->click();
        ASSERT_TRUE(test::waitUntil([screen] { return screen->phase() == CloseShiftScreen::Phase::report; }));
        // A snack bar may be lying over the report and would end up in the picture.
        if (auto* bar = find<QLabel>(u("snackBar"))) {
            bar->hide();
        }
        save(u("close_shift_report"), language);
        TearDown();

        // The cashless view depends on the permissions the till was started with, so it takes a
        // second till for each language.
        startTill({.permissions = {u("pos.access")}, .cloudDown = false});
        speak();
        openScreen(storeShift(u("shift-cashless-") + u(language)));
        save(u("close_shift_cashless"), language);
        TearDown();
    }
}

}  // namespace
}  // namespace velbay
