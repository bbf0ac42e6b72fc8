// The cash movement sheet, its pickers and the new expense item dialog offscreen, on the demo tenant of the
// local back end and the emulator: what a confirm records, the offline notice, a dismissal during a
// confirm, and the dialog's checks while the cashier types.
#include "features/finance/ui/cash_movement_sheet.h"
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/session/pos_session_notifier.h"
#include "features/finance/ui/add_expense_item_dialog.h"
#include "features/finance/ui/cash_movement_pickers.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Passed as the till's permissions where a test is not about them. The tests on a missing
// permission pass a list with one named permission instead.
const QStringList kAll{QStringLiteral("*")};
const QString kShift = QStringLiteral("shift-1");

// Sends a press and a release to the widget's centre, in its own coordinates, so its mouse
// handlers run. The widget is dereferenced, so callers first wait until card() or row() finds it.
void tap(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Shared set-up for the tests that need a till. A test calls startTill() first, then open() or
// openDialog(), which both need m_screen and the container; TearDown() undoes it all.
class CashMovementSheetTest : public test::LocalBackendTest {
protected:
    // Runs once per suite, not per test. The two empty subclasses below are suites of their own
    // and inherit it, so the theme is applied for each of them too.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // Brings up a signed-in till with one screen on its navigator. The container must exist before
    // the demo data and session go into it, and the window is opened last because its screens read
    // that container. With backendDown the PIN sign-in is still made here; the flag only goes on
    // to startDemoCashierTill().
    void startTill(const QStringList& permissions = kAll, bool backendDown = false)
    {
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, backendDown);
        m_navigator = m_window.open(container(), {.size = {800, 1000}, .below = QStringLiteral("HubStandIn")});
        m_screen = new test::StandInScreen(container(), QStringLiteral("SellingStandIn"));
        m_navigator->push(m_screen);
        test::settle();
    }

    // Opens the sheet and returns while it is still up; the coroutine stays suspended in
    // showCashMovementSheet() until the sheet closes, and only then writes the answer. Both answer
    // fields are cleared first, so a test that opens twice cannot read the first sheet's result.
    void open(CashMovementKind kind)
    {
        m_answer.reset();
        m_answered = false;
        // The lambda captures nothing and takes self and kind as parameters. Parameters are copied
        // into the coroutine frame, while captures would live in this temporary lambda, which is
        // gone before the coroutine resumes.
        [](CashMovementSheetTest* self, CashMovementKind kind) -> QCoro::Task<void> {
            Container& c = self->container();
            const bool recorded = co_await showCashMovementSheet(self->m_screen, c, kind, kShift);
            self->m_answer = recorded;
            self->m_answered = true;
        }(this, kind);
        test::settle();
        // ASSERT macros return from the function they stand in, which is why the helpers using
        // them return void.
        ASSERT_NE(sheet(), nullptr);
    }

    // The order matters: the widgets go first, while the container they were built on still
    // exists, then requests still in flight are aborted, and the container goes last. Deleting a
    // null navigator does nothing, so a test may delete it earlier if it also clears the pointer.
    void TearDown() override
    {
        delete m_navigator;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    // Null when no sheet exists in the window, which the tests also use to see that a closed sheet
    // has really been destroyed.
    CashMovementSheet* sheet() const { return m_window.findChild<CashMovementSheet*>(); }
    // Finds a widget by object name at any depth of the window, hidden ones included. Null means
    // it has not been built, so whether it shows has to be asked with isVisible(). The default
    // type is enough for that question.
    template <class W = QWidget>
    W* part(const char* name) const
    {
        return m_window.findChild<W*>(QString::fromLatin1(name));
    }
    QPushButton* record() const { return part<QPushButton>("recordButton"); }
    // Clicks the sheet's keypad one button per character: "300" clicks key3, key0, key0. The
    // digits count piastres, so 300 is stored as 300 piastres, or 3.00 EGP. Each character must
    // have a button on the keypad.
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            sheet()->findChild<QPushButton*>(QStringLiteral("key") + key)->click();
        }
    }
    // Skips cards that exist but are hidden, so a result is one the cashier could tap. It is null
    // until the categories have loaded, and tests poll it with waitUntil() before using it.
    ExpenseCategoryCard* card(const QString& name) const
    {
        for (auto* card : m_window.findChildren<ExpenseCategoryCard*>()) {
            if (card->category().name == name && card->isVisible()) {
                return card;
            }
        }
        return nullptr;
    }
    // The same search among the item rows, which appear some time after a category is tapped.
    ExpenseItemRow* row(const QString& name) const
    {
        for (auto* row : m_window.findChildren<ExpenseItemRow*>()) {
            if (row->item().name == name && row->isVisible()) {
                return row;
            }
        }
        return nullptr;
    }
    // An empty string stands both for no snack bar and for one that is hidden.
    QString snackBar() const
    {
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Reads the till's database rather than the sheet, so it shows what was stored. Ordering by
    // rowid puts the first recorded movement at index 0.
    std::vector<CashMovementRow> movements()
    {
        return test::await(container().read(appDatabaseProvider).run([](Sql& sql) {
            return sql.select<CashMovementRow>("ORDER BY rowid");
        }));
    }
    AddExpenseItemDialog* dialog() const { return m_window.findChild<AddExpenseItemDialog*>(); }
    // Opens the dialog straight on the screen, without a sheet, for the category ec_supplies. As
    // in open(), the coroutine waits in the background and m_created is assigned only once the
    // dialog has closed.
    void openDialog()
    {
        [](CashMovementSheetTest* self) -> QCoro::Task<void> {
            Container& c = self->container();
            self->m_created = co_await showAddExpenseItemDialog(self->m_screen, c, QStringLiteral("ec_supplies"));
        }(this);
        test::settle();
        ASSERT_NE(dialog(), nullptr);
    }
    // True for none as well as for a finished check, so it tells that a check is over only once
    // one has begun. The dialog must be open.
    bool settled() const { return dialog()->status() != ExpenseItemStatus::checking; }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    // Deleted by TearDown(), so a test that deletes it itself must set it to null.
    Navigator* m_navigator = nullptr;
    test::StandInScreen* m_screen = nullptr;
    // Empty until the sheet has closed, then true if it reported a recorded movement and false if
    // it was dismissed or taken away.
    std::optional<bool> m_answer;
    bool m_answered = false;
    // Still empty while the dialog is open, which tells a refused save from a finished one.
    std::optional<ExpenseItem> m_created;
};

