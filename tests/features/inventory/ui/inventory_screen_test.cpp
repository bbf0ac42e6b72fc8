// The inventory home offscreen over a real database file, with the real manager approval (PIN 111111 of the
// demo tenant on the local back end): the layout each permission gives, the search, the product rows, the
// adjustment with its approval and audit entry, the ingredients and their details, and the screenshots.
#include "features/inventory/ui/inventory_screen.h"
#include "features/supply/ui/order_request_screen.h"
#include "features/supply/ui/warehouse_screen.h"

#include "core/db/app_database_provider.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/tables/stock_movements_table.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/inventory/inventory_items.h"
#include "features/inventory/ui/inventory_lists.h"
#include "features/inventory/ui/stocktake_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/inventory_till_test.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"
#include "support/text_ink.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <string_view>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Drives the inventory home through its widgets, found by object name in the test window, and
// checks both what the screen shows and what the database holds. A test starts a till with the
// permissions and language it needs, opens the screen and waits, because loading, approval and
// writes finish through the event loop. The helpers form a chain: typeAdjustment() opens the
// dialog through tapRow() and fills it, press() confirms, and approve() answers the approval that
// follows. open() sets m_screen, which the model helpers read, so it comes before them. A test
// that starts several tills deletes the navigator before it resets the till.
const QStringList kReadAndTransfer{QStringLiteral("inventory.read"), QStringLiteral("inventory.transfer")};

// How many rows of column x hold text's ink: a minus is a few rows high, a digit most of the line.
int inkRows(const QImage& image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Lightness runs from 0 to 255; below 160 takes in dark text with the darker part of its
        // smoothed edges, and leaves a light background out.
        rows += QColor(image.pixel(x, y)).lightness() < 160 ? 1 : 0;
    }
    return rows;
}

// Every text a widget under `root` shows: labels, buttons, fields, tooltips and the rows of item views.
QStringList shownTexts(const QWidget* root)
{
    QStringList shown;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        shown << label->text();
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        shown << button->text() << button->toolTip();
    }
    for (const QLineEdit* field : root->findChildren<QLineEdit*>()) {
        shown << field->text() << field->placeholderText();
    }
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        // A view without a model adds nothing.
        for (int row = 0; model && row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                // A row can carry more texts than its display text, so the first two roles past
                // UserRole are read too; a role without data gives an empty string.
                for (const int role : {int(Qt::DisplayRole), int(Qt::UserRole + 1), int(Qt::UserRole + 2)}) {
                    shown << model->index(row, column).data(role).toString();
                }
            }
        }
    }
    return shown;
}

// What the screen tests share on top of the till fixture. part(), productPage(), adjustDialog()
// and approval() search the window on each call and return null when they find nothing, so the
// tests use them both to act on a widget and to check that it has closed. Pointers got from them
// should not be kept across a step that may close the dialog.
class InventoryScreenTest : public test::InventoryTillTest {
protected:
    // The default permissions give the tabs and both order buttons, so a test about something else
    // need not name them.
    void startTill(const QStringList& permissions = kReadAndTransfer, const char* language = "en")
    {
        startCashierTill(
            permissions, false, language,
            {.size = {900, 760}, .languageDirection = true, .appFlow = true, .below = QStringLiteral("Hub")});
    }

