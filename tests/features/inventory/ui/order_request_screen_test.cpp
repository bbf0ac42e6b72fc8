// The order request screens offscreen against the emulator: the list, the new-request dialog and the
// builder, read-only and editable, and what a failed or a good save leaves on screen and in the cloud.
// Also writes their pictures in both languages to docs/screenshots (or VELBAY_SCREENSHOT_DIR).
#include "features/inventory/ui/order_request_screen.h"
#include "features/inventory/ui/new_order_request_dialog.h"
#include "features/inventory/ui/order_request_builder_screen.h"
#include "features/inventory/ui/order_suggestion_controls.h"

#include "features/inventory/order_request_form.h"
#include "features/inventory/order_requests.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/placeholder_screen.h"
#include "shared/widgets/state_page.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Both lists are permission sets for signIn(). The adjust list also holds "inventory.read",
// because the list screen shows its error state to a session without it, whatever else it holds.
const QStringList kOrderReadOnly{QStringLiteral("inventory.read")};
const QStringList kOrderAdjust{QStringLiteral("inventory.read"), QStringLiteral("inventory.adjust")};

// Builds a line with no suggestedQty or managerQty, so the quantities the tests read come from the
// form's own calculation. The id is the prefix plus the name as typed, "ii_Milk" for "Milk".
OrderRequestLineModel builderLine(const char* name, double recipe, double actual, double onHand,
                                  ItemSource source = ItemSource::purchase)
{
    OrderRequestLineModel line;
    line.itemId = QStringLiteral("ii_") + QString::fromLatin1(name);
    line.itemName = QString::fromLatin1(name);
    line.unit = QStringLiteral("kg");
    line.source = source;
    line.onHand = onHand;
    line.recipeCons = recipe;
    line.actualCons = actual;
    // Actual minus recipe, so the sign tells the direction: Milk gives 6 - 4 = 2, Bread 8 - 10 =
    // -2 and Oil 0.
    line.variance = actual - recipe;
    // Purchased items start accepted and manufactured ones skipped. Tests that need a skipped line
    // rely on Bread for this.
    line.accepted = source == ItemSource::purchase;
    return line;
}

// The line order is fixed, as the tests address Milk, Bread and Oil by index 0, 1 and 2. The
// expected quantities follow (consumption - on hand) * (1 + buffer / 100): with the higher basis
// and 20% Milk gives (6 - 1) * 1.2 = 6. A change to any number here changes expectations in
// several tests.
OrderRequestModel builderRequest(OrderRequestStatus status)
{
    // Designated initializers have to follow the order in which the model declares its fields.
    return {.id = QStringLiteral("or_screen"),
            .tenantId = QStringLiteral("t1"),
            .branchId = QStringLiteral("br1"),
            .createdBy = QStringLiteral("u1"),
            .status = status,
            .bufferPct = 20,
            .suggestionBasis = SuggestionBasis::higher,
            .lines = {builderLine("Milk", 4, 6, 1), builderLine("Bread", 10, 8, 2, ItemSource::manufactured),
                      builderLine("Oil", 3, 3, 5)}};
}

TEST(OrderRequestFormTest, ATypedQuantityThatIsNoPositiveNumberSavesAsZero)
{
    // Spaces around a number and a bare point before or after the digits are accepted. Signs,
    // exponents and a second point make the whole text 0 instead of a partial number, so "1.2.3"
    // does not become 1.2 and "1e3" does not become 1000.
    const std::pair<const char*, double> cases[] = {{"2.5", 2.5}, {" 7 ", 7}, {".5", 0.5}, {"3.", 3},  {"1.2.3", 0},
                                                    {"", 0},      {".", 0},   {"-3", 0},   {"1e3", 0}, {"abc", 0}};
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_DOUBLE_EQ(parseOrderQuantity(QString::fromLatin1(typed)), saved);
    }
    // Too many digits for a double is no quantity either.
    EXPECT_EQ(parseOrderQuantity(QString(400, QLatin1Char('9'))), 0);

    OrderRequestForm form(builderRequest(OrderRequestStatus::draft), true);
    // An unusable text changes only the manager's quantity: the suggestion stays at 6 beside it,
    // and the line stays accepted with a quantity of 0.
    form.setQuantityText(0, QStringLiteral("1.2.3"));
    form.setAccepted(2, false);
    const QList<OrderRequestLineModel> lines = form.linesToSave();
    EXPECT_EQ(lines[0].managerQty, 0);
    EXPECT_DOUBLE_EQ(lines[0].suggestedQty, 6);
    EXPECT_FALSE(lines[2].accepted);
    EXPECT_EQ(lines[1].itemName, QStringLiteral("Bread"));
    const OrderRequestForm::Counts counts = form.counts();
    // The counts overlap, so they add up to 4 for three lines: Milk is accepted, Bread and Oil are
    // skipped, and Bread is counted again as factory because it is manufactured.
    EXPECT_EQ(counts.accepted, 1);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(counts.factory, 1);
}