// Googletest wants one fixture class per suite, so these empty subclasses give the pickers and the
// dialog their own suite names on the same set-up.
class CashMovementPickersTest : public CashMovementSheetTest {};
class AddExpenseItemDialogTest : public CashMovementSheetTest {};

TEST_F(CashMovementSheetTest, AnExpenseNeedsItsListedItemAndStoresItsName)
{
    startTill();
    open(CashMovementKind::expense);
    ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies")) != nullptr; }));
    EXPECT_EQ(part<QLabel>("amountLabel")->text(), QStringLiteral("Amount (EGP)"));
    // The item count reaches the card later than the card itself, so it needs its own wait.
    ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies"))->detail() == "2 items"; }));
    EXPECT_EQ(card(QStringLiteral("Stock purchase"))->detail(), QStringLiteral("Purchase to stock"));
    tap(card(QStringLiteral("Supplies")));
    ASSERT_TRUE(test::waitUntil([this] { return row(QStringLiteral("Gas cylinder")) != nullptr; }));
    test::settle();
    // Record needs two things here: an amount above 0 and, since this category lists items, a
    // chosen one. The next steps supply them one at a time and take the choice back once.
    EXPECT_FALSE(record()->isEnabled());  // amount 0
    type(QStringLiteral("2500"));
    EXPECT_FALSE(record()->isEnabled());  // items listed, none chosen
    tap(row(QStringLiteral("Gas cylinder")));
    EXPECT_TRUE(record()->isEnabled());
    tap(row(QStringLiteral("Gas cylinder")));  // a second tap clears the choice
    EXPECT_FALSE(record()->isEnabled());
    tap(row(QStringLiteral("Gas cylinder")));
    part<QLineEdit>("noteField")->setText(QStringLiteral("for the grill"));
    // No event loop turn lies between the two clicks, so the first one has to bar the second
    // before it returns; otherwise two rows would be stored.
    record()->click();
    record()->click();  // a double tap records once
    ASSERT_TRUE(test::waitUntil([this] { return m_answered; }));
    EXPECT_EQ(m_answer, true);
    const auto rows = movements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, QStringLiteral("expense"));
    EXPECT_EQ(rows[0].amountPiastres, 2'500);
    EXPECT_EQ(rows[0].categoryId, std::optional<QString>(QStringLiteral("ec_supplies")));
    // The item's name leads the note and the typed text follows after a dash, while the category
    // is stored by its id.
    EXPECT_EQ(rows[0].note, std::optional<QString>(QStringLiteral("Gas cylinder — for the grill")));
    EXPECT_EQ(rows[0].shiftId, kShift);
}