    // Reads one page of up to 100 rows, plenty for tests that queue six at most, and blocks until
    // the database has answered.
    std::vector<SyncQueueRow> queued()
    {
        const auto reading = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 100).rows; };
        return test::await(db().run(reading));
    }

    // Builds a new screen on each call, so opening again after a pop shows what outlives a screen.
    // After a pop or a deleted navigator, call this again before using m_screen or the helpers
    // that read it.
    InventoryScreen* open()
    {
        m_screen = new InventoryScreen(container(), watchInventoryProducts(container()));
        m_navigator->push(m_screen);
        test::settle();
        return m_screen;
    }
    // Waits until the product list is no longer loading.
    bool productsLoaded()
    {
        return test::waitUntil([this] { return !m_screen->products().products().isLoading(); });
    }
    template <class W = QWidget>
    W* part(const char* name) const
    {
        return m_window.findChild<W*>(QString::fromLatin1(name));
    }
    // The window can hold several state pages, so the one of the products is recognised by the
    // object name of its empty message.
    StatePage* productPage() const
    {
        for (StatePage* page : m_window.findChildren<StatePage*>()) {
            if (page->emptyMessage()->objectName() == QLatin1String("inventoryProductsEmpty")) {
                return page;
            }
        }
        return nullptr;
    }
    // Names in model order; the tests compare the whole list, so a wrong order fails as well as a
    // wrong name.
    QStringList productNames() const
    {
        QStringList names;
        for (int row = 0; row < m_screen->productModel().rowCount(); ++row) {
            names << m_screen->productModel().index(row, 0).data().toString();
        }
        return names;
    }
    // Clicks the middle of the row on the viewport, because a list view takes its mouse events
    // there and visualRect() is in viewport coordinates. The list must be on the tab being shown,
    // which is why tests switch tabs before they tap an ingredient.
    void tapRow(const char* listName, int row)
    {
        auto* list = part<QListView>(listName);
        // A failed ASSERT returns from this helper only; the test that called it runs on.
        ASSERT_NE(list, nullptr);
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        test::settle();
    }
    // The dialog is reached through its title label, whose parent is the dialog's frame. Null
    // means that it is closed.
    QFrame* adjustDialog() const
    {
        auto* title = part<QLabel>("adjustTitle");
        return title ? qobject_cast<QFrame*>(title->parentWidget()) : nullptr;
    }
    // Opens the adjust dialog of the product at `row` and types into it.
    void typeAdjustment(int row, const QString& delta, int reasonIndex = 0, const QString& notes = {})
    {
        tapRow("inventoryProductList", row);
        ASSERT_NE(adjustDialog(), nullptr);
        // The delta is typed key by key, since setText() would go past the checks a line edit
        // makes on keys, and one test relies on letters being refused. The reason and the notes
        // are set directly.
        part<QLineEdit>("adjustDeltaField")->clear();
        QTest::keyClicks(part<QLineEdit>("adjustDeltaField"), delta);
        part<QComboBox>("adjustReasonField")->setCurrentIndex(reasonIndex);
        part<QPlainTextEdit>("adjustNotesField")->setPlainText(notes);
    }
    void press(const char* name)
    {
        ASSERT_NE(part<QPushButton>(name), nullptr) << name;
        // click() does nothing on a disabled button, so tests that depend on confirming again
        // check isEnabled() first.
        part<QPushButton>(name)->click();
        test::settle();
    }
    ManagerOverrideModal* approval() const { return m_window.findChild<ManagerOverrideModal*>(); }
    // Waits for the approval, gives the reason, then taps the PIN on the buttons named "key" plus
    // the digit. No button is pressed after the sixth digit and the outcome is not awaited, so
    // callers wait for the stock or the snack bar themselves.
    void approve(const QString& reason = QStringLiteral("expired"))
    {
        ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
        approval()->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->setPlainText(reason);
        for (const QChar digit : QStringLiteral("111111")) {
            approval()->findChild<QPushButton*>(QStringLiteral("key") + digit)->click();
        }
    }
    // Empty when there is no bar, so a test can check for silence as well as for a message.
    QString snackBar() const
    {
        auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    InventoryScreen* m_screen = nullptr;
};