// Holds a real window with a navigator, on which each test pushes screens as the app would. Tests
// sign in first, then open screens, and look screens up through the navigator's top, since saving
// or generating changes what is on top.
class OrderRequestScreenTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // set-up would go on in a skipped test.
        if (IsSkipped()) {
            return;
        }
        // The expected texts are English, so the language is set before any screen is built.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_window.resize(1024, 700);
        m_navigator = new Navigator;
        m_window.setCentralWidget(m_navigator);
        // snackBar() relies on isVisible(), which is false for every child of a window that has
        // not been shown.
        m_window.show();
        // A plain screen at the bottom gives the tests something to pop back to, and makes
        // builder() return null while no builder is open.
        m_navigator->push(new PlaceholderScreen(container(), QStringLiteral("InventoryScreen")));
    }

    Container& container() { return m_cloud->container(); }
    // Can be called again within a test to replace the permissions; screens opened afterwards are
    // then checked against the new set.
    void signIn(const QStringList& permissions)
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"), permissions);
    }
    // Stores one purchased and two manufactured items, plus a sale of 4 kg of Milk. Has to run
    // before a request is generated, because the lines and the Milk suggestion are expected to
    // come from this data.
    void putCatalogue()
    {
        const auto item = [](const char* name, const char* source) {
            return cloud::Map{{QStringLiteral("name"), QString::fromLatin1(name)},
                              {QStringLiteral("unit"), QStringLiteral("kg")},
                              {QStringLiteral("active"), true},
                              {QStringLiteral("source"), QString::fromLatin1(source)}};
        };
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_milk"), item("Milk", "purchase"));
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_bread"), item("Bread", "manufactured"));
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_sauce"), item("Sauce", "manufactured"));
        // A sale is a negative delta, so -4 counts as 4 used. The time is taken from the
        // emulator's clock, one hour back (3'600'000 ms), so the movement is recent by that clock.
        m_cloud->put(QStringLiteral("tenants/t1/stock_movements/mv1"),
                     {{QStringLiteral("branchId"), QStringLiteral("br1")},
                      {QStringLiteral("itemId"), QStringLiteral("ii_milk")},
                      {QStringLiteral("delta"), -4.0},
                      {QStringLiteral("reason"), QStringLiteral("sale")},
                      {QStringLiteral("createdAt"), m_cloud->clock().nowMs() - 3'600'000}});
    }
    // Null when the top screen is of another type, which is how the tests wait for the builder to
    // open or close.
    OrderRequestBuilderScreen* builder() const { return qobject_cast<OrderRequestBuilderScreen*>(m_navigator->top()); }
    // Skips the list and the dialog and takes mayEdit directly, so the editable state can be
    // tested apart from the session's permissions.
    OrderRequestBuilderScreen* openBuilder(OrderRequestStatus status, bool mayEdit)
    {
        auto* screen = new OrderRequestBuilderScreen(container(), builderRequest(status), mayEdit);
        m_navigator->push(screen);
        return screen;
    }
    NewOrderRequestDialog* dialog() const { return m_window.findChild<NewOrderRequestDialog*>(); }
    // Gives the text of the first visible notice, or an empty string when there is none. Hidden
    // bars can still be children of the window, so finding one is not enough.
    QString snackBar() const
    {
        for (const QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            if (bar->isVisible()) {
                return bar->text();
            }
        }
        return {};
    }
    // Pushes the list of the session's branch.
    OrderRequestScreen* openList()
    {
        auto* list = new OrderRequestScreen(container());
        m_navigator->push(list);
        return list;
    }
    // The dialog and the builder both appear after a wait, so each is polled for before it is
    // used. ASSERT_TRUE needs a void function and returns from this helper only, not from the
    // calling test.
    void generate(OrderRequestScreen* list)
    {
        list->openNew(QStringLiteral("br1"));
        ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
        dialog()->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
    }
    // Saves the window as name.png in the folder from the environment or, when that is unset or
    // empty, in docs/screenshots next to the test sources' folder. mkpath() also succeeds when the
    // folder exists.
    void shoot(const QString& name)
    {
        const QString asked = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
        const QString folder = asked.isEmpty() ? QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/screenshots") : asked;
        QDir().mkpath(folder);
        // The last language's notice is not part of this picture.
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();
        }
        // Hiding the notices and showing a screen both leave layout and paint events pending, so
        // they are worked off before the window is grabbed.
        test::settle();
        QTest::qWait(100);
        EXPECT_TRUE(m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    QMainWindow m_window;
    // Owned by m_window, since setCentralWidget() takes ownership, so it is not deleted here.
    Navigator* m_navigator = nullptr;
};