TEST_F(CashMovementSheetTest, OnTheSmallestScreenTheAmountAndRecordStayInViewWhileTyping)
{
    startTill();
    m_window.resize(1024, 600);
    m_navigator->resize(m_window.size());
    test::settle();
    // isVisible() stays true for a widget that is clipped or scrolled out of its parent. The
    // visible region is cut by the ancestors, so its bounds equal the widget's own rectangle only
    // if all four edges show: a button 50 high with 10 cut off gives 40 and fails.
    const auto wholeInView = [](QWidget* widget) {
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    };
    for (const CashMovementKind kind : {CashMovementKind::paidIn, CashMovementKind::expense}) {
        SCOPED_TRACE(kind == CashMovementKind::expense ? "expense" : "cash in");
        open(kind);
        if (kind == CashMovementKind::expense) {
            ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies")) != nullptr; }));
            test::settle();
        }
        EXPECT_TRUE(wholeInView(record())) << record()->visibleRegion().boundingRect().height();
        type(QStringLiteral("12345"));
        test::settle();
        EXPECT_TRUE(wholeInView(part("movementAmount")));
        EXPECT_TRUE(wholeInView(record()));
        EXPECT_TRUE(wholeInView(sheet()->findChild<QPushButton*>(QStringLiteral("key5"))));
        QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
        // Waits for the sheet's destruction as well as its answer. If the old sheet were still in
        // the window in the next round, sheet() could return it instead of the new one.
        ASSERT_TRUE(test::waitUntil([this] { return m_answered && sheet() == nullptr; }));
    }
}

TEST_F(CashMovementSheetTest, CustomAfterAPurchaseCategoryIsAPlainCustomExpense)
{
    startTill();
    open(CashMovementKind::expense);
    ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Stock purchase")) != nullptr; }));
    tap(card(QStringLiteral("Stock purchase")));
    EXPECT_TRUE(part("stockItemPicker")->isVisible());
    // The till's inventory mirror starts empty; the catalogue copied from the cloud fills the picker with
    // the tenant's nine active items.
    ASSERT_TRUE(test::waitUntil([this] {
        const auto* items = part<QComboBox>("stockItemCombo");
        return items && items->isVisible() && items->count() == 9;
    }));
    // The notice for an empty picker may never have been built or may be hidden; both mean the
    // cashier does not see it.
    const auto* none = part<QLabel>("noStockItems");
    EXPECT_TRUE(none == nullptr || !none->isVisible());
    EXPECT_FALSE(part("expenseItemList")->isVisible());
    // Ticking the box takes away both the stock picker and the category grid, although a purchase
    // category was tapped before.
    part<QCheckBox>("customExpenseBox")->setChecked(true);
    EXPECT_FALSE(part("stockItemPicker")->isVisible());
    EXPECT_FALSE(part("categoryGrid")->isVisible());
    type(QStringLiteral("300"));
    // An amount alone is not enough for a custom expense; it also needs the name typed in the next
    // step.
    EXPECT_FALSE(record()->isEnabled());
    part<QLineEdit>("customNameField")->setText(QStringLiteral("Ice"));
    record()->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answered; }));
    const auto rows = movements();
    ASSERT_EQ(rows.size(), 1u);
    // The category tapped earlier must not leak into the row: it is stored without one, and the
    // typed name is the whole note.
    EXPECT_EQ(rows[0].categoryId, std::nullopt);
    EXPECT_EQ(rows[0].note, std::optional<QString>(QStringLiteral("Ice")));
}