TEST_F(InventoryScreenTest, EachPermissionGivesItsLayout)
{
    struct Case {
        QStringList permissions;
        bool tabs;
        bool orderRequests;
        bool warehouse;
    };
    // inventory.read brings the tabs and the order requests. Warehouse orders take
    // inventory.transfer on top of it: transfer alone leaves the bare product list. "*" stands for
    // all of them.
    const Case cases[] = {
        {{QStringLiteral("inventory.transfer")}, false, false, false},
        {{QStringLiteral("inventory.read")}, true, true, false},
        {kReadAndTransfer, true, true, true},
        {{QStringLiteral("*")}, true, true, true},
    };
    for (const Case& c : cases) {
        startTill(c.permissions);
        open();
        const QString label = c.permissions.join(QLatin1Char(','));
        EXPECT_EQ(part<QTabWidget>("inventoryTabs") != nullptr, c.tabs) << label.toStdString();
        EXPECT_NE(part("inventoryProductList"), nullptr) << label.toStdString();
        EXPECT_EQ(part("orderRequestsButton") != nullptr, c.orderRequests) << label.toStdString();
        EXPECT_EQ(part("warehouseOrdersButton") != nullptr, c.warehouse) << label.toStdString();
        if (c.tabs) {
            EXPECT_EQ(part<QTabWidget>("inventoryTabs")->tabText(1), QStringLiteral("Ingredients"));
        }
        // The screens were built on the till, so the navigator holding them goes first. The
        // pointer is cleared so that it does not dangle until the next startTill().
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }

    // The actions lead, through the app's flow, to their screens on top of this one.
    startTill();
    open();
    part<QToolButton>("orderRequestsButton")->click();
    EXPECT_NE(qobject_cast<OrderRequestScreen*>(m_navigator->top()), nullptr);
    // Back to the inventory screen, where the other button is.
    m_navigator->pop();
    part<QToolButton>("warehouseOrdersButton")->click();
    EXPECT_NE(qobject_cast<WarehouseScreen*>(m_navigator->top()), nullptr);
}

TEST_F(InventoryScreenTest, TheSearchNarrowsTheListAndOutlivesTheScreen)
{
    startTill();
    // Stored out of alphabetical order, so the sorted names expected below must come from the list
    // itself.
    storeProducts({test::stockedProduct("p_chicken", "Chicken shawarma", "شاورما فراخ", 5),
                   test::stockedProduct("p_tea", "Tea", "شاي", 5),
                   test::stockedProduct("p_beef", "Beef burger", "برجر لحم", 5)});
    open();
    ASSERT_TRUE(productsLoaded());
    EXPECT_EQ(productNames(), (QStringList{"Beef burger", "Chicken shawarma", "Tea"}));
    struct Case {
        const char* query;
        QStringList names;
    };
    // The query is trimmed, ignores case and matches inside a name: " bur " finds "Beef burger".
    // Both names are searched whatever the language shown, so Arabic text finds products on this
    // English till.
    const Case cases[] = {
        {"CHICKEN", {"Chicken shawarma"}},
        {" bur ", {"Beef burger"}},
        {"شاي", {"Tea"}},
        {"فراخ", {"Chicken shawarma"}},
        {"pizza", {}},
        {"", {"Beef burger", "Chicken shawarma", "Tea"}},
    };
    auto* search = part<QLineEdit>("inventorySearch");
    for (const Case& c : cases) {
        // The names are read right after setText() without a wait, so the filter has to act at
        // once.
        search->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(productNames(), c.names) << c.query;
        const bool empty = c.names.isEmpty();
        EXPECT_EQ(productPage()->state() == StatePage::State::empty, empty) << c.query;
        if (empty) {
            // A search without hits shows the same message as a branch without products.
            EXPECT_EQ(part<QLabel>("inventoryProductsEmpty")->text(),
                      QStringLiteral("No products in this branch yet."));
        }
    }

    // Closed and opened again, the last query still applies and the field shows it.
    search->setText(QStringLiteral("tea"));
    m_navigator->pop();
    test::settle();
    // This is a new screen, so the query can only come from something kept outside the old one.
    open();
    ASSERT_TRUE(productsLoaded());
    EXPECT_EQ(part<QLineEdit>("inventorySearch")->text(), QStringLiteral("tea"));
    EXPECT_EQ(productNames(), (QStringList{"Tea"}));

    // The shown row follows its product renamed while the search shows it, and leaves when renamed out of it.
    storeProducts({test::stockedProduct("p_tea", "Green tea", "شاي أخضر", 5)});
    EXPECT_TRUE(test::waitUntil([this] { return productNames() == QStringList{"Green tea"}; }));
    storeProducts({test::stockedProduct("p_tea", "Mint", "نعناع", 5)});
    EXPECT_TRUE(test::waitUntil([this] { return productNames().isEmpty(); }));
}