TEST_F(OrderRequestScreenTest, ReadOnlyWithoutAdjustOrForARequestPastDraft)
{
    struct Case {
        const char* what;
        OrderRequestStatus status;
        bool mayEdit;
        bool editable;
    };
    // Only a draft together with mayEdit is editable; every other row breaks one of the two
    // conditions.
    const Case cases[] = {
        {"a draft, may adjust", OrderRequestStatus::draft, true, true},
        {"a draft, may only read", OrderRequestStatus::draft, false, false},
        {"submitted", OrderRequestStatus::submitted, true, false},
        {"reviewed", OrderRequestStatus::reviewed, true, false},
        {"dispatched", OrderRequestStatus::dispatched, true, false},
    };
    signIn(kOrderAdjust);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderRequestBuilderScreen* screen = openBuilder(c.status, c.mayEdit);
        // A read-only builder does not create the suggestion controls and the two save buttons at
        // all, while the fields and chips exist but are disabled.
        EXPECT_EQ(screen->suggestion() != nullptr, c.editable);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("submitButton")) != nullptr, c.editable);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("saveDraftButton")) != nullptr, c.editable);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(screen->quantityField(i)->isEnabled(), c.editable);
            EXPECT_EQ(screen->acceptChip(i)->isEnabled(), c.editable);
        }
        // An inert chip keeps its mark.
        screen->acceptChip(0)->click();
        // Milk starts accepted. In an editable builder the click turns it to skipped, and in a
        // read-only one click() on a disabled button does nothing, so accepted is expected to be
        // the opposite of editable.
        EXPECT_EQ(screen->form().accepted(0), !c.editable);
        m_navigator->pop();
    }

    // Without "inventory.adjust" the list offers no new request.
    signIn(kOrderReadOnly);
    OrderRequestScreen* list = openList();
    EXPECT_TRUE(list->addButton()->isHidden());
    // The page reaches its empty state only once loading has finished, so this is waited for. No
    // request is stored in this test.
    ASSERT_TRUE(test::waitUntil([list] { return list->page()->state() == StatePage::State::empty; }));
    m_navigator->pop();

    // Without "inventory.read" only the failure message.
    signIn({});
    list = openList();
    // Checked without a wait: the missing permission is known as soon as the screen is built.
    EXPECT_EQ(list->page()->state(), StatePage::State::error);
    EXPECT_TRUE(list->addButton()->isHidden());
}

TEST_F(OrderRequestScreenTest, BasisAndBufferOverwriteEveryQuantity)
{
    signIn(kOrderAdjust);
    OrderRequestBuilderScreen* screen = openBuilder(OrderRequestStatus::draft, true);
    QLineEdit* milk = screen->quantityField(0);
    EXPECT_EQ(milk->text(), QStringLiteral("6"));
    // Oil used exactly what its recipes say, and a variance of zero is shown as a dash instead of
    // 0.
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("lineVariance"))[2]->text(), QStringLiteral("Variance: —"));
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("lineVariance"))[1]->text(), QStringLiteral("Variance: -2"));
    screen->suggestion()->chooseBasis(SuggestionBasis::recipe);
    // Only the basis changed, so the 20% buffer still applies: (4 - 1) * 1.2 = 3.60. Whole
    // quantities show no decimals, as the 6 above.
    EXPECT_EQ(milk->text(), QStringLiteral("3.60"));

    // Typed quantities, of a skipped line too, give way to the next suggestion.
    QLineEdit* bread = screen->quantityField(1);
    ASSERT_FALSE(screen->form().accepted(1));
    // Typing adds to the text already there, so the suggestion is removed first.
    bread->clear();
    QTest::keyClicks(bread, QStringLiteral("9x9"));  // only digits and points get in
    EXPECT_EQ(bread->text(), QStringLiteral("99"));
    QTest::keyClicks(milk, QStringLiteral("1"));
    screen->suggestion()->slider()->setValue(0);
    // The basis is still recipe and the buffer is now 0: Milk gives 4 - 1 = 3 and Bread 10 - 2 =
    // 8, with the typed digits gone from both.
    EXPECT_EQ(milk->text(), QStringLiteral("3"));
    EXPECT_EQ(bread->text(), QStringLiteral("8"));
    EXPECT_EQ(screen->form().buffer(), 0);
}