TEST_F(CashMovementSheetTest, ATreasuryTopUpIsReportedFirstAndOfflineRecordsNothing)
{
    // The second argument starts the till with its back end down, so the top-up cannot be
    // reported.
    startTill(kAll, true);
    open(CashMovementKind::paidIn);
    ASSERT_TRUE(test::waitUntil([this] { return part<QComboBox>("topUpSourceCombo") != nullptr; }));
    auto* sources = part<QComboBox>("topUpSourceCombo");
    EXPECT_EQ(sources->count(), 3);  // the float, Main safe, Petty cash; the deleted safe is left out
    const int main = sources->findData(QStringLiteral("tr_main"));
    sources->setCurrentIndex(main);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it to stand for the cashier's pick.
    emit sources->activated(main);
    type(QStringLiteral("10000"));
    record()->click();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QString::fromUtf8(texts::actionNeedsInternet.en));
    // The report to the server comes before the local row, so a failed report leaves nothing
    // stored. The sheet stays open with its chosen source and an enabled Record button, and the
    // cashier can try again.
    EXPECT_TRUE(movements().empty());
    EXPECT_FALSE(m_answered);
    EXPECT_TRUE(record()->isEnabled());
    EXPECT_EQ(sheet()->form().topUpSourceId, std::optional<QString>(QStringLiteral("tr_main")));
}

TEST_F(CashMovementSheetTest, ATreasuryTopUpOnlineStoresWhereTheCashCameFrom)
{
    startTill();
    open(CashMovementKind::paidIn);
    ASSERT_TRUE(test::waitUntil([this] { return part<QComboBox>("topUpSourceCombo") != nullptr; }));
    auto* sources = part<QComboBox>("topUpSourceCombo");
    // Looks the source up by its id, so the test does not depend on the order of the list or on
    // the text shown.
    const int main = sources->findData(QStringLiteral("tr_main"));
    sources->setCurrentIndex(main);
    emit sources->activated(main);
    type(QStringLiteral("10000"));
    record()->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answered; }));
    EXPECT_EQ(m_answer, true);
    const auto rows = movements();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, QStringLiteral("paid_in"));
    // The name of the source, not its id, is what the note keeps.
    EXPECT_EQ(rows[0].note, std::optional<QString>(QStringLiteral("From Main safe")));
}

TEST_F(CashMovementSheetTest, DismissedDuringAConfirmStillRecords)
{
    startTill({QStringLiteral("pos.cash.paid_in")});
    open(CashMovementKind::paidIn);
    EXPECT_FALSE(part("topUpSourcePicker")->isVisible());  // no permission to take from a treasury
    type(QStringLiteral("300"));
    record()->click();
    // Escape arrives before the event loop has turned again after the click, so the sheet closes
    // while the confirm is still under way.
    QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([this] { return m_answered; }));
    // The sheet answers false because it was dismissed, yet the movement is still written. The
    // answer and the row come independently, so the row gets its own wait.
    EXPECT_EQ(m_answer, false);
    ASSERT_TRUE(test::waitUntil([this] { return movements().size() == 1; }));
    EXPECT_EQ(movements()[0].amountPiastres, 300);
}