TEST_F(InventoryScreenTest, ATillWhereNobodySoldCopiesTheBranchsProductsForItsList)
{
    // Nobody opened the selling screen on this till: its products table is empty, the cloud holds the
    // branch's products.
    startTill();
    open();
    const QStringList branchProducts{"Beef burger", "Chicken shawarma", "Chocolate cake", "Cola", "Espresso", "Kunafa",
                                     "Latte",       "Mineral water",    "Orange juice",   "Tea"};
    // Copying takes time and the list may be empty at first, so the wait is for these exact ten
    // names.
    ASSERT_TRUE(test::waitUntil([this, &branchProducts] { return productNames() == branchProducts; }))
        << productNames().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(productPage()->state(), StatePage::State::content);

    // A copy that fails (a product the till cannot read) ends the wait: the list says the branch has none.
    delete m_navigator;
    m_navigator = nullptr;
    m_till.reset();
    // Written to the cloud before the second till starts, so that it is there when that till makes
    // its copy.
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/products/p_odd")),
                                 {{QStringLiteral("name_en"), QStringLiteral("Odd")},
                                  {QStringLiteral("name_ar"), QStringLiteral("غريب")},
                                  {QStringLiteral("price_piastres"), 1000},
                                  {QStringLiteral("categoryId"), QStringLiteral("cat_hot")},
                                  {QStringLiteral("active"), true},
                                  {QStringLiteral("variants"), QStringLiteral("none")}}));
    startTill();
    open();
    ASSERT_TRUE(test::waitUntil([this] { return productPage()->state() == StatePage::State::empty; }))
        << productNames().join(QStringLiteral(", ")).toStdString();
    // The odd product fails the copy as a whole: not even the ten readable products are listed.
    EXPECT_TRUE(productNames().isEmpty());
    EXPECT_EQ(part<QLabel>("inventoryProductsEmpty")->text(), QStringLiteral("No products in this branch yet."));
}

TEST_F(InventoryScreenTest, RowsShowTheMinimumAndNeverTheStock)
{
    startTill();
    // The three products share one stock figure that no other text should contain, so a single
    // search below covers all the rows.
    storeProducts({test::stockedProduct("p_a", "A three", "أ", 123.45, 3),
                   test::stockedProduct("p_b", "B half", "ب", 123.45, 2.5),
                   test::stockedProduct("p_c", "C none", "ج", 123.45)});
    open();
    ASSERT_TRUE(productsLoaded());
    // A fractional minimum gets two decimals, and a product without one gets an empty text, not
    // "min: 0".
    const QStringList minimums = {"min: 3", "min: 2.50", ""};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m_screen->productModel().index(row, 0).data(ProductTileModel::MinimumRole).toString(), minimums[row]);
    }
    // Opens the dialog with nothing typed, so that its texts are searched too.
    typeAdjustment(0, QString());
    EXPECT_FALSE(shownTexts(&m_window).join(QLatin1Char('|')).contains(QStringLiteral("123.45")))
        << "the list, the rows and the dialog are blind";
}