TEST_F(OrderRequestScreenTest, ANewRequestOpensItsBuilderAndAFailedSaveKeepsIt)
{
    putCatalogue();
    signIn(kOrderAdjust);
    OrderRequestScreen* list = openList();
    ASSERT_TRUE(test::waitUntil([list] { return list->page()->state() == StatePage::State::empty; }));
    generate(list);
    OrderRequestBuilderScreen* screen = builder();
    // The indexes below depend on these three lines being sorted as Bread, Milk, Sauce, not in the
    // order the items matter to the test.
    ASSERT_EQ(screen->form().lines().size(), 3);
    // Bread and Sauce count both as skipped and as factory, hence 2 and 2 beside the one accepted
    // Milk.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("builderCounts"))->text(),
              QStringLiteral("1 Accepted · 2 Skip · 2 Factory"));
    EXPECT_EQ(screen->acceptChip(0)->text(), QStringLiteral("Skip"));     // Bread, manufactured
    EXPECT_EQ(screen->quantityField(1)->text(), QStringLiteral("4.80"));  // Milk: 4 used, 20% more

    // Another till submitted the request meanwhile: the save is refused and nothing typed is lost.
    const QString path = QStringLiteral("tenants/t1/order_requests/") + screen->form().request().id;
    // A merge changes the status alone and leaves the stored lines as they were, while the open
    // builder still holds its draft.
    m_cloud->merge(path, {{QStringLiteral("status"), QStringLiteral("submitted")}});
    screen->quantityField(1)->clear();
    QTest::keyClicks(screen->quantityField(1), QStringLiteral("7.5"));
    screen->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    // The same builder object has to be on top, not a new one with reloaded lines, and its button
    // works again so the user can retry.
    EXPECT_EQ(builder(), screen);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("submitButton"))->isEnabled());
    EXPECT_EQ(screen->quantityField(1)->text(), QStringLiteral("7.5"));

    // Back to draft (by the back office): the save goes through and the builder closes.
    m_cloud->merge(path, {{QStringLiteral("status"), QStringLiteral("draft")}});
    screen->findChild<QPushButton*>(QStringLiteral("saveDraftButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return builder() == nullptr; }));
    // snackBar() returns the first visible notice, so this also requires that the earlier failure
    // message is gone.
    EXPECT_EQ(snackBar(), QStringLiteral("Draft saved."));
    const OrderRequestModel stored = OrderRequestModel::fromFirestore(QStringLiteral("x"), m_cloud->get(path).data);
    // Read back from the cloud, not from the screen, to show that the quantity typed before the
    // refused save is the one stored. 7.5 is exact in binary, so plain equality is enough.
    EXPECT_EQ(stored.lines[1].managerQty, 7.5);
    // The list was under the builder all along and is now the top screen; it gets its new tile
    // only after its data has updated, so the tile is polled for.
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(), 10'000, [this] {
        return m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).size() == 1;
    }));
    EXPECT_EQ(m_navigator->top()->findChild<QLabel*>(QStringLiteral("requestSummary"))->text(),
              QStringLiteral("3 · Draft"));
}

TEST_F(OrderRequestScreenTest, Screenshots)
{
    putCatalogue();
    signIn(kOrderAdjust);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        container().read(localeProvider).setLocale(language);
        // Arabic runs right to left. The window's direction is set before the screens are opened,
        // so that they are laid out that way.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        // Removes the read-only builder and the list left by the previous language, so the next
        // pass starts from the same stack.
        m_navigator->clearTo(new PlaceholderScreen(container(), QStringLiteral("InventoryScreen")));
        OrderRequestScreen* list = openList();
        // Repeats the steps of generate() because the dialog has to be photographed before its
        // button is clicked.
        list->openNew(QStringLiteral("br1"));
        ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
        shoot(QStringLiteral("order_request_new_") + language);
        dialog()->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
        shoot(QStringLiteral("order_request_builder_") + language);
        builder()->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() == nullptr; }));
        ASSERT_TRUE(test::pollUntil(m_cloud->clock(), 10'000, [this, language] {
            // Both passes use the same emulator data, so the English request is still listed when
            // the Arabic one is added: 1 tile, then 2.
            const int expected = language == QLatin1String("en") ? 1 : 2;
            return m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).size() == expected;
        }));
        shoot(QStringLiteral("order_requests_list_") + language);
        // Each listed request has been submitted by now, so whichever tile comes first opens a
        // read-only builder.
        QTest::mouseClick(m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).first(),
                          Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
        EXPECT_FALSE(builder()->form().editable());
        shoot(QStringLiteral("order_request_readonly_") + language);
    }
}

}  // namespace
}  // namespace velbay