TEST_F(CashMovementPickersTest, ANewItemIsChosenMarkedNewAndNotCountedOnItsCard)
{
    startTill();
    open(CashMovementKind::expense);
    ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies")) != nullptr; }));
    tap(card(QStringLiteral("Supplies")));
    ASSERT_TRUE(test::waitUntil([this] { return row(QStringLiteral("Gas cylinder")) != nullptr; }));
    part<QPushButton>("addItemButton")->click();
    test::settle();
    ASSERT_NE(dialog(), nullptr);
    part<QLineEdit>("itemNameField")->setText(QStringLiteral("Mops"));
    part<QLineEdit>("itemCodeField")->setText(QStringLiteral("   "));
    // Saving is possible only after the name's check has come back as permitted.
    ASSERT_TRUE(test::waitUntil([this] { return dialog()->canSave(); }));
    part<QPushButton>("saveButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return row(QStringLiteral("Mops")) != nullptr; }));
    test::settle();
    const ExpenseItemRow* mops = row(QStringLiteral("Mops"));
    // isVisibleTo() asks whether the badge would show whenever its row does, so the state of the
    // widgets around the row does not matter.
    EXPECT_TRUE(mops->findChild<QLabel*>(QStringLiteral("newBadge"))->isVisibleTo(mops));
    EXPECT_FALSE(mops->findChild<QLabel*>(QStringLiteral("itemCode"))->isVisibleTo(mops));  // a blank code is none
    EXPECT_EQ(sheet()->form().itemName, std::optional<QString>(QStringLiteral("Mops")));
    // The form counts the two listed items and the new one, 2 + 1 = 3, while the card goes on
    // showing 2.
    EXPECT_EQ(sheet()->form().listedItemCount, 3);
    EXPECT_EQ(card(QStringLiteral("Supplies"))->detail(), QStringLiteral("2 items"));
    ASSERT_FALSE(sheet()->form().addedItems.isEmpty());
    EXPECT_EQ(sheet()->form().addedItems[0].code, std::nullopt);  // a code of spaces is no code
}

TEST_F(CashMovementSheetTest, ItsNewItemDialogGoesWithIt)
{
    startTill();
    open(CashMovementKind::expense);
    ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies")) != nullptr; }));
    tap(card(QStringLiteral("Supplies")));
    ASSERT_TRUE(test::waitUntil([this] { return part<QPushButton>("addItemButton") != nullptr; }));
    part<QPushButton>("addItemButton")->click();
    test::settle();
    ASSERT_NE(dialog(), nullptr);
    m_navigator->pop();  // the screen under the sheet goes, as when the session is taken over
    test::settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(dialog(), nullptr);
    // An answer of false, rather than none, shows that the coroutine waiting on the sheet was
    // resumed and not left hanging when its screen went.
    EXPECT_EQ(m_answer, false);
}

TEST_F(AddExpenseItemDialogTest, ALateAnswerForAShorterNameIsDropped)
{
    startTill();
    openDialog();
    auto* name = part<QLineEdit>("itemNameField");
    name->setText(QStringLiteral("Cleaning supplies"));  // taken
    // Both names are set with no event loop turn between them. An answer for the first would say
    // the name is taken, so if it were applied to the second the status below would be exists
    // instead of permitted.
    name->setText(QStringLiteral("Cleaning supplies pro"));
    ASSERT_TRUE(test::waitUntil([this] { return settled(); }));
    // Gives an answer that is still on its way time to arrive before the status is read.
    test::settle();
    EXPECT_EQ(dialog()->status(), ExpenseItemStatus::permitted);
    EXPECT_TRUE(dialog()->canSave());

    name->setText(QString());  // clearing resets at once, without a check
    EXPECT_EQ(dialog()->status(), ExpenseItemStatus::none);
    EXPECT_FALSE(dialog()->canSave());
    EXPECT_TRUE(part<QLabel>("statusText")->text().isEmpty());

    name->setText(QStringLiteral("Cleaning Supplies "));  // another case, a space after it
    // Case and outer spaces do not make a name new: this one still counts as the taken "Cleaning
    // supplies".
    ASSERT_TRUE(test::waitUntil([this] { return settled(); }));
    EXPECT_EQ(dialog()->status(), ExpenseItemStatus::exists);
    EXPECT_EQ(part<QLabel>("statusText")->text(), QString::fromUtf8(texts::expenseItemExists.en));
    EXPECT_FALSE(dialog()->canSave());
}

TEST_F(AddExpenseItemDialogTest, WithoutThePermissionSaveStaysOff)
{
    // The till may record expenses but has no permission to add items, so even a free name ends in
    // noPermission.
    startTill({QStringLiteral("pos.cash.expense")});
    openDialog();
    part<QLineEdit>("itemNameField")->setText(QStringLiteral("Mops"));
    ASSERT_TRUE(test::waitUntil([this] { return settled(); }));
    EXPECT_EQ(dialog()->status(), ExpenseItemStatus::noPermission);
    EXPECT_EQ(part<QLabel>("statusText")->text(), QString::fromUtf8(texts::noPermissionContactManager.en));
    EXPECT_FALSE(part<QPushButton>("saveButton")->isEnabled());
}

TEST_F(AddExpenseItemDialogTest, TheServersAlreadyExistsShowsTheTakenLine)
{
    startTill();
    openDialog();
    part<QLineEdit>("itemNameField")->setText(QStringLiteral("Mops"));
    ASSERT_TRUE(test::waitUntil([this] { return settled(); }));
    // The check has to pass before the item is written below; otherwise the dialog would refuse
    // the name itself and the save would never reach the server.
    ASSERT_TRUE(dialog()->canSave());
    // Another till makes the same item between the check and the save.
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral(
                                     "tenants/demo/config/expenseCategories/items/ec_supplies/expense_items/ei_mops")),
                                 {{QStringLiteral("name"), Value(QStringLiteral("Mops"))},
                                  {QStringLiteral("nameLower"), Value(QStringLiteral("mops"))},
                                  {QStringLiteral("active"), Value(true)}}));
    part<QPushButton>("saveButton")->click();
    // Waits for exists itself, because settled() is already true from the earlier check and would
    // not wait for the save's answer.
    ASSERT_TRUE(test::waitUntil([this] { return dialog()->status() == ExpenseItemStatus::exists; }));
    EXPECT_EQ(part<QLabel>("statusText")->text(), QString::fromUtf8(texts::expenseItemExists.en));
    EXPECT_FALSE(part<QPushButton>("saveButton")->isEnabled());
    EXPECT_TRUE(part<QPushButton>("cancelButton")->isEnabled());
    // The dialog is still open with nothing returned, and Cancel remains the way out.
    EXPECT_EQ(m_created, std::nullopt);
}

