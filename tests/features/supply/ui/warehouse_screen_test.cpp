// The warehouse screen offscreen against the local cloud as the demo cashier (so the rules apply): the
// permission and the warehouse drop-down, a request card following its typed quantity, the dispatch and a
// refused one, and the order tiles. With VELBAY_SCREENSHOT_DIR set, also writes its pictures in both
// languages there.
#include "features/supply/ui/warehouse_screen.h"

#include "core/cloud/cloud_await.h"
#include "features/supply/order_request_model.h"
#include "features/supply/ui/factory_screen.h"
#include "features/supply/warehouse_dispatch.h"
#include "features/supply/warehouse_view.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFontInfo>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::await;

// Drives the warehouse screen with real key and mouse events and compares what it shows with what
// the local cloud then holds. The first test needs neither: it checks the form that turns typed
// text into quantities, remaining stock and dispatch lines. The others share a fixture with a
// fixed order: documents the first read must find are written through the admin store, then
// startTill() signs in and opens the window, then open() pushes the screen. The reads are
// asynchronous, so the tests wait for cards, tiles or a snack bar before looking at figures.
// Stored orders and request statuses are read back through the admin store, not through the
// screen.
const QStringList kTransfer{QStringLiteral("inventory.read"), QStringLiteral("inventory.transfer")};

// The id doubles as the name and the unit is fixed at kg, so the expected lines further down can
// be written out in full. There are no branch shares, since the form's figures do not need them.
ConsolidatedRequestItemModel consolidatedItem(const char* id, ItemSource source, double total, double onHand)
{
    return {.itemId = QString::fromLatin1(id),
            .itemName = QString::fromLatin1(id),
            .unit = QStringLiteral("kg"),
            .source = source,
            .totalRequested = total,
            .warehouseOnHand = onHand,
            .perBranch = {}};
}

// Covers the form alone, without a backend or widgets. The quantity is the typed text read as a
// number, the remaining stock is on hand minus that quantity, and the flag says whether the
// remainder is below the minimum.
TEST(WarehouseScreenFormTest, TheFiguresAndTheLinesFollowWhatWasTyped)
{
    // Two requested and three on hand, with a minimum of 1 in the levels. An untouched field
    // therefore leaves exactly the minimum, which is the boundary of the flag.
    const ConsolidatedRequestItemModel milk = consolidatedItem("milk", ItemSource::purchase, 2, 3);
    const std::map<QString, WarehouseLevel> levels{{QStringLiteral("milk"), {.minLevel = 1, .onHand = 3}}};
    struct Case {
        const char* typed;  // null: never typed
        ConsolidatedItemFigures figures;
    };
    // Figures are quantity, remaining and below minimum. The last case shows the rounding: 3 -
    // 3.333 is -0.333 and comes out as -0.33, while the quantity keeps its three decimals.
    const Case cases[] = {
        {nullptr, {2, 1, false}},   // the total requested; 1 is not below a minimum of 1
        {"2.5", {2.5, 0.5, true}},  // below the minimum
        {"", {0, 3, false}},        // the whole on-hand remains
        {"1.2.3", {0, 3, false}},   // no number
        {"3.333", {3.333, -0.33, true}},
    };
    // A new form for each case, so text typed in one cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "never typed");
        WarehouseRequestsForm form;
        // Null and empty text differ: an untouched field stands for the total of 2, a field typed
        // empty stands for 0.
        if (c.typed != nullptr) {
            form.setQuantityText(milk, QString::fromLatin1(c.typed));
        }
        EXPECT_EQ(form.figures(milk, levels), c.figures);
    }

    // A manufactured item goes to production, the others to purchase; nothing without a positive quantity.
    WarehouseRequestsForm form;
    // One item per outcome: bread is manufactured with nothing on hand, milk gets text that is no
    // number, and cups are left untouched with 10 on hand.
    const QList<ConsolidatedRequestItemModel> items{consolidatedItem("bread", ItemSource::manufactured, 60, 0), milk,
                                                    consolidatedItem("cups", ItemSource::purchase, 4, 10)};
    // The line keeps both figures: 60 requested and 50 confirmed, which leaves 0 - 50 = -50.
    form.setQuantityText(items[0], QStringLiteral("50"));
    form.setQuantityText(milk, QStringLiteral("1.2.3"));
    // Milk has text that reads as 0, so it must be missing from both lists and not fall back to
    // its total of 2.
    WarehouseDispatchLines lines = form.linesToDispatch(items, levels);
    ASSERT_EQ(lines.production.size(), 1);
    EXPECT_EQ(lines.production[0],
              (ProductionOrderLineModel{"bread", "bread", "kg", 60, 50, 0, -50, true}));  // no level: a minimum of 0
    // The untouched cups go out at their total of 4, leaving 10 - 4 = 6, which is not below a
    // minimum of 0.
    ASSERT_EQ(lines.purchase.size(), 1);  // cups, never shown, at its total
    EXPECT_EQ(lines.purchase[0], (PurchaseOrderLineModel{"cups", "cups", "kg", 4, 4, 10, 6, false, std::nullopt}));

    // A typed zero drops the bread, which empties the production list and leaves the purchase list
    // as it was.
    form.setQuantityText(items[0], QStringLiteral("0"));
    lines = form.linesToDispatch(items, levels);
    EXPECT_TRUE(lines.production.isEmpty());
    EXPECT_EQ(lines.purchase.size(), 1);

    // Read again with another total, a field shows that total: what was typed was meant for the figures
    // then on screen. One whose total stayed keeps what was typed.
    ConsolidatedRequestItemModel breadNow = items[0];
    // Typed text belongs to the total it was typed against, here 60. The order of the next calls
    // matters: asking with a total of 12 discards the text, so asking with 60 again gives 60 and
    // not the zero typed before.
    breadNow.totalRequested = 12;
    EXPECT_EQ(form.quantityText(breadNow), QStringLiteral("12"));
    EXPECT_EQ(form.quantityText(milk), QStringLiteral("1.2.3"));
    EXPECT_EQ(form.quantityText(items[0]), QStringLiteral("60")) << "the field follows the total shown";
}