TEST_F(InventoryScreenTest, TheAdjustDialogAsksApprovalOnlyForANumberOtherThanZero)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10)});
    open();
    ASSERT_TRUE(productsLoaded());
    // None of these gives a number other than zero: "0" reads as 0, and the others do not read as
    // numbers at all.
    for (const char* typed : {"0", "-", "1-2", "."}) {
        typeAdjustment(0, QString::fromLatin1(typed));
        press("confirmButton");
        EXPECT_NE(adjustDialog(), nullptr) << typed << " keeps the dialog open";
        EXPECT_EQ(approval(), nullptr) << typed;
        // Closes the dialog, so that the next round opens a new one from the list.
        press("cancelButton");
        ASSERT_EQ(adjustDialog(), nullptr);
    }
    // Letters never reach the field.
    typeAdjustment(0, QStringLiteral("a-2.5x"));
    EXPECT_EQ(part<QLineEdit>("adjustDeltaField")->text(), QStringLiteral("-2.5"));
    part<QPlainTextEdit>("adjustNotesField")->setPlainText(QStringLiteral("dropped"));
    press("confirmButton");
    ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));

    // A cancelled approval writes nothing and leaves the dialog as it was typed, to try again.
    approval()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return approval() == nullptr; }));
    // Gives a late write or message time to turn up before the checks below say that there is
    // none.
    test::settle();
    EXPECT_EQ(stockOf("p_tea"), 10);
    EXPECT_TRUE(queued().empty()) << "no movement and no audit entry";
    EXPECT_EQ(snackBar(), QString());
    ASSERT_NE(adjustDialog(), nullptr);
    EXPECT_EQ(part<QLineEdit>("adjustDeltaField")->text(), QStringLiteral("-2.5"));
    EXPECT_EQ(part<QPlainTextEdit>("adjustNotesField")->toPlainText(), QStringLiteral("dropped"));
    // Checked before the retry, because pressing a disabled button would do nothing and the test
    // would only fail later, in a wait.
    EXPECT_TRUE(part<QPushButton>("confirmButton")->isEnabled());
    press("confirmButton");
    approve();
    // The second confirm sends the fields as they were left by the cancel: 10 - 2.5 = 7.5.
    ASSERT_TRUE(test::waitUntil([this] { return stockOf("p_tea") == 7.5; }));
    ASSERT_TRUE(test::waitUntil([this] { return adjustDialog() == nullptr; }));
}

TEST_F(InventoryScreenTest, AnApprovedAdjustmentWritesTheMovementAndItsAuditEntryAndTellsTheNewOnHand)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10)});
    open();
    ASSERT_TRUE(productsLoaded());
    struct Case {
        const char* delta;
        int reasonIndex;
        const char* notes;
        double stock;
        const char* reason;
        const char* message;
        const char* language = "en";
    };
    // In Arabic too the figure is in ASCII digits, as every other quantity, and reads left to right.
    const Case cases[] = {
        {"-2.5", 2, " dropped ", 7.5, "waste", "New on-hand: 7.5."},
        {"1000", 5, "", 1007.5, "purchase", "New on-hand: 1,007.5."},
        {"-1000", 2, "", 7.5, "waste", "الكمية الجديدة: \u20667.5\u2069.", "ar"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        // The language changes while the screen stays open, so the last case also shows that the
        // message follows the switch.
        container().read(localeProvider).setLocale(QString::fromLatin1(c.language));
        typeAdjustment(0, QString::fromLatin1(c.delta), c.reasonIndex, QString::fromLatin1(c.notes));
        press("confirmButton");
        approve();
        ASSERT_TRUE(test::waitUntil([this, c] { return stockOf("p_tea") == c.stock; })) << c.delta;
        // The bar of the case before may still be up, so the wait is for this exact text and not
        // for just any bar.
        ASSERT_TRUE(test::waitUntil([this, c] { return snackBar() == QString::fromUtf8(c.message); }))
            << snackBar().toStdString();

        const std::vector<SyncQueueRow> rows = queued();
        // Rows of earlier cases stay in the queue and each case adds two: its movement at
        // rows[seen] and its audit entry right after it.
        ASSERT_EQ(rows.size(), seen + 2);
        const SyncQueueRow& audit = rows[seen + 1];
        seen = rows.size();
        EXPECT_EQ(audit.operation, QStringLiteral("audit.log"));
        const nlohmann::ordered_json payload = nlohmann::ordered_json::parse(audit.payload.toStdString()).at("entry");
        EXPECT_EQ(payload.value("action", ""), "inventory.adjust");
        EXPECT_EQ(payload.value("actorUserId", ""), "u_cashier");
        EXPECT_EQ(payload.value("overrideByUserId", ""), "u_manager");
        EXPECT_EQ(payload.value("targetId", ""), "p_tea");
        const nlohmann::ordered_json& details = payload.at("payload");
        std::vector<std::string> keys;
        for (const auto& [key, value] : details.items()) {
            keys.push_back(key);
        }
        // The order of the keys is checked too: ordered_json walks the members as they stand in
        // the stored text.
        EXPECT_EQ(keys, (std::vector<std::string>{"reason", "delta", "new_on_hand", "notes", "override_reason"}));
        EXPECT_EQ(details.at("reason"), c.reason);
        EXPECT_EQ(details.at("delta").get<double>(), std::stod(c.delta));
        EXPECT_EQ(details.at("new_on_hand").get<double>(), c.stock);
        // Empty notes are written as null, and " dropped " loses its spaces on the way.
        if (*c.notes == '\0') {
            EXPECT_TRUE(details.at("notes").is_null());
        } else {
            EXPECT_EQ(details.at("notes"), "dropped");
        }
        // The reason typed into the approval, kept apart from the stock reason checked above.
        EXPECT_EQ(details.at("override_reason"), "expired");
    }
}