// A plain TEST, since the stepper needs neither a till nor a container.
TEST(CashMovementPickers, TheQuantityStepperParsesTypedTextAndStopsAtZero)
{
    QuantityStepper stepper(1);
    // Starts at a value the steps below do not expect, so a signal that never came cannot pass for
    // a 0.
    double last = -1;
    // Plays the part of an owner that writes each reported value back. The stepper must keep the
    // typed text while this happens: rewriting "02." as "2" would lose the point, and the next key
    // would make 25 instead of 2.5.
    QObject::connect(&stepper, &QuantityStepper::valueChanged, [&](double value) {
        last = value;
        stepper.setValue(value);
    });
    auto* field = stepper.findChild<QLineEdit*>(QStringLiteral("quantityField"));
    auto* minus = stepper.findChild<QPushButton*>(QStringLiteral("minusButton"));
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    minus->click();
    EXPECT_EQ(last, 0.0);
    EXPECT_EQ(field->text(), QStringLiteral("0"));
    EXPECT_FALSE(minus->isEnabled());
    QTest::keyClicks(field, QStringLiteral("2.5"));  // "02.5"
    EXPECT_EQ(last, 2.5);
    QTest::keyClicks(field, QStringLiteral(".1"));  // "02.5.1" does not parse: nothing changes
    EXPECT_EQ(last, 2.5);
    // Empties the field, because the keys are added to what it holds and "02.5.1" would go on
    // failing to parse.
    field->setText(QString());
    QTest::keyClicks(field, QStringLiteral("0.5"));
    EXPECT_EQ(last, 0.5);
    // A step is 1, so from 0.5 the minus would go below zero and is off. After a plus the value is
    // 1.5, and a step down to 0.5 is allowed again.
    EXPECT_FALSE(minus->isEnabled());
    stepper.findChild<QPushButton*>(QStringLiteral("plusButton"))->click();
    EXPECT_EQ(last, 1.5);
    EXPECT_EQ(field->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(minus->isEnabled());
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes both sheets and the dialog in both languages there.
TEST_F(CashMovementSheetTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    const auto save = [&](const QString& name) {
        test::settle();
        // Lets timers and repaints run for a moment before the window is grabbed.
        QTest::qWait(100);
        m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    };
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        // Each language gets a new till, while the window is the same for both rounds.
        startTill();
        container().read(localeProvider).setLocale(lang);
        // Set in each round, because the window would otherwise keep the right-to-left layout of
        // Arabic for the English pictures.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        open(CashMovementKind::paidIn);
        ASSERT_TRUE(test::waitUntil([this] { return part<QComboBox>("topUpSourceCombo") != nullptr; }));
        type(QStringLiteral("15000"));
        save(QStringLiteral("cash_movement_paid_in_") + lang);
        QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
        test::settle();

        open(CashMovementKind::expense);
        // The category's name is tenant data and is not translated, so the same text finds the
        // card in both languages.
        ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("Supplies")) != nullptr; }));
        tap(card(QStringLiteral("Supplies")));
        ASSERT_TRUE(test::waitUntil([this] { return row(QStringLiteral("Gas cylinder")) != nullptr; }));
        tap(row(QStringLiteral("Gas cylinder")));
        type(QStringLiteral("2500"));
        save(QStringLiteral("cash_movement_expense_") + lang);
        part<QPushButton>("addItemButton")->click();
        test::settle();
        part<QLineEdit>("itemNameField")->setText(QStringLiteral("Mops"));
        // Waits so that the picture shows the result of the name's check and not the check in
        // progress.
        ASSERT_TRUE(test::waitUntil([this] { return settled(); }));
        save(QStringLiteral("add_expense_item_") + lang);
        // The same order as in TearDown(): the widgets and open requests of this round must be
        // gone before the next startTill() replaces their container. The pointer is cleared so
        // that TearDown() does not delete it a second time.
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
    }
}

}  // namespace
}  // namespace velbay