// Holds one till at a time, with its window, navigator and screen. The helpers for cards, tiles
// and the button work on the screen that open() made last. The loops call TearDown() themselves to
// run several tills within one test.
class WarehouseScreenTest : public test::LocalBackendTest {
protected:
    // The theme belongs to the application, so it is set once for the suite. The colour checks
    // compare style sheets with the colours of AppTheme.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // Builds a new container, signs in for a token, starts the till with the given permissions and
    // opens the window on it. Each till must be taken down before the next one starts, because
    // this replaces both m_till and m_navigator.
    void startTill(const QStringList& permissions = kTransfer)
    {
        // Comes first because container() dereferences m_till.
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("555555")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, false);
        m_navigator = m_window.open(container(), {.appFlow = true, .below = QStringLiteral("InventoryScreen")});
    }

    // Takes things down from the outside in: first the navigator with its screens, which work on
    // the container, then the requests still in flight, and the container last.
    void TearDown() override
    {
        delete m_navigator;
        // Cleared because the loops call this method by hand and the test framework calls it once
        // more at the end; deleting a null pointer does nothing.
        m_navigator = nullptr;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    // Takes paths relative to the demo tenant, so callers write just the collection and the id.
    static cloud::DocumentPath demo(const QString& path)
    {
        return cloud::DocumentPath::parse(QStringLiteral("tenants/demo/") + path);
    }
    // Writes as the admin store and not as the cashier, so a test can create documents whatever
    // permissions the till was given. The wait means the document is stored before the test goes
    // on.
    void adminPut(const QString& path, const cloud::Map& data) { await(adminStore().set(demo(path), data)); }
    // Unlike adminPut(), this changes the named fields and leaves the rest: a request given a new
    // status this way still has its lines.
    void adminMerge(const QString& path, const cloud::Map& data) { await(adminStore().merge(demo(path), data)); }
    // Needs a document with a status field, because the field is dereferenced directly. A status
    // that is no string reads as empty and so matches no expected status.
    QString requestStatus(const char* id)
    {
        const cloud::DocumentSnapshot request =
            await(adminStore().get(demo(QStringLiteral("order_requests/") + QString::fromLatin1(id))));
        return request.field(QStringLiteral("status"))->stringValue().value_or(QString());
    }
    // Reads the stored orders of the central warehouse, whatever the screen currently lists. For
    // production orders the result includes the two of the seed, which the expected counts must
    // allow for.
    QList<cloud::DocumentSnapshot> ordersOf(const char* collection)
    {
        const cloud::CollectionPath documents =
            cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + QString::fromLatin1(collection));
        return await(adminStore().query(cloud::Query{documents, {}, std::nullopt}.where(
            QStringLiteral("warehouseId"), cloud::Value(QStringLiteral("wh_central")))));
    }

    // Needs startTill() first, as it uses both the container and the navigator. Settling lets the
    // pushed screen finish its pending work, but the data may still be loading, so callers wait
    // for cards or tiles next.
    WarehouseScreen* open()
    {
        m_screen = new WarehouseScreen(container());
        m_navigator->push(m_screen);
        test::settle();
        return m_screen;
    }
    // Includes hidden cards, so callers test isHidden() themselves.
    QList<QFrame*> cards() const { return m_screen->findChildren<QFrame*>(QStringLiteral("consolidatedCard")); }
    // True once there are exactly this many cards and none is hidden; a leftover hidden card keeps
    // it waiting. The result has to be asserted, since a timeout merely returns false.
    bool cardsShown(qsizetype count) const
    {
        return test::waitUntil([this, count] {
            const QList<QFrame*> now = cards();
            return now.size() == count &&
                   std::all_of(now.begin(), now.end(), [](QFrame* card) { return !card->isHidden(); });
        });
    }
    // Looks once without waiting and gives null while the card is hidden or absent. That makes it
    // the one to use inside a wait, and for checking that a card has gone.
    QFrame* shownCard(const char* itemId) const
    {
        for (QFrame* shown : cards()) {
            if (!shown->isHidden() && shown->property("itemId").toString() == QLatin1String(itemId)) {
                return shown;
            }
        }
        return nullptr;
    }
    // The item's card, once the requests read (again) show it.
    QFrame* card(const char* itemId) const
    {
        // The result of the wait is not needed: after a timeout the lookup below gives null by
        // itself.
        test::waitUntil([this, itemId] { return shownCard(itemId) != nullptr; });
        return shownCard(itemId);
    }
    // Finds a named child of the item's card, a label unless another type is given. It waits for
    // the card but not for the child, and gives null when either is missing.
    template <class W = QLabel>
    W* partOf(const char* itemId, const char* name) const
    {
        QFrame* shown = card(itemId);
        return shown ? shown->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // Sends key events instead of setting the text, so the field filters characters and reports
    // edits as it does for a user. The old text is deleted first, which is how an empty string
    // leaves the field empty. The assertion ends this helper but not the calling test.
    void type(const char* itemId, const QString& text)
    {
        auto* field = partOf<QLineEdit>(itemId, "confirmQtyField");
        ASSERT_NE(field, nullptr) << itemId;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    QPushButton* confirmButton() const
    {
        return m_screen->findChild<QPushButton*>(QStringLiteral("confirmOrdersButton"));
    }
    // Searches the window and not the screen, and gives the first visible bar's text, or an empty
    // string when there is none. The tests wait for a text that is not empty as the sign that a
    // dispatch has been answered.
    QString snackBar() const
    {
        for (const QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            if (bar->isVisible()) {
                return bar->text();
            }
        }
        return {};
    }
    // Keeps messages out of the pictures.
    void hideSnackBars()
    {
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();
        }
    }
    // The tiles of the purchase (1) or production (2) tab.
    QList<QFrame*> tilesOf(int tab) const
    {
        QList<QFrame*> shown;
        for (QFrame* tile : m_screen->tabs()->widget(tab)->findChildren<QFrame*>(QStringLiteral("orderTile"))) {
            // Tests isHidden() and not isVisible(): a tile on a tab that is not in front is never
            // visible, yet the tests count such tiles before they switch tabs.
            if (!tile->isHidden()) {
                shown << tile;
            }
        }
        return shown;
    }
    // Waits for the exact number of tiles, whether or not the tab is in front. It polls with the
    // till's clock, unlike cardsShown().
    bool tilesShown(int tab, qsizetype count)
    {
        return test::pollUntil(m_till->clock(), 10'000, [this, tab, count] { return tilesOf(tab).size() == count; });
    }
    // A missing label and an empty one both give an empty string, so an expected text fails as a
    // comparison and not as a crash.
    static QString textOf(QFrame* tile, const char* name)
    {
        auto* label = tile->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    void shoot(const QString& name)
    {
        // Only where a run asks for pictures: a plain run leaves the checkout as it found it.
        const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QDir().mkpath(folder);
        // The bars go first, then the window gets time to lay out and repaint, so the picture
        // shows the state the test has just set up.
        hideSnackBars();
        test::settle();
        QTest::qWait(100);
        // A picture that cannot be written fails the test.
        EXPECT_TRUE(m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    std::unique_ptr<test::TestContainer> m_till;
    // One window serves the whole test, even when a loop starts several tills; startTill() opens
    // it anew on the current container.
    test::ScreenWindow m_window;
    // Comes from opening the window and is deleted in TearDown().
    Navigator* m_navigator = nullptr;
    // Set by open(), which hands the screen to the navigator. The card, tile and button helpers
    // dereference it, so they must not be called earlier.
    WarehouseScreen* m_screen = nullptr;
};

// The cases run against the same stored data, and the second warehouse stays once written, so the
// case that adds it has to come last.
TEST_F(WarehouseScreenTest, ThePermissionAndTheNumberOfWarehousesShapeTheScreen)
{
    struct Case {
        const char* what;
        QStringList permissions;
        bool secondWarehouse;
        StatePage::State state;
        QStringList picker;  // empty: no drop-down
        // The id of the warehouse the screen works with, empty when the permission is missing.
        const char* shown;
    };
    const Case cases[] = {
        {"no transfer", {QStringLiteral("inventory.read")}, false, StatePage::State::error, {}, ""},
        {"one warehouse", kTransfer, false, StatePage::State::content, {}, "wh_central"},
        {"two, the first by name",
         kTransfer,
         true,
         StatePage::State::content,
         {"Annex", "Central warehouse"},
         "wh_annex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the till starts, so the screen's first reading of the warehouses already
        // lists it.
        if (c.secondWarehouse) {
            adminPut(QStringLiteral("warehouses/wh_annex"), {{QStringLiteral("name"), QStringLiteral("Annex")}});
        }
        startTill(c.permissions);
        open();
        ASSERT_TRUE(test::waitUntil([this, &c] { return m_screen->page()->state() == c.state; }));
        // Without the transfer permission the screen shows its general error message and chooses
        // no warehouse.
        if (c.state == StatePage::State::error) {
            EXPECT_EQ(m_screen->page()->errorMessage()->text(),
                      QStringLiteral("Something went wrong. Please try again."));
        }
        EXPECT_EQ(m_screen->warehousePicker()->isVisible(), !c.picker.isEmpty());
        QStringList listed;
        for (int i = 0; i < m_screen->warehousePicker()->count(); ++i) {
            listed << m_screen->warehousePicker()->itemText(i);
        }
        if (!c.picker.isEmpty()) {
            EXPECT_EQ(listed, c.picker);
        }
        EXPECT_EQ(m_screen->warehouseId(), QString::fromLatin1(c.shown));
        if (c.secondWarehouse) {
            // Another warehouse shows its own figures and keeps what was typed for an item.
            ASSERT_TRUE(cardsShown(3));
            // The screen starts on Annex, the first by name, which has no stock of milk. The
            // requests are the same for both warehouses, so the cards are there all the same.
            type("ii_milk", QStringLiteral("7"));
            EXPECT_EQ(partOf("ii_milk", "onHandFigure")->text(), QStringLiteral("On hand: 0"));
            // Moves the drop-down to its next entry, from Annex to the central warehouse. The id
            // changes at once, but the figures have to be read, hence the wait below.
            QTest::keyClick(m_screen->warehousePicker(), Qt::Key_Down);
            EXPECT_EQ(m_screen->warehouseId(), QStringLiteral("wh_central"));
            ASSERT_TRUE(test::waitUntil(
                [this] { return shownCard("ii_milk") && partOf("ii_milk", "onHandFigure")->text() == "On hand: 80"; }));
            // The total requested is 32 for both warehouses, so the typed 7 still answers the
            // figure on screen and is kept. What remains now comes from the central stock: 80 - 7
            // = 73.
            EXPECT_EQ(partOf<QLineEdit>("ii_milk", "confirmQtyField")->text(), QStringLiteral("7"));
            EXPECT_EQ(partOf("ii_milk", "remainingFigure")->text(), QStringLiteral("Remaining: 73"));
        }
        // The next pass starts another till, so this one's navigator and container have to go
        // first.
        TearDown();
    }
}

// Checks on a live card the rules that the form test checks without widgets: typed text, remaining
// stock, badge and colour.
TEST_F(WarehouseScreenTest, ACardFollowsItsTypedQuantity)
{
    // Replaces the seed's milk level with 3 on hand and a minimum of 1, small figures on which
    // each case below lands clearly on one side of the minimum or exactly on it.
    adminPut(QStringLiteral("inventory/wh_central_ii_milk"),
             {{QStringLiteral("branchId"), QStringLiteral("wh_central")},
              {QStringLiteral("itemId"), QStringLiteral("ii_milk")},
              {QStringLiteral("onHand"), 3.0},
              {QStringLiteral("minLevel"), 1.0}});
    startTill();
    open();
    ASSERT_TRUE(cardsShown(3));  // chicken, milk, shawarma bread
    // The minimum counts once the levels are read.
    ASSERT_TRUE(test::waitUntil(
        [this] { return container().read(warehouseLevelsProvider, QStringLiteral("wh_central")).value().isReady(); }));
    // The total adds both branches, 12 and 20, and the untouched field offers that total.
    EXPECT_EQ(partOf("ii_milk", "requestedFigure")->text(), QStringLiteral("Requested: 32 l"));
    EXPECT_EQ(partOf<QLineEdit>("ii_milk", "confirmQtyField")->text(), QStringLiteral("32"));
    EXPECT_EQ(partOf("ii_milk", "sourceBadge")->text(), QStringLiteral("Purchase"));
    EXPECT_EQ(partOf("ii_bread", "sourceBadge")->text(), QStringLiteral("Factory"));

    struct Case {
        QString typed;
        const char* remaining;
        bool belowMin;
    };
    // With 3 on hand, 2 leaves 1, which equals the minimum and is not below it. The x of the
    // fourth text is refused by the field, so 5 is left and 3 - 5 = -2. A fraction shows two
    // decimals, a whole number none.
    const Case cases[] = {
        {QStringLiteral("2.5"), "Remaining: 0.50", true}, {QString(), "Remaining: 3", false},
        {QStringLiteral("1.2.3"), "Remaining: 3", false}, {QStringLiteral("2"), "Remaining: 1", false},
        {QStringLiteral("5x"), "Remaining: -2", true},  // only digits and points get in
    };
    // One card goes through the cases in turn, so each also shows that the badge and the colour
    // change back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        type("ii_milk", c.typed);
        auto* remaining = partOf("ii_milk", "remainingFigure");
        EXPECT_EQ(remaining->text(), QString::fromLatin1(c.remaining));
        EXPECT_EQ(partOf("ii_milk", "belowMinBadge")->isVisible(), c.belowMin);
        const QColor colour = c.belowMin ? AppTheme::error : AppTheme::success;
        // The style sheet is searched for the colour's name, which leaves its other rules free to
        // change.
        EXPECT_TRUE(remaining->styleSheet().contains(colour.name())) << remaining->styleSheet().toStdString();
    }

    // The share of each branch, folded until asked for.
    auto* rows = partOf<QWidget>("ii_milk", "perBranchRows");
    EXPECT_FALSE(rows->isVisible());
    partOf<QPushButton>("ii_milk", "perBranchToggle")->click();
    EXPECT_TRUE(rows->isVisible());
    QStringList shares;
    // QFontInfo gives the size in pixels actually used, even for a font set in points, so the two
    // labels can be compared.
    const int nameSize = QFontInfo(partOf("ii_milk", "itemName")->font()).pixelSize();
    for (QLabel* label : rows->findChildren<QLabel*>()) {
        shares << label->text();
        // In the card's own size: no larger than the item they share.
        EXPECT_LE(QFontInfo(label->font()).pixelSize(), nameSize) << label->text().toStdString();
    }
    // Labels alternate between branch and quantity; the quantities add up to the 32 requested.
    EXPECT_EQ(shares, (QStringList{"Downtown", "12", "City Mall", "20"}));
}

TEST_F(WarehouseScreenTest, TheDispatchWritesTheOrdersOfWhatWasTypedAndReviewsTheRequestsShown)
{
    startTill();
    open();
    ASSERT_TRUE(cardsShown(3));
    type("ii_milk", QStringLiteral("1.2.3"));  // left out
    // The chicken goes to purchase with this quantity. The bread is not touched and goes to
    // production at its requested total.
    type("ii_chicken", QStringLiteral("1.5"));
    // Submitted after the requests were read: not part of this dispatch.
    adminPut(
        QStringLiteral("order_requests/or_late"),
        {{QStringLiteral("tenantId"), QStringLiteral("demo")},
         {QStringLiteral("branchId"), QStringLiteral("br_mall")},
         {QStringLiteral("status"), QStringLiteral("submitted")},
         {QStringLiteral("lines"), cloud::Array{cloud::Map{{QStringLiteral("itemId"), QStringLiteral("ii_cups")},
                                                           {QStringLiteral("itemName"), QStringLiteral("Paper cups")},
                                                           {QStringLiteral("source"), QStringLiteral("purchase")},
                                                           {QStringLiteral("managerQty"), 100.0},
                                                           {QStringLiteral("accepted"), true}}}}});
    // The "&" of "Confirm & create orders" is shown, not taken for a keyboard shortcut.
    EXPECT_TRUE(QKeySequence::mnemonic(confirmButton()->text()).isEmpty());
    confirmButton()->click();
    // The button is off while the dispatch runs, so a second click cannot start another one; it is
    // on again once the answer is there.
    EXPECT_FALSE(confirmButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Orders created."));
    EXPECT_TRUE(confirmButton()->isEnabled());

    const QList<cloud::DocumentSnapshot> purchases = ordersOf("warehouse_purchase_orders");
    ASSERT_EQ(purchases.size(), 1);
    const PurchaseOrderModel purchase = PurchaseOrderModel::fromFirestore(purchases[0].data);
    // Just the chicken: the milk's text reads as 0 and so gives no line.
    ASSERT_EQ(purchase.lines.size(), 1);
    EXPECT_EQ(purchase.lines[0].itemId, QStringLiteral("ii_chicken"));
    EXPECT_EQ(purchase.lines[0].confirmedQty, 1.5);
    // 60 on hand less the 1.5 typed.
    EXPECT_EQ(purchase.lines[0].remainingAfter, 58.5);
    // The order names the requests that were on screen. Both are reviewed as a whole, although the
    // milk they asked for was not ordered.
    EXPECT_EQ(purchase.sourceRequestIds, (QStringList{"or_seed_dt_submitted", "or_seed_mall_1"}));
    const QList<cloud::DocumentSnapshot> productions = ordersOf("production_orders");
    ASSERT_EQ(productions.size(), 3);  // the seed's two and the bread's
    for (const char* id : {"or_seed_dt_submitted", "or_seed_mall_1"}) {
        EXPECT_EQ(requestStatus(id), QStringLiteral("reviewed")) << id;
    }
    // The late request was not counted in the figures the cashier confirmed, so it must stay open
    // for the next dispatch.
    EXPECT_EQ(requestStatus("or_late"), QStringLiteral("submitted"));

    // The requests read again: only the late one is left, bought in, so no production order follows.
    ASSERT_TRUE(cardsShown(1));
    ASSERT_NE(card("ii_cups"), nullptr);
    // The new purchase order appears on its tab although the test does not ask for a reload.
    ASSERT_TRUE(tilesShown(1, 1));
    EXPECT_EQ(textOf(tilesOf(1)[0], "orderTitle"), QStringLiteral("1 Items"));
    confirmButton()->click();
    // Waits for the empty page and not for a snack bar, since the bar of the first dispatch might
    // still be showing.
    ASSERT_TRUE(test::waitUntil(
        [this] { return m_screen->tabs()->widget(0)->findChild<StatePage*>()->state() == StatePage::State::empty; }));
    EXPECT_EQ(ordersOf("warehouse_purchase_orders").size(), 2);
    // Still the three from before: a dispatch without manufactured items writes no production
    // order.
    EXPECT_EQ(ordersOf("production_orders").size(), 3);
    EXPECT_EQ(requestStatus("or_late"), QStringLiteral("reviewed"));
}

// A dispatch is refused as a whole when a counted request has changed. This follows the screen
// through the refusal and the new reading that comes after it.
TEST_F(WarehouseScreenTest, ARefusedDispatchKeepsWhatWasTypedAndShowsWhatIsLeft)
{
    startTill();
    open();
    ASSERT_TRUE(cardsShown(3));
    type("ii_milk", QStringLiteral("7"));
    type("ii_bread", QStringLiteral("55"));
    // Another user dispatched Downtown's request meanwhile, and the mall's manager saved theirs again with
    // the same quantities.
    adminMerge(QStringLiteral("order_requests/or_seed_dt_submitted"),
               {{QStringLiteral("status"), QStringLiteral("reviewed")}});
    // No quantity changes here, yet the request has been written again since it was read, which is
    // enough for a refusal. Both branches are therefore named in the message.
    adminMerge(QStringLiteral("order_requests/or_seed_mall_1"), {{QStringLiteral("bufferPct"), 15}});
    confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("These requests changed before dispatch: City Mall, Downtown. Check the "
                                         "quantities and confirm again."));
    EXPECT_TRUE(confirmButton()->isEnabled());
    // Nothing is stored by a refused dispatch, so the mall's request is still submitted and can be
    // dispatched later.
    EXPECT_TRUE(ordersOf("warehouse_purchase_orders").isEmpty());
    EXPECT_EQ(requestStatus("or_seed_mall_1"), QStringLiteral("submitted"));

    // The mall's request alone is left. Its bread, requested as before, keeps the quantity typed; its milk,
    // requested 32 when 7 was typed, asks for its new total: 7 was no answer to 20.
    ASSERT_TRUE(
        test::waitUntil([this] { return shownCard("ii_chicken") == nullptr && shownCard("ii_milk") != nullptr; }));
    ASSERT_TRUE(cardsShown(2));
    // The bread was requested by the mall alone, so its total is the same and the typed 55 stays.
    // The milk falls from 32 to 20 without Downtown's 12, so its 7 is dropped.
    EXPECT_EQ(partOf<QLineEdit>("ii_bread", "confirmQtyField")->text(), QStringLiteral("55"));
    EXPECT_EQ(partOf("ii_milk", "requestedFigure")->text(), QStringLiteral("Requested: 20 l"));
    EXPECT_EQ(partOf<QLineEdit>("ii_milk", "confirmQtyField")->text(), QStringLiteral("20"));
}

// Checks what an order tile shows, and that clicking one opens the factory screen for confirmed
// and running production orders but not for draft or completed ones.
TEST_F(WarehouseScreenTest, OrderTilesCountTheirLinesAndOnlyOpenOrdersLeadToTheFactory)
{
    const auto line = [](const char* itemId, bool belowMin) {
        return cloud::Value(cloud::Map{{QStringLiteral("itemId"), QString::fromLatin1(itemId)},
                                       {QStringLiteral("itemName"), QString::fromLatin1(itemId)},
                                       {QStringLiteral("unit"), QStringLiteral("kg")},
                                       {QStringLiteral("confirmedQty"), 1.0},
                                       {QStringLiteral("belowMin"), belowMin}});
    };
    // Both lines are the same in each order, one below its minimum and one not, so a tile must
    // show 2 items and 1 below the minimum.
    const auto order = [&line](const char* status, std::int64_t createdAtMs) {
        return cloud::Map{{QStringLiteral("tenantId"), QStringLiteral("demo")},
                          {QStringLiteral("warehouseId"), QStringLiteral("wh_central")},
                          {QStringLiteral("createdBy"), QStringLiteral("u_store")},
                          {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(createdAtMs)},
                          {QStringLiteral("status"), QString::fromLatin1(status)},
                          {QStringLiteral("lines"), cloud::Array{line("ii_flour", true), line("ii_oil", false)}}};
    };
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    adminPut(QStringLiteral("warehouse_purchase_orders/wpo_two"), order("ordered", now));
    adminPut(QStringLiteral("production_orders/prod_draft"), order("draft", now));
    adminPut(QStringLiteral("production_orders/prod_done"), order("completed", now - 1000));
    startTill();
    open();

    ASSERT_TRUE(tilesShown(1, 1));
    QFrame* purchase = tilesOf(1)[0];
    EXPECT_EQ(textOf(purchase, "orderTitle"), QStringLiteral("2 Items"));
    EXPECT_EQ(textOf(purchase, "orderBelowMin"), QStringLiteral("Below min: 1"));
    EXPECT_EQ(textOf(purchase, "orderStatus"), QStringLiteral("Ordered"));
    // Purchase orders have no factory screen to lead to, so their tile carries no chevron.
    EXPECT_EQ(purchase->findChild<QLabel*>(QStringLiteral("orderChevron")), nullptr);

    struct Case {
        const char* status;
        const char* opens;  // the order the factory screen opens with; null: the tile is inert
    };
    const Case cases[] = {
        {"Draft", nullptr},
        {"Completed", nullptr},
        {"Confirmed", "prod_seed_1"},
        {"In progress", "prod_seed_2"},
    };
    // The two written above and the two of the seed, each with a different status, which is what
    // lets a tile be found by its status text.
    ASSERT_TRUE(tilesShown(2, 4));
    // The tiles are about to be clicked with the mouse, so their tab has to be in front.
    m_screen->tabs()->setCurrentIndex(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        QFrame* tile = nullptr;
        // The tiles are looked up again on each pass rather than held across a visit to the
        // factory screen.
        for (QFrame* shown : tilesOf(2)) {
            if (textOf(shown, "orderStatus") == QLatin1String(c.status)) {
                tile = shown;
            }
        }
        ASSERT_NE(tile, nullptr);
        // The chevron must agree with the behaviour: it is there exactly when the click below
        // opens something.
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("orderChevron")) != nullptr, c.opens != nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        test::settle();
        // Null when the top page is not a factory screen, which for an inert tile means that the
        // click led nowhere.
        auto* factory = qobject_cast<FactoryScreen*>(m_navigator->top());
        if (c.opens == nullptr) {
            EXPECT_EQ(factory, nullptr);
            continue;
        }
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->order().id, QString::fromLatin1(c.opens));
        // Goes back to the warehouse screen, so the next pass clicks its tiles and not the factory
        // screen.
        m_navigator->pop();
        test::settle();
    }
}

// Walks through the three tabs in both languages. Without a picture folder the steps and their
// waits still run and just the saving is skipped.
TEST_F(WarehouseScreenTest, Screenshots)
{
    const auto line = [](const char* itemId, const char* name, double qty, bool belowMin) {
        return cloud::Value(cloud::Map{{QStringLiteral("itemId"), QString::fromLatin1(itemId)},
                                       {QStringLiteral("itemName"), QString::fromUtf8(name)},
                                       {QStringLiteral("unit"), QStringLiteral("kg")},
                                       {QStringLiteral("requestedQty"), qty},
                                       {QStringLiteral("confirmedQty"), qty},
                                       {QStringLiteral("belowMin"), belowMin}});
    };
    adminPut(QStringLiteral("warehouse_purchase_orders/wpo_shot"),
             {{QStringLiteral("tenantId"), QStringLiteral("demo")},
              {QStringLiteral("warehouseId"), QStringLiteral("wh_central")},
              {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(QDateTime::currentMSecsSinceEpoch())},
              {QStringLiteral("status"), QStringLiteral("draft")},
              {QStringLiteral("lines"),
               cloud::Array{line("ii_milk", "Milk", 32, false), line("ii_flour", "Flour", 20, true)}}});
    // A second warehouse, so that the drop-down appears in the pictures.
    adminPut(QStringLiteral("warehouses/wh_annex"), {{QStringLiteral("name"), QStringLiteral("Annex")}});
    for (const char* language : {"en", "ar"}) {
        startTill();
        // Language and direction are set before the screen is built, so it is laid out in them
        // from the start. The window's direction does not follow the language here and is set
        // separately.
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        open();
        ASSERT_TRUE(test::waitUntil([this] { return m_screen->warehousePicker()->count() == 2; }));
        QTest::keyClick(m_screen->warehousePicker(), Qt::Key_Down);  // the central warehouse, with its stock
        ASSERT_TRUE(cardsShown(3));
        // Leaves 0.5 of the 60 on hand, so the picture shows a fraction next to the whole numbers.
        type("ii_chicken", QStringLiteral("59.5"));
        partOf<QPushButton>("ii_milk", "perBranchToggle")->click();
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(language);
        shoot(QStringLiteral("warehouse_requests") + suffix);
        // Waits for the tiles before switching, so the picture does not catch a tab that is still
        // loading.
        ASSERT_TRUE(tilesShown(1, 1));
        m_screen->tabs()->setCurrentIndex(1);
        shoot(QStringLiteral("warehouse_purchase_orders") + suffix);
        ASSERT_TRUE(tilesShown(2, 2));
        m_screen->tabs()->setCurrentIndex(2);
        shoot(QStringLiteral("warehouse_production_orders") + suffix);
        TearDown();
    }
}

}  // namespace
}  // namespace velbay