TEST_F(InventoryScreenTest, AFailedAdjustmentSaysSoWritesNothingAndKeepsWhatWasTyped)
{
    startTill();
    storeProducts({test::stockedProduct("p_gone", "Gone", "راح", 4)});
    open();
    ASSERT_TRUE(productsLoaded());
    typeAdjustment(0, QStringLiteral("3"));
    // The product leaves the till while the dialog is open.
    test::await(db().run([](Sql& sql) { sql.execute("DELETE FROM products WHERE id = 'p_gone'"); }));
    // Filled in after the deletion: the open dialog has to stay usable although its product is
    // gone.
    part<QComboBox>("adjustReasonField")->setCurrentIndex(2);
    part<QPlainTextEdit>("adjustNotesField")->setPlainText(QStringLiteral("found"));
    press("confirmButton");
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    // An approval whose adjustment failed leaves no audit entry either.
    EXPECT_TRUE(queued().empty());

    // The dialog keeps what was typed and may confirm again: once the product is back, the retry writes it.
    ASSERT_NE(adjustDialog(), nullptr);
    EXPECT_EQ(part<QLineEdit>("adjustDeltaField")->text(), QStringLiteral("3"));
    EXPECT_EQ(part<QComboBox>("adjustReasonField")->currentIndex(), 2);
    EXPECT_EQ(part<QPlainTextEdit>("adjustNotesField")->toPlainText(), QStringLiteral("found"));
    ASSERT_TRUE(part<QPushButton>("confirmButton")->isEnabled());
    storeProducts({test::stockedProduct("p_gone", "Gone", "راح", 4)});
    // The retry asks for an approval of its own; the one given before the failure is not used
    // again.
    press("confirmButton");
    approve();
    // Waits for the exact text, because the bar with the error may still be up. 4 + 3 = 7.
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("New on-hand: 7."); }))
        << snackBar().toStdString();
    EXPECT_EQ(stockOf("p_gone"), 7);
    EXPECT_EQ(adjustDialog(), nullptr);
    // Only the retry is in the queue, as a movement and its audit entry.
    ASSERT_EQ(queued().size(), 2u);
    EXPECT_NE(queued()[1].payload.indexOf(QStringLiteral("\"waste\"")), -1) << "the reason chosen before the failure";
}

TEST_F(InventoryScreenTest, TheIngredientsTabListsActiveItemsAndTheirDetails)
{
    startTill();
    open();
    auto* model = m_screen->ingredientModel();
    ASSERT_NE(model, nullptr);
    // The list fills after the screen has opened, so the names are read only once several items
    // are in.
    ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() > 3; }));
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, 0).data().toString();
    }
    EXPECT_FALSE(names.contains(QStringLiteral("Retired item"))) << "inactive";
    ASSERT_TRUE(names.contains(QStringLiteral("Coffee beans")));
    for (int row = 0; row < model->rowCount(); ++row) {
        const InventoryItemModel& item = model->itemAt(row);
        const QString badge = model->index(row, 0).data(IngredientTileModel::BadgeRole).toString();
        EXPECT_EQ(badge,
                  item.source == ItemSource::manufactured ? QStringLiteral("Factory") : QStringLiteral("Purchase"));
        // A manufactured item is not purchased, so its purchase cycle must be empty.
        if (item.source == ItemSource::manufactured) {
            EXPECT_EQ(model->index(row, 0).data(IngredientTileModel::CycleRole).toString(), QString())
                << item.id.toStdString();
        }
    }

    // An item of our own shows each detail it has.
    InventoryItemModel cheese{.id = QStringLiteral("ii_cheese"),
                              .tenantId = QStringLiteral("demo"),
                              .nameAr = QStringLiteral("جبن"),
                              .name = QStringLiteral("Aaa cheese"),
                              .unit = QStringLiteral("kg"),
                              .subUnit = QStringLiteral("g"),
                              .subUnitsPerUnit = 12,
                              .category = QStringLiteral("Dairy"),
                              .costPricePiastres = 1250,
                              .purchaseCycle = PurchaseCycle::weekly,
                              .defaultCountIntervalDays = 7};
    // The row is made here and captured by value, so the database job does not depend on cheese.
    // The name begins with "Aaa" to sort the item to row 0, where the steps below look for it.
    const auto storing = [row = cheese.toRow(1)](Sql& sql) { InventoryCatalogDao(sql).upsertMirror(row); };
    test::await(db().run(storing));
    ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() > 0 && model->itemAt(0).id == "ii_cheese"; }));
    EXPECT_EQ(model->index(0, 0).data(IngredientTileModel::CycleRole).toString(), QStringLiteral("Weekly"));
    part<QTabWidget>("inventoryTabs")->setCurrentIndex(1);
    tapRow("ingredientList", 0);
    QMap<QString, QString> details;
    // Each value label carries its caption in a property, so values are matched by caption and not
    // by position.
    for (const QLabel* value : m_window.findChildren<QLabel*>(QStringLiteral("detailValue"))) {
        details.insert(value->property("detailLabel").toString(), value->text());
    }
    // 1250 piastres show as 12.50, and 12 sub-units of g as "12 g". Comparing whole maps also
    // fails on a detail too many.
    const QMap<QString, QString> expected{{"Supply type", "Purchase"},
                                          {"Purchase cycle", "Weekly"},
                                          {"Unit", "kg"},
                                          {"Sub-unit", "12 g"},
                                          {"Category", "Dairy"},
                                          {"Cost / unit", "12.50"},
                                          {"Default count interval (days)", "7"}};
    EXPECT_EQ(details, expected);
}

TEST_F(InventoryScreenTest, TheStocktakeBarIsAmberWhenDueAndStartsTheCount)
{
    startTill();
    open();
    // The demo branch counts every 7 days and this device never has.
    ASSERT_TRUE(test::waitUntil([this] { return part("stocktakeBar")->property("due").toBool(); }));
    EXPECT_EQ(part<QLabel>("stocktakeBarText")->text(), QStringLiteral("Stocktake is due — run a count."));
    press("stocktakeStartButton");
    EXPECT_NE(qobject_cast<StocktakeScreen*>(m_navigator->top()), nullptr);
}

// The entries of the reason drop-down and the values of an ingredient's details start where their layout
// reads from: at the right in Arabic (a Latin unit or amount too), at the left in English.
TEST_F(InventoryScreenTest, ReasonsAndIngredientDetailsStartWhereTheLanguageReadsFrom)
{
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        const bool arabic = std::string_view(language) == "ar";
        // The language is given when the till starts, so each round builds a till of its own and
        // takes it down at the end.
        startTill(kReadAndTransfer, language);
        storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10, 3)});
        open();
        ASSERT_TRUE(productsLoaded());
        typeAdjustment(0, QStringLiteral("-1"));
        // The sign stays before its digit: the figure's first columns hold the flat minus, its last the
        // upright "1" (an Arabic field drew "1-"); and in Arabic the figure sits where the text starts.
        {
            auto* delta = part<QLineEdit>("adjustDeltaField");
            delta->clearFocus();  // no caret in the picture
            const QImage figure = delta->grab().toImage();
            // Three pixels are cut off each side to keep the field's frame from counting as ink.
            const auto [left, right] = test::inkColumns(figure, figure.rect().adjusted(3, 3, -3, -3));
            ASSERT_GE(left, 0);
            EXPECT_LT(inkRows(figure, left), inkRows(figure, right));
            if (arabic) {
                EXPECT_GT(left, figure.width() / 2);
            } else {
                EXPECT_LT(right, figure.width() / 2);
            }
        }
        auto* reasons = part<QComboBox>("adjustReasonField");
        reasons->showPopup();
        test::settle();
        // The entries are painted only while the popup is open. The picture is taken of the
        // viewport because visualRect() below uses its coordinates.
        const QImage entries = reasons->view()->viewport()->grab().toImage();
        // Every entry but the current one, which is drawn on the highlight.
        for (int row = 1; row < reasons->count(); ++row) {
            const QRect entry = reasons->view()->visualRect(reasons->model()->index(row, 0));
            const auto [left, right] = test::inkColumns(entries, entry);
            ASSERT_GE(left, 0) << row;
            if (arabic) {
                // Ink wholly on one side of the middle shows where the text starts, as long as an
                // entry is shorter than half its row.
                EXPECT_GT(left, entry.center().x()) << row;
            } else {
                EXPECT_LT(right, entry.center().x()) << row;
            }
        }
        reasons->hidePopup();
        // The dialog has to be closed before the ingredients tab is used.
        press("cancelButton");

        auto* model = m_screen->ingredientModel();
        ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() > 0; }));
        part<QTabWidget>("inventoryTabs")->setCurrentIndex(1);
        tapRow("ingredientList", 0);
        const QList<QLabel*> values = m_window.findChildren<QLabel*>(QStringLiteral("detailValue"));
        // Keeps the loop below from passing on an empty list.
        ASSERT_GE(values.size(), 3);
        for (QLabel* value : values) {
            const QImage shown = value->grab().toImage();
            const auto [left, right] = test::inkColumns(shown, shown.rect());
            ASSERT_GE(left, 0) << value->text().toStdString();
            if (arabic) {
                // Each label is pictured on its own, so its edges are the picture's edges. At most
                // three blank columns may lie before the text, at the right in Arabic and at the
                // left in English.
                EXPECT_GE(right, shown.width() - 4) << value->text().toStdString();
            } else {
                EXPECT_LE(left, 3) << value->text().toStdString();
            }
        }
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

TEST_F(InventoryScreenTest, Screenshots)
{
    // Pictures are made only when the environment names a folder; otherwise the test is skipped
    // and writes no files.
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    const auto save = [&folder, this](const char* name, const char* language) {
        // Lets pending layout and painting finish before the picture is taken.
        test::settle();
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), QLatin1String(language))));
    };
    for (const char* language : {"ar", "en"}) {
        startTill(kReadAndTransfer, language);
        // A whole minimum, a fractional one and none at all, so that one picture shows each form
        // of the row.
        storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10, 3),
                       test::stockedProduct("p_cola", "Cola", "كولا", 4, 2.5),
                       test::stockedProduct("p_fries", "Fries", "بطاطس", 8)});
        open();
        ASSERT_TRUE(productsLoaded());
        ASSERT_TRUE(test::waitUntil([this] { return part("stocktakeBar")->property("due").toBool(); }));
        save("inventory_products", language);
        typeAdjustment(0, QStringLiteral("-2"), 2, QStringLiteral("spilled"));
        save("inventory_adjust", language);
        auto* reasons = part<QComboBox>("adjustReasonField");
        reasons->showPopup();
        test::settle();
        // The drop-down is a window of its own and would not appear in a picture of m_window, so
        // it is grabbed directly instead of through save().
        reasons->view()->window()->grab().save(
            QDir(folder).filePath(QStringLiteral("inventory_adjust_reasons_%1.png").arg(QLatin1String(language))));
        reasons->hidePopup();
        // Without this the adjust dialog would still lie over the screen in the ingredient
        // pictures.
        press("cancelButton");
        auto* model = m_screen->ingredientModel();
        ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() > 3; }));
        part<QTabWidget>("inventoryTabs")->setCurrentIndex(1);
        save("inventory_ingredients", language);
        tapRow("ingredientList", 0);
        save("inventory_ingredient_sheet", language);
        // Same order as in the other tests with several tills: the screens first, then the till
        // under them.
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

}  // namespace
}  // namespace velbay
