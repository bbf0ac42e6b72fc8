// The selling screen offscreen on the demo tenant (local back end and emulator, branch br_downtown): the
// seeding views, the wide and narrow layouts, the shift strip, browsing and searching the menu, the item
// configuration sheet, the 86 toggle with the real manager approval (PIN 111111), the action bar and tips.
#include "features/pos/ui/pos_menu_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "core/sync/sync_providers.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/ui/cart_line_tile.h"
#include "features/pos/menu_state.h"
#include "features/pos/ui/action_bar_row.h"
#include "features/pos/ui/configure_item_sheet.h"
#include "features/pos/ui/menu_grid.h"
#include "features/pos/ui/menu_pane.h"
#include "features/promotions/promotions_feed.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// A field of a cloud document; null when absent.
Value fieldOf(const cloud::DocumentSnapshot& snapshot, const char* key)
{
    // The lookup gives a pointer that is null for an absent key. Turning that into an empty Value
    // lets a test compare at once, and a missing field then fails the comparison instead of
    // crashing.
    const Value* value = snapshot.field(QString::fromLatin1(key));
    return value ? *value : Value();
}

// The rights a test gets when it names none. Tests about tips, house accounts or the full action
// bar pass their own list.
const QStringList kMenuCashier{QStringLiteral("pos.access"), QStringLiteral("pos.payment.cash")};

// A test calls startTill(), then if needed seedLocalMenu() and openLocalShift(), then open() and
// awaitMenu(). The order matters: container() needs the till that startTill() makes, pane() needs
// the screen that open() makes, and a menu seeded before opening is what lets the screen skip its
// syncing view.
class PosMenuScreenTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The demo cashier at Downtown with `permissions`, on an empty database; the window is `size`.
    void startTill(const QStringList& permissions = kMenuCashier)
    {
        // A new container for each call, with a database of its own. Nothing a former till stored
        // or had in its cart carries over.
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, false);
        test::useLocalActiveShift(container());
        m_navigator = m_window.open(container(), {.appFlow = true, .below = QStringLiteral("HubStandIn")});
    }

    // Opens the selling screen in a window of `size`; the views it shows are kept in m_views.
    void open(QSize size = {1280, 800})
    {
        m_window.resize(size);
        m_screen = new PosMenuScreen(container());
        m_views.clear();
        // Connected before the push, so the views shown while the screen is being pushed are
        // recorded too. With the screen as context, the connection ends when the screen is
        // deleted.
        QObject::connect(m_screen, &PosMenuScreen::viewChanged, m_screen,
                         [this](PosMenuScreen::View view) { m_views.append(view); });
        m_navigator->push(m_screen);
        test::settle();
    }

    void TearDown() override
    {
        // The screens were built on the container and use its providers, so they go first, then
        // the requests in flight, and the container last.
        delete m_navigator;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    MenuPane* pane() const { return m_screen->menuPane(); }

    // Waits until the menu shows with the branch's products; answers whether "Syncing menu…" showed first.
    bool awaitMenu(bool* sawSyncing = nullptr)
    {
        // The view alone is not enough, because tests go on to pick products from the database.
        // Both conditions are polled, and each poll reads the products table.
        const bool shown =
            test::waitUntil([&] { return m_screen->view() == PosMenuScreen::View::menu && !localProducts().empty(); });
        // Judged from all the views recorded since open() or since the test last cleared m_views,
        // so a syncing view that came and went quickly is still noticed.
        if (sawSyncing) {
            *sawSyncing = m_views.contains(PosMenuScreen::View::syncing);
        }
        return shown;
    }
    std::vector<ProductRow> localProducts()
    {
        // Ordered by row id so that front() and at(i) do not depend on how the database happens to
        // answer the query.
        const auto read = [](Sql& sql) { return sql.select<ProductRow>("ORDER BY rowid"); };
        return test::await(db().run(read));
    }
    // Copies the demo menu into the local database, as an earlier opening did.
    void seedLocalMenu()
    {
        // Both copies are awaited, so the products and the categories are complete before a test
        // opens the screen.
        test::await(container()
                        .read(productsRepositoryProvider)
                        .syncFromFirestore(QStringLiteral("demo"), QStringLiteral("br_downtown")));
        test::await(container()
                        .read(categoriesRepositoryProvider)
                        .syncFromFirestore(QStringLiteral("demo"), QStringLiteral("br_downtown")));
    }

    QStringList chipLabels() const
    {
        QStringList labels;
        for (QPushButton* chip : pane()->chips()) {
            labels << chip->text();
        }
        return labels;
    }
    // Reads the cards from the grid's model, not from what is painted, so cards that are scrolled
    // out of view are listed as well.
    QStringList shownCards(MenuGridView* grid) const
    {
        QStringList names;
        for (int row = 0; row < grid->cards().rowCount(); ++row) {
            names << grid->cards().card(row).name;
        }
        return names;
    }
    QStringList shownProducts() const
    {
        // A hidden grid may still hold cards from before, so it counts as showing nothing.
        return pane()->productGrid()->isVisible() ? shownCards(pane()->productGrid()) : QStringList{};
    }
    QStringList shownCategories() const
    {
        return pane()->categoryGrid()->isVisible() ? shownCards(pane()->categoryGrid()) : QStringList{};
    }
    void tapChip(const QString& label)
    {
        for (QPushButton* chip : pane()->chips()) {
            if (chip->text() == label) {
                chip->click();
                test::settle();
                return;
            }
        }
        // A missing chip is recorded as a failure but does not stop the test, so the expectations
        // that follow run on the unchanged menu.
        ADD_FAILURE() << "no chip " << label.toStdString();
    }
    void tapCard(MenuGridView* grid, const QString& id, Qt::MouseButton button = Qt::LeftButton)
    {
        // The cards are cells of a view and not widgets of their own, so the click goes to the
        // viewport at the centre of the cell. An empty rectangle means the grid has no such card.
        const QRect rect = grid->cardRect(id);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        QTest::mouseClick(grid->viewport(), button, {}, rect.center());
        test::settle();
    }
    void search(const QString& text)
    {
        // Setting the text fires the field's change signal just as typing does, but once for the
        // whole word.
        pane()->searchField()->setText(text);
        test::settle();
    }
    template <class W = QWidget>
    W* part(const QString& name) const
    {
        // Searches the whole window by object name, dialogs and sheets included, and answers null
        // when there is no such child of type W.
        return m_window.findChild<W*>(name);
    }
    QString snackBar() const
    {
        auto* bar = part<QLabel>(QStringLiteral("snackBar"));
        // Empty both when no message was ever shown and when the last one has been hidden, so
        // tests can poll it.
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    std::vector<nlohmann::ordered_json> audits()
    {
        // Audit records wait in the local sync queue. They are read there, oldest first, and just
        // the "entry" part of each payload is returned.
        const auto read = [](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = 'audit.log' ORDER BY rowid)");
        };
        std::vector<nlohmann::ordered_json> entries;
        for (const SyncQueueRow& row : test::await(db().run(read))) {
            entries.push_back(nlohmann::ordered_json::parse(row.payload.toStdString())["entry"]);
        }
        return entries;
    }
    // Approves the open approval dialog as the demo manager.
    void approve(const QString& reason)
    {
        auto* approval = m_window.findChild<ManagerOverrideModal*>();
        ASSERT_NE(approval, nullptr);
        // The reason is typed only when the dialog has a field for it, so the helper also serves
        // approvals without a reason.
        if (auto* field = approval->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))) {
            field->setPlainText(reason);
        }
        // Presses the on-screen keys one by one, found by names such as "key1". The sixth digit
        // sends the PIN, as no confirm button is pressed.
        for (const QChar digit : QStringLiteral("111111")) {
            QTest::mouseClick(approval->findChild<QPushButton*>(QStringLiteral("key") + digit), Qt::LeftButton);
        }
        // The dialog closes only after the approval has been answered, which takes a round trip to
        // the back end.
        ASSERT_TRUE(test::waitUntil([this] { return m_window.findChild<ManagerOverrideModal*>() == nullptr; }));
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    PosMenuScreen* m_screen = nullptr;
    QList<PosMenuScreen::View> m_views;
};

TEST_F(PosMenuScreenTest, AFirstOpeningWaitsForTheCopyThenShowsTheMenu)
{
    startTill();
    open();
    bool sawSyncing = false;
    ASSERT_TRUE(awaitMenu(&sawSyncing));
    EXPECT_TRUE(sawSyncing);
    // The categories arrive in a copy of their own, so they may still be missing when the products
    // are there. Five chips are "All" and the four top-level categories; Juices is a child of Cold
    // drinks and gets no chip.
    ASSERT_TRUE(test::waitUntil([this] { return chipLabels().size() == 5; }));
    EXPECT_EQ(chipLabels(), (QStringList{"All", "Hot drinks", "Cold drinks", "Sandwiches", "Desserts"}));
    EXPECT_EQ(shownCategories(), (QStringList{"Hot drinks", "Cold drinks", "Sandwiches", "Desserts"}));
}

TEST_F(PosMenuScreenTest, AFailedCategoryCopyShowsTheErrorAndRetryShowsTheMenuAtOnce)
{
    // A category whose sort order is not a number fails the category copy; the product copy still lands.
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/categories/cat_broken")),
                                 {{QStringLiteral("name_en"), Value(QStringLiteral("Broken"))},
                                  {QStringLiteral("name_ar"), Value(QStringLiteral("معطوب"))},
                                  {QStringLiteral("sortOrder"), Value(QStringLiteral("first"))},
                                  {QStringLiteral("active"), Value(true)}}));
    startTill();
    open();
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->view() == PosMenuScreen::View::error; }));
    EXPECT_EQ(part<QLabel>(QStringLiteral("seedingError"))->text(),
              QStringLiteral("Something went wrong. Please try again."));
    // The retry below can show the menu at once only if products are already stored, so the test
    // waits for them before pressing it.
    ASSERT_TRUE(test::waitUntil([this] { return !localProducts().empty(); }));

    // Forgets the syncing view of the first attempt, so that what awaitMenu() reports concerns the
    // retry alone.
    m_views.clear();
    part<QPushButton>(QStringLiteral("retryButton"))->click();
    bool sawSyncing = false;
    ASSERT_TRUE(awaitMenu(&sawSyncing));
    EXPECT_FALSE(sawSyncing) << "local products: the menu at once, the copies in the background";
}

TEST_F(PosMenuScreenTest, WithALocalMenuTheScreenIsReadyAtOnceAndACloudProductArrives)
{
    startTill();
    seedLocalMenu();
    // Written to the cloud after the local copy was made, so the till does not know it yet. Only
    // the copy that opening starts in the background can bring it.
    test::await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/products/p_mango")),
                                 {{QStringLiteral("name_en"), Value(QStringLiteral("Mango smoothie"))},
                                  {QStringLiteral("name_ar"), Value(QStringLiteral("سموذي مانجو"))},
                                  {QStringLiteral("price_piastres"), Value(std::int64_t{4500})},
                                  {QStringLiteral("categoryId"), Value(QStringLiteral("cat_juice"))},
                                  {QStringLiteral("active"), Value(true)},
                                  {QStringLiteral("stockQty"), Value(10.0)}}));
    open();
    bool sawSyncing = false;
    ASSERT_TRUE(awaitMenu(&sawSyncing));
    EXPECT_FALSE(sawSyncing);
    search(QStringLiteral("mango"));
    // The product may land after the search was typed, so the wait also shows that an open search
    // follows a new copy.
    EXPECT_TRUE(test::waitUntil([this] { return shownProducts() == QStringList{"Mango smoothie"}; }));
}

TEST_F(PosMenuScreenTest, LeavingDuringSeedingChangesNothing)
{
    startTill();
    m_window.resize(1280, 800);
    m_navigator->resize(1280, 800);
    // The screen is deleted while the test still watches it. A QPointer turns null at that moment,
    // where m_screen would be left dangling, so this test does not use open().
    QPointer<PosMenuScreen> screen = new PosMenuScreen(container());
    // The cashier goes back the moment the copy starts.
    QObject::connect(screen, &PosMenuScreen::viewChanged, screen, [this, screen](PosMenuScreen::View view) {
        if (view == PosMenuScreen::View::syncing) {
            // Queued so that the screen is not removed from inside its own signal. The navigator
            // receives the call because it outlives the screen, and the pointer is checked again
            // since the screen may be gone when the call runs.
            QMetaObject::invokeMethod(
                m_navigator,
                [screen] {
                    if (screen) {
                        screen->goBack();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    m_navigator->push(screen);
    m_window.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(m_navigator->top()->objectName(), QStringLiteral("HubStandIn"));
    // The copies run to their end without the screen.
    ASSERT_TRUE(test::waitUntil([this] { return !localProducts().empty(); }));
    // One more turn of the event loop, so a late callback that still reached for the deleted
    // screen would do so within this test.
    test::settle();
}

TEST_F(PosMenuScreenTest, TheBodyWidthChoosesTheLayout)
{
    startTill();
    seedLocalMenu();
    // 720 is the narrowest body that gets the wide layout and 719, below, the widest that gets the
    // narrow one. The body's width is asserted both times because the layout follows it and not
    // the window.
    open({720, 700});
    ASSERT_TRUE(awaitMenu());
    auto* body = part<QWidget>(QStringLiteral("sellingBody"));
    ASSERT_EQ(body->width(), 720);
    EXPECT_TRUE(m_screen->isWide());
    EXPECT_TRUE(m_screen->cartPanel()->isVisible());
    // At the threshold the cart column has its minimum width; it grows only on larger screens.
    EXPECT_EQ(m_screen->cartPanel()->width(), PosMenuScreen::kCartMinWidth);
    EXPECT_FALSE(m_screen->cartBar()->isVisible());

    m_window.resize(719, 700);
    m_navigator->resize(719, 700);
    test::settle();
    ASSERT_EQ(body->width(), 719);
    EXPECT_FALSE(m_screen->isWide());
    EXPECT_FALSE(m_screen->cartPanel()->isVisible());
    ASSERT_TRUE(m_screen->cartBar()->isVisible());
    EXPECT_EQ(m_screen->cartBar()->badgeText(), QStringLiteral("0"));
    EXPECT_EQ(m_screen->cartBar()->totalText(), QStringLiteral("0.00 EGP"));

    // The narrow layout hides the cart panel, so the bar's badge is where the cashier sees that
    // the product was added.
    container().read(cartProvider).addProduct(localProducts().front());
    test::settle();
    EXPECT_EQ(m_screen->cartBar()->badgeText(), QStringLiteral("1"));
}

// Counts what a grid does while nothing is touched: its scroll bar shown or hidden, its viewport resized.
class GridUnrestCounter final : public QObject {
public:
    explicit GridUnrestCounter(MenuGridView& grid)
    {
        // The scroll bar reports being shown or hidden and the viewport reports being resized. Qt
        // drops the filters when the counter is destroyed, so a counter can live for a single
        // round of the test.
        grid.verticalScrollBar()->installEventFilter(this);
        grid.viewport()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize) {
            ++count;
        }
        // The event goes on to its receiver, so counting does not change how the grid behaves.
        return false;
    }
};

// At every common till size the selling screen goes idle once laid out: the grids' cell size must not
// follow a viewport that their own scroll bar narrows, or the bar shows and hides without end.
TEST_F(PosMenuScreenTest, IdleAtEverySizeTheGridsLayOutOnce)
{
    startTill();
    seedLocalMenu();
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    const QString hot = QStringLiteral("Hot drinks");
    // The chips depend on the category copy being read, and tapChip() does not wait, so they have
    // to be there before the loop taps one.
    ASSERT_TRUE(test::waitUntil([&] { return chipLabels().contains(hot); }));
    for (const QSize size :
         {QSize(1024, 600), QSize(1024, 768), QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)}) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        for (const bool products : {false, true}) {
            // Back to the top of the menu, where the category grid shows. The round with products
            // then taps a chip to bring up the other grid.
            container().read(categoryPathProvider).set({});
            test::settle();
            if (products) {
                tapChip(hot);
            }
            m_window.resize(size);
            m_navigator->resize(size);
            test::settle();
            MenuGridView* grid = products ? pane()->productGrid() : pane()->categoryGrid();
            ASSERT_TRUE(grid->isVisible()) << what;
            ASSERT_GT(grid->cards().rowCount(), 0) << what;
            // The counter starts after the resize has settled, so the layout the new size needs is
            // not counted. The two settles that follow give a bar that shows and hides in turn the
            // time to be seen.
            GridUnrestCounter unrest(*grid);
            const QSize cell = grid->cellSize();
            test::settle();
            test::settle();
            EXPECT_EQ(unrest.count, 0) << what << (products ? " products" : " categories");
            EXPECT_EQ(grid->cellSize(), cell) << what;
            // Every cell lies inside the viewport's width, whether or not the scroll bar shows.
            const QRect last = grid->visualRect(grid->cards().index(grid->cards().rowCount() - 1));
            EXPECT_LE(last.right(), grid->viewport()->width()) << what;
        }
    }
}

// The smallest screen a till runs on is 1024 x 600. The screen must not ask for more height than that (a
// top-level window would grow past the screen's edge and cut off what sits at its bottom); the hold and
// kitchen buttons and Charge stay in view whatever the cart holds, what does not fit above them scrolls,
// and the lines are in view once a product is added.
TEST_F(PosMenuScreenTest, AtTheSmallestWindowTheCartKeepsItsButtonsInView)
{
    startTill();
    seedLocalMenu();
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    CartNotifier& cart = container().read(cartProvider);
    const std::vector<ProductRow> products = localProducts();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases build on one another: each changes the cart the one before left, except that the
    // delivery case empties it first. Moving a case changes what the later ones test.
    const std::vector<Case> cases{
        {"empty dine-in cart", [] {}},
        {"one line with a long note",
         [&] {
             cart.addProduct(products.front());
             cart.addLineNote(cart.value().lines.at(0).lineId, QStringLiteral("no onions, extra lemon, well done"));
         }},
        {"fifteen lines",
         [&] {
             // The index wraps round the menu when it has fewer than fifteen products.
             for (std::size_t i = 0; i < 15; ++i) {
                 cart.addProduct(products.at(i % products.size()));
             }
         }},
        {"delivery with its form, then a line",
         [&] {
             cart.clearCart();
             cart.setOrderType(OrderType::delivery);
             // The delivery form is laid out before the line is added, as it would be for a
             // cashier, so the line has to come into view in an area the form already fills.
             test::settle();
             cart.addProduct(products.front());
         }},
    };
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        for (const Case& step : cases) {
            SCOPED_TRACE(std::string(language) + ": " + step.what);
            step.change();
            test::settle();
            // A layout's minimum size is what makes a top-level window grow, so this is checked on
            // its own, next to where the controls sit.
            EXPECT_LE(m_screen->minimumSizeHint().height(), 600);
            for (const char* name : {"chargeButton", "kitchenRow", "holdRecallBar"}) {
                auto* shown = part<QWidget>(QString::fromLatin1(name));
                ASSERT_NE(shown, nullptr) << name;
                // Some of these rows show only in certain states of the cart. A hidden one has no
                // place to check.
                if (!shown->isVisible()) {
                    continue;
                }
                // The widgets have different parents, so their positions are mapped to the window
                // before they are compared with its rectangle.
                const QRect inWindow(shown->mapTo(&m_window, QPoint(0, 0)), shown->size());
                EXPECT_TRUE(m_window.rect().contains(inWindow))
                    << name << " at " << inWindow.y() << "+" << inWindow.height();
            }
            auto* upper = part<QScrollArea>(QStringLiteral("cartUpper"));
            ASSERT_NE(upper, nullptr);
            for (auto* subtitle : upper->findChildren<QLabel*>(QStringLiteral("lineSubtitle"))) {
                if (subtitle->isVisible()) {
                    // Two lines at most, never squeezed below what its width needs.
                    EXPECT_GE(subtitle->height(),
                              std::min(subtitle->heightForWidth(subtitle->width()), subtitle->maximumHeight()));
                }
            }
            // The first line stands for the rest: its whole tile must lie inside the scroll area's
            // viewport, without the test scrolling anything.
            if (auto* tile = upper->findChild<CartLineTile*>(); tile && tile->isVisible()) {
                const QRect inView(tile->mapTo(upper->viewport(), QPoint(0, 0)), tile->size());
                EXPECT_TRUE(upper->viewport()->rect().contains(inView))
                    << "first line at " << inView.y() << "+" << inView.height() << " of " << upper->viewport()->height()
                    << " scroll " << upper->verticalScrollBar()->value() << "/" << upper->verticalScrollBar()->maximum()
                    << " lines at "
                    << upper->findChild<QScrollArea*>(QStringLiteral("cartLines"))
                           ->mapTo(upper->viewport(), QPoint(0, 0))
                           .y();
            }
        }
        // The next language starts from an empty dine-in cart again, which its first case takes
        // for granted.
        cart.clearCart();
        cart.setOrderType(OrderType::dineIn);
    }
}

// The part of `widget` on screen: its rectangle in the window, cut by every ancestor that clips it (a
// scroll area's viewport shows only what is scrolled into it).
QRect shownRect(const QWidget* widget, const QWidget* window)
{
    // A widget is wholly on screen when this equals its full rectangle, and tests compare the two.
    // A widget 100 high at y 550 in a window 600 high gives a rectangle 50 high, so the comparison
    // fails.
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* above = widget->parentWidget(); above && above != window; above = above->parentWidget()) {
        shown &= QRect(above->mapTo(window, QPoint(0, 0)), above->size());
    }
    return shown & window->rect();
}

// A double latte with oat milk and vanilla: a line whose details take the width of the cart.
void addLatteWithChoices(CartNotifier& cart, const std::vector<ProductRow>& products)
{
    // Looked up by id, so the helper does not depend on the order of the products. A fatal
    // assertion here ends only this helper, and the test then fails on its count of lines.
    const auto latte = std::ranges::find(products, QStringLiteral("p_latte"), &ProductRow::id);
    ASSERT_NE(latte, products.end());
    // The choices are built by hand and go straight to the cart, without the item sheet. Their
    // names are given in Arabic and English, since the tests show the same line in both languages.
    const ProductVariant size{QStringLiteral("v_double"), QStringLiteral("دبل"), QStringLiteral("Double"), 1500, 1};
    const ModifierSelection milk{QStringLiteral("mg_milk"), QStringLiteral("mo_oat_milk"), QStringLiteral("حليب شوفان"),
                                 QStringLiteral("Oat milk"), 1200};
    const ModifierSelection vanilla{QStringLiteral("mg_extras"), QStringLiteral("mo_vanilla"),
                                    QStringLiteral("فانيليا"), QStringLiteral("Vanilla"), 800};
    cart.addConfigured(*latte, {size, {milk, vanilla}});
}

// On a large screen the cart column takes part of the room, so a line's name and details stay on one line
// instead of wrapping in a narrow column, while the menu keeps most of the width; back at the smallest
// window it is as narrow as before.
TEST_F(PosMenuScreenTest, OnALargeScreenTheCartGrowsAndItsLinesStayOnOneLine)
{
    startTill();
    seedLocalMenu();
    open({1920, 1080});
    ASSERT_TRUE(awaitMenu());
    CartNotifier& cart = container().read(cartProvider);
    const std::vector<ProductRow> products = localProducts();
    addLatteWithChoices(cart, products);
    const auto cake = std::ranges::find(products, QStringLiteral("p_cake"), &ProductRow::id);
    ASSERT_NE(cake, products.end());
    cart.addProduct(*cake);
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        test::settle();
        const int cartWidth = m_screen->cartPanel()->width();
        EXPECT_GT(cartWidth, PosMenuScreen::kCartMinWidth);
        // At 1920 wide the menu must have more than twice the width of the cart, so the cart
        // cannot grow without limit to keep its lines on one row.
        EXPECT_GT(pane()->width(), 2 * cartWidth) << "the menu keeps most of the width";
        int shown = 0;
        for (CartLineTile* tile : m_screen->cartPanel()->findChildren<CartLineTile*>()) {
            if (!tile->isVisible()) {
                continue;
            }
            ++shown;
            for (const char* name : {"lineTitle", "lineSubtitle"}) {
                auto* label = tile->findChild<QLabel*>(QString::fromLatin1(name));
                ASSERT_NE(label, nullptr) << name;
                // A label on one line needs about one line spacing, a wrapped one at least two.
                // With a spacing of 16, a needed height of 17 passes and 32 fails.
                EXPECT_LT(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing())
                    << name << " wraps: " << label->text().toStdString() << " in " << label->width();
            }
        }
        // Counts the visible tiles, since the loop above would pass without checking anything if
        // none were shown.
        EXPECT_EQ(shown, 2);
    }
    // Shrinking after having been wide must give the same minimum width as starting small, so the
    // column keeps nothing of its former size.
    m_window.resize(1024, 600);
    m_navigator->resize(1024, 600);
    test::settle();
    EXPECT_EQ(m_screen->cartPanel()->width(), PosMenuScreen::kCartMinWidth);
}

// A cashier sees the order at a glance on the smallest screen: four lines (one with a size and two extras,
// one with a note), each name and price whole, and the total, with nothing scrolled, in both languages and
// with the shift strip and the kitchen row shown. Sent to the kitchen, the same lines keep their heights: the
// sent badge takes no row of its own.
TEST_F(PosMenuScreenTest, AtTheSmallestWindowFourLinesAndTheTotalShowWithoutScrolling)
{
    startTill();
    seedLocalMenu();
    // Opened before the screen, so the shift strip is there from the start and takes its share of
    // the 600 pixels.
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    CartNotifier& cart = container().read(cartProvider);
    const std::vector<ProductRow> products = localProducts();
    ASSERT_GE(products.size(), 4U);
    for (const char* language : {"en", "ar"}) {
        // Filled in the round that is not sent and read in the sent round after it, so false has
        // to come before true. The line ids stay the same because the sent round keeps the cart.
        std::map<QString, int> unsentHeights;  // by line id
        for (const bool sent : {false, true}) {
            SCOPED_TRACE(std::string(language) + (sent ? ", sent" : ", not sent"));
            container().read(localeProvider).setLocale(QString::fromLatin1(language));
            if (!sent) {
                cart.clearCart();
                cart.setOrderType(OrderType::dineIn);
                // Lines as a cashier makes them: one with a size and two extras, one with a kitchen note.
                addLatteWithChoices(cart, products);
                // Three plain products after the latte make the four lines. The note goes to index
                // 1, the first of them.
                for (std::size_t i = 0; i < 3; ++i) {
                    cart.addProduct(products.at(i));
                }
                cart.addLineNote(cart.value().lines.at(1).lineId, QStringLiteral("no sugar, extra hot"));
            } else {
                // The same cart is marked as sent without a kitchen or a back end: a table, the
                // sent mark on every line and an order id.
                cart.assignTable(QStringLiteral("t1"));
                cart.markAllSent();
                cart.setFireOrderId(QStringLiteral("o_sent"));
            }
            test::settle();
            ASSERT_TRUE(m_screen->cartPanel()->isVisible());
            const QList<CartLineTile*> tiles = m_screen->cartPanel()->findChildren<CartLineTile*>();
            std::vector<QWidget*> wanted;
            for (CartLineTile* tile : tiles) {
                if (!tile->isVisible()) {
                    continue;
                }
                wanted.push_back(tile);
                // Checks both directions: a sent line has the badge, and an unsent one must not
                // have it at all.
                EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("sentBadge")) != nullptr, sent);
                if (!sent) {
                    unsentHeights[tile->lineId()] = tile->height();
                } else {
                    EXPECT_EQ(tile->height(), unsentHeights[tile->lineId()]) << "a sent line grew";
                }
            }
            ASSERT_EQ(wanted.size(), 4U);
            // The total has no object name to rely on here; its caption and its amount are
            // recognised by their "kind" property. With the four lines they make the six widgets
            // expected below.
            for (QLabel* label : m_screen->cartPanel()->findChildren<QLabel*>()) {
                if (label->isVisible() && label->property("kind").toString() == QStringLiteral("total")) {
                    wanted.push_back(label);
                }
            }
            ASSERT_EQ(wanted.size(), 6U) << "the total's label and value";
            for (QWidget* widget : wanted) {
                const QRect whole(widget->mapTo(&m_window, QPoint(0, 0)), widget->size());
                // Equal rectangles mean that neither the window nor a scroll area cuts anything
                // off, so the cashier needs no scrolling.
                EXPECT_EQ(shownRect(widget, &m_window), whole)
                    << widget->objectName().toStdString() << " at " << whole.y() << "+" << whole.height();
            }
            // The row above the lines holds three buttons side by side: none may cut its words.
            for (const char* name : {"holdButton", "recallButton", "newOrderButton"}) {
                auto* button = part<QPushButton>(QString::fromLatin1(name));
                ASSERT_NE(button, nullptr) << name;
                // A button narrower than its size hint has to cut its text, which is most likely
                // in the language with the longer words.
                EXPECT_GE(button->width(), button->sizeHint().width()) << name << ": " << button->text().toStdString();
            }
            // Saves the tested states as images when a folder is given. The checks run either way.
            if (const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR"); !folder.isEmpty()) {
                m_window.grab().save(QDir(folder).filePath(
                    QStringLiteral("pos_cart_1024_%1%2.png")
                        .arg(QLatin1String(language), sent ? QStringLiteral("_sent") : QString())));
            }
        }
    }
}

// Downtown adds its VAT on top and the kunafa has a promotion (a delivery of 200.00 or more another): the
// totals hold the subtotal, the promotions and the tax beside the total. At the smallest window, with four
// lines in the cart and the shift strip shown, every row shows whole inside the totals block, in both
// languages, also when the delivery form takes the height.
TEST_F(PosMenuScreenTest, AtTheSmallestWindowEveryTotalsRowShowsWhole)
{
    startTill();
    seedLocalMenu();
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    // Promotions and the tax settings arrive on their own after the screen opens. Until both are
    // there the totals have fewer rows, and the counts below would be wrong.
    ASSERT_TRUE(test::waitUntil([this] {
        return !container().read(activePromotionsProvider).value().isEmpty() &&
               container().read(tenantConfigProvider).value().taxConfigured;
    }));
    CartNotifier& cart = container().read(cartProvider);
    const std::vector<ProductRow> products = localProducts();
    const auto kunafa = std::ranges::find(products, QStringLiteral("p_kunafa"), &ProductRow::id);
    ASSERT_NE(kunafa, products.end());
    cart.addProduct(*kunafa);
    for (std::size_t i = 0; i < 3; ++i) {
        // The kunafa is already in the cart. If it is among the first three products, the fourth
        // takes its place: with the kunafa at index 1, the products 0, 3 and 2 are added. The cart
        // so holds four different products in any case.
        cart.addProduct(products.at(i).id == kunafa->id ? products.at(3) : products.at(i));
    }
    struct Case {
        OrderType type;
        int rows;  // the total's label included
    };
    // Dine-in shows the subtotal, the kunafa's promotion, the tax and the total, which makes four.
    // Delivery adds the second promotion, which makes five.
    for (const Case& c : {Case{OrderType::dineIn, 4}, Case{OrderType::delivery, 5}}) {
        cart.setOrderType(c.type);
        // The promotions and the tax are worked out again after the order type changes, so the
        // rows are checked only once both are present.
        ASSERT_TRUE(test::waitUntil(
            [&cart] { return !cart.value().appliedPromos.isEmpty() && !cart.value().taxLines().isEmpty(); }));
        for (const char* language : {"en", "ar"}) {
            SCOPED_TRACE(std::string(language) + (c.type == OrderType::delivery ? ", delivery" : ", dine-in"));
            container().read(localeProvider).setLocale(QString::fromLatin1(language));
            test::settle();
            auto* block = part<QWidget>(QStringLiteral("cartTotals"));
            ASSERT_NE(block, nullptr);
            const QRect blockRect(block->mapTo(&m_window, QPoint(0, 0)), block->size());
            int rows = 0;
            for (QLabel* label : block->findChildren<QLabel*>(QStringLiteral("totalLabel"))) {
                if (!label->isVisible()) {
                    continue;
                }
                ++rows;
                const QRect whole(label->mapTo(&m_window, QPoint(0, 0)), label->size());
                // The first check finds a row cut by the window or a scroll area, the next one a
                // row that spills out of the totals block while still being on screen.
                EXPECT_EQ(shownRect(label, &m_window), whole)
                    << label->text().toStdString() << " at " << whole.y() << "+" << whole.height();
                EXPECT_TRUE(blockRect.contains(whole)) << label->text().toStdString();
                EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
                // Its whole text, the tax's "(14%)" too.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
            // Without this count, a row that was hidden for lack of room would pass unnoticed, as
            // hidden labels are skipped above.
            EXPECT_EQ(rows, c.rows);
        }
    }
}

// A sent line's badge takes no room from its name or its choices: at the smallest window every product's
// name shows whole (wrapped, never cut), and so do a latte's size and two extras, in both languages.
TEST_F(PosMenuScreenTest, AtTheSmallestWindowASentLineShowsItsWholeNameAndChoices)
{
    startTill();
    seedLocalMenu();
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    CartNotifier& cart = container().read(cartProvider);
    const std::vector<ProductRow> products = localProducts();
    // Makes sure the demo menu still has a name of two longer words, so the test does not pass
    // just because every name is short.
    ASSERT_TRUE(std::any_of(products.cbegin(), products.cend(),
                            [](const ProductRow& p) { return p.nameEn == QStringLiteral("Chocolate cake"); }));
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        cart.clearCart();
        cart.setOrderType(OrderType::dineIn);
        for (const ProductRow& product : products) {
            cart.addProduct(product);
        }
        // A latte with choices beside the plain one from the loop. The two stay separate lines,
        // hence the one more than the number of products at the end.
        addLatteWithChoices(cart, products);
        cart.assignTable(QStringLiteral("t1"));
        cart.markAllSent();
        cart.setFireOrderId(QStringLiteral("o_sent"));
        test::settle();
        const QList<CartLineTile*> tiles = m_screen->cartPanel()->findChildren<CartLineTile*>();
        int checked = 0;
        for (CartLineTile* tile : tiles) {
            if (!tile->isVisible()) {
                continue;
            }
            auto* title = tile->findChild<QLabel*>(QStringLiteral("lineTitle"));
            ASSERT_NE(title, nullptr);
            ASSERT_NE(tile->findChild<QWidget*>(QStringLiteral("sentBadge")), nullptr);
            auto* subtitle = tile->findChild<QLabel*>(QStringLiteral("lineSubtitle"));
            ASSERT_NE(subtitle, nullptr);
            for (const QLabel* label : {title, subtitle}) {
                // Measures the text wrapped at the label's real width, with a height of 10000 that
                // is as good as unlimited. The result is the room the whole text needs.
                const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10'000),
                                                                       Qt::TextWordWrap, label->text());
                // Wrapping breaks only between words, so a single word wider than the label shows
                // up in the width. Too many lines show up in the height.
                EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
                EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
            }
            ++checked;
        }
        EXPECT_EQ(checked, static_cast<int>(products.size()) + 1);
    }
}

// Where a control of the cart column or of the top bar sits in the window, by its name (a second control of
// one name gets "#2"); what a line tile holds moves with its line and is left out.
std::map<QString, QRect> controlPlaces(const QWidget& window)
{
    std::map<QString, QRect> places;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->objectName().isEmpty()) {
            continue;
        }
        bool inLine = false;
        // Climbs through all ancestors, since a button may sit several layouts deep inside a line
        // tile.
        for (const QWidget* above = button->parentWidget(); above && !inLine; above = above->parentWidget()) {
            inLine = qobject_cast<const CartLineTile*>(above) != nullptr;
        }
        if (inLine) {
            continue;
        }
        QString key = button->objectName();
        // Buttons of one name are numbered in the order Qt finds them, so the same button keeps
        // its key from one call to the next as long as the widgets before it stay the same.
        for (int n = 2; places.contains(key); ++n) {
            key = button->objectName() + QStringLiteral("#") + QString::number(n);
        }
        places[key] = QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
    }
    return places;
}

// While the cashier works the cart at 1024 x 600, no control moves under a finger aimed at it: a control
// that shows in two moments sits in the same place in both. Every action of the top bar is in full view (none
// needs a drag to reach), and the sync chip covers none of them.
TEST_F(PosMenuScreenTest, AtTheSmallestWindowNoControlMovesAsTheCartChanges)
{
    // All rights, so the action bar holds as many tiles as it can, which leaves the least room at
    // this width.
    startTill({QStringLiteral("*")});
    seedLocalMenu();
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    open({1024, 600});
    ASSERT_TRUE(awaitMenu());
    CartNotifier& cart = container().read(cartProvider);
    SyncStatusNotifier& sync = container().read(syncStatusProvider);
    const std::vector<ProductRow> products = localProducts();
    struct Moment {
        const char* what;
        std::function<void()> reach;
    };
    // The moments run in this order on one cart, each on top of the last, as in a cashier's work.
    // The sync states are reported straight to the notifier, so the chip changes its size without
    // any real sync.
    const std::vector<Moment> moments{
        {"all synced: a chip of one line", [&] { sync.reportPending(0); }},
        {"empty takeaway", [&] { cart.setOrderType(OrderType::takeaway); }},
        {"empty dine-in", [&] { cart.setOrderType(OrderType::dineIn); }},
        {"one line", [&] { cart.addProduct(products.front()); }},
        {"a line with options", [&] { addLatteWithChoices(cart, products); }},
        {"lines sent",
         [&] {
             cart.assignTable(QStringLiteral("t1"));
             cart.markAllSent();
             cart.setFireOrderId(QStringLiteral("o_sent"));
         }},
        {"a discount", [&] { cart.applyOrderDiscount(500, std::nullopt); }},
        {"offline chip with two lines",
         [&] {
             sync.reportPending(2);
             sync.reportOffline();
         }},
        {"syncing a hundred",
         [&] {
             sync.reportPending(128);
             sync.reportSyncing();
         }},
    };
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        cart.clearCart();
        sync.reportIdle(1);
        // Where each control was first seen and in which moment. The map is new for each language,
        // because texts of other lengths may place the controls elsewhere.
        std::map<QString, std::pair<QRect, std::string>> first;
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(language) + ": " + moment.what);
            moment.reach();
            test::settle();
            for (const auto& [name, place] : controlPlaces(m_window)) {
                // An existing entry is kept, so every later moment is compared with the first
                // sighting and not with the one before. A control that creeps by a pixel at a time
                // is caught. On its first sighting a control is compared with itself.
                const auto [seen, added] = first.try_emplace(name, place, moment.what);
                EXPECT_EQ(place, seen->second.first) << name.toStdString() << " moved since " << seen->second.second;
            }
            auto* chip = part<QWidget>(QStringLiteral("syncStatus"));
            const QRect chipRect(chip->mapTo(&m_window, QPoint(0, 0)), chip->size());
            for (QPushButton* tile : m_screen->actionBar()->findChildren<QPushButton*>()) {
                if (!tile->isVisible()) {
                    continue;
                }
                const QRect whole(tile->mapTo(&m_window, QPoint(0, 0)), tile->size());
                EXPECT_EQ(shownRect(tile, &m_window), whole) << tile->objectName().toStdString() << " is cut";
                // A tile can be in full view by its geometry and still lie under the chip, as
                // shownRect() knows nothing of what is drawn on top.
                EXPECT_FALSE(whole.intersects(chipRect)) << tile->objectName().toStdString() << " under the chip";
            }
            if (const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR"); !folder.isEmpty()) {
                m_window.grab().save(QDir(folder).filePath(
                    QStringLiteral("pos_cart_1024_%1_%2.png")
                        .arg(QLatin1String(language), QString::fromLatin1(moment.what).replace(' ', '_'))));
            }
        }
    }
}

TEST_F(PosMenuScreenTest, TheShiftStripTellsTheOpeningInLocalTime)
{
    startTill();
    seedLocalMenu();
    // Built as 09:05 in the system's own time zone and handed over as milliseconds since the
    // epoch. The strip has to turn it back into local time, whatever zone the test runs in.
    const QDateTime opened(QDate::currentDate(), QTime(9, 5), QTimeZone::systemTimeZone());
    ASSERT_TRUE(test::openLocalShift(container(), opened.toMSecsSinceEpoch()));
    open();
    ASSERT_TRUE(awaitMenu());
    ASSERT_TRUE(m_screen->shiftStrip()->isVisible());
    EXPECT_EQ(m_screen->shiftStrip()->text(), QStringLiteral("Shift opened 09:05"));
    // An evening hour shows that the clock has 24 hours: 23:00 and not 11:00.
    EXPECT_EQ(PosMenuScreen::formatTime(
                  QDateTime(QDate(2026, 1, 2), QTime(23, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch()),
              QStringLiteral("23:00"));
}

TEST_F(PosMenuScreenTest, BrowsingDrillsIntoChildCategoriesAndSearchReachesEveryProduct)
{
    startTill();
    seedLocalMenu();
    open();
    ASSERT_TRUE(awaitMenu());
    ASSERT_TRUE(test::waitUntil([this] { return chipLabels().contains(QStringLiteral("Cold drinks")); }));

    tapChip(QStringLiteral("Cold drinks"));
    EXPECT_EQ(shownProducts(), (QStringList{"Juices", "Cola", "Mineral water"}))
        << "a category with a child lists its own products after the child";
    EXPECT_TRUE(pane()->drillBar()->isVisible());
    // The same grid holds child categories and products. Tapping a product puts it in the cart,
    // while tapping a category, as below, goes one level down.
    tapCard(pane()->productGrid(), QStringLiteral("p_water"));
    ASSERT_EQ(container().read(cartProvider).value().lines.size(), 1);
    EXPECT_EQ(container().read(cartProvider).value().lines.at(0).productId, QStringLiteral("p_water"));
    tapCard(pane()->productGrid(), QStringLiteral("cat_juice"));
    EXPECT_EQ(shownProducts(), QStringList{"Orange juice"});
    EXPECT_EQ(pane()->drillBar()->text(), QStringLiteral("Cold drinks › Juices"));

    // The spaces and the capitals must not matter: the text is trimmed and compared without regard
    // to case.
    search(QStringLiteral(" WATER "));
    EXPECT_EQ(shownProducts(), QStringList{"Mineral water"}) << "the path is ignored while searching";
    EXPECT_FALSE(pane()->drillBar()->isVisible());
    search(QString());
    EXPECT_EQ(shownProducts(), QStringList{"Orange juice"}) << "the path is kept";

    // Each press of the bar goes up one level: from Juices to Cold drinks, and then to the top,
    // where the category grid shows again.
    pane()->drillBar()->click();
    test::settle();
    EXPECT_EQ(shownProducts(), (QStringList{"Juices", "Cola", "Mineral water"}));
    pane()->drillBar()->click();
    test::settle();
    EXPECT_EQ(shownCategories(), (QStringList{"Hot drinks", "Cold drinks", "Sandwiches", "Desserts"}));

    search(QStringLiteral("zzz"));
    EXPECT_EQ(pane()->notice(), QStringLiteral("No items in this category."));

    // A product renamed in the cloud while a search shows: the next copy brings the new name, as many
    // products as before, and the search follows it at once and on the next keystroke. Copies take turns, so
    // this one lands after the copy the opening started (which, landing last, put the old name back).
    search(QStringLiteral("sprin"));
    const cloud::Map renamed{{QStringLiteral("name_en"), cloud::Value(QStringLiteral("Spring water"))}};
    const auto water = cloud::DocumentPath::parse(QStringLiteral("tenants/demo/products/p_water"));
    // A merge changes the English name alone and leaves the price, the category and the other
    // fields as they are.
    test::await(adminStore().merge(water, renamed));
    test::await(container()
                    .read(productsRepositoryProvider)
                    .syncFromFirestore(QStringLiteral("demo"), QStringLiteral("br_downtown")));
    // The field still holds "sprin", which matched nothing before. The product appears without
    // another keystroke, so the search was run again over the new copy.
    EXPECT_TRUE(test::waitUntil([this] { return shownProducts() == QStringList{"Spring water"}; }));
    search(QStringLiteral("spring"));
    EXPECT_EQ(shownProducts(), QStringList{"Spring water"});
    // The old name must no longer match, so the new name has replaced it in what is searched and
    // not just been added.
    search(QStringLiteral("mineral"));
    EXPECT_TRUE(shownProducts().isEmpty());
    search(QString());
}

TEST_F(PosMenuScreenTest, AProductWithChoicesGoesThroughTheSheetAndClosingAddsNothing)
{
    startTill();
    seedLocalMenu();
    open();
    ASSERT_TRUE(awaitMenu());
    search(QStringLiteral("espresso"));
    tapCard(pane()->productGrid(), QStringLiteral("p_espresso"));
    auto* sheet = m_window.findChild<ConfigureItemSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The single size is chosen from the start, so the sheet opens with a valid price and no
    // message.
    EXPECT_TRUE(sheet->mark(QStringLiteral("variant_v_single"))->isChecked());
    EXPECT_EQ(sheet->priceLabel()->text(), QStringLiteral("35.00 EGP"));
    // A tap anywhere on a choice's row takes it: at its far end, by its price, as on its mark.
    const auto tapRowEnd = [&sheet](const QString& mark) {
        // Clicks the row 6 pixels from its right edge, far from the mark itself, where a cashier's
        // finger may land on the price.
        QWidget* row = sheet->mark(mark)->parentWidget();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 6, row->height() / 2));
    };
    tapRowEnd(QStringLiteral("variant_v_double"));
    EXPECT_TRUE(sheet->mark(QStringLiteral("variant_v_double"))->isChecked());
    EXPECT_FALSE(sheet->mark(QStringLiteral("variant_v_single"))->isChecked());
    QAbstractButton* noSugar = sheet->mark(QStringLiteral("option_mg_sugar_mo_no_sugar"));
    QTest::mouseClick(noSugar, Qt::LeftButton, {}, QPoint(noSugar->width() - 6, noSugar->height() / 2));
    EXPECT_TRUE(noSugar->isChecked());
    // The double adds 15.00 to the 35.00 of the single; leaving out the sugar costs nothing.
    EXPECT_EQ(sheet->priceLabel()->text(), QStringLiteral("50.00 EGP"));
    ASSERT_TRUE(sheet->addButton()->isEnabled());
    sheet->addButton()->click();
    test::settle();
    const CartState& cart = container().read(cartProvider).value();
    ASSERT_EQ(cart.lines.size(), 1);
    EXPECT_EQ(cart.lines.at(0).variantId, QStringLiteral("v_double"));
    ASSERT_EQ(cart.lines.at(0).modifiers.size(), 1);
    EXPECT_EQ(cart.lines.at(0).modifiers.at(0).optionId, QStringLiteral("mo_no_sugar"));

    // A required group: the message from the start, Add disabled; closing adds nothing.
    search(QStringLiteral("latte"));
    tapCard(pane()->productGrid(), QStringLiteral("p_latte"));
    sheet = m_window.findChild<ConfigureItemSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The milk group has no choice preset, so Add stays disabled until one is taken, and the
    // reason is shown before the cashier presses anything.
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Milk is required."));
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->findChild<QAbstractButton*>(QStringLiteral("closeButton"))->click();
    test::settle();
    EXPECT_EQ(m_window.findChild<ConfigureItemSheet*>(), nullptr);
    // Still the espresso alone: closing the sheet left the cart as it was.
    EXPECT_EQ(container().read(cartProvider).value().lines.size(), 1);

    // A plain product goes straight in.
    search(QStringLiteral("water"));
    tapCard(pane()->productGrid(), QStringLiteral("p_water"));
    EXPECT_EQ(container().read(cartProvider).value().lines.size(), 2);
}

TEST_F(PosMenuScreenTest, CardsAndTheSheetShowThePriceTheCartCharges)
{
    // Downtown sells the shawarma (65.00) at its own 60.00; the food app's channel sells an espresso at 42.00.
    startTill();
    seedLocalMenu();
    open();
    ASSERT_TRUE(awaitMenu());
    // The price text of a product's card, or an empty string when the grid does not hold it. The
    // search before each use is what brings the card into the grid.
    const auto cardPrice = [this](const QString& id) {
        const MenuGridModel& cards = pane()->productGrid()->cards();
        for (int row = 0; row < cards.rowCount(); ++row) {
            if (cards.idAt(row) == id) {
                return cards.card(row).price;
            }
        }
        return QString();
    };
    search(QStringLiteral("shawarma"));
    EXPECT_EQ(cardPrice(QStringLiteral("p_shawarma")), QStringLiteral("60.00 EGP")) << "the branch's price";
    tapCard(pane()->productGrid(), QStringLiteral("p_shawarma"));
    auto* sheet = m_window.findChild<ConfigureItemSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->priceLabel()->text(), QStringLiteral("60.00 EGP"));
    sheet->mark(QStringLiteral("variant_v_large_sw"))->click();
    // The large size adds 20.00 to the branch's 60.00. Added to the general price of 65.00 it
    // would read 85.00, so this also shows which base the sheet starts from.
    EXPECT_EQ(sheet->priceLabel()->text(), QStringLiteral("80.00 EGP"));
    sheet->addButton()->click();
    test::settle();
    ASSERT_EQ(container().read(cartProvider).value().lines.size(), 1);
    EXPECT_EQ(container().read(cartProvider).value().lines.at(0).unitPricePiastres, 8000) << "as the sheet showed";

    search(QStringLiteral("espresso"));
    EXPECT_EQ(cardPrice(QStringLiteral("p_espresso")), QStringLiteral("35.00 EGP"));
    // The cards follow the channel while they are on screen. The search is not typed again, so the
    // new price has to come from the cart's change alone.
    test::await(container().read(cartProvider).setChannel(QStringLiteral("ch_app")));
    test::settle();
    EXPECT_EQ(cardPrice(QStringLiteral("p_espresso")), QStringLiteral("42.00 EGP")) << "the channel's price";
}

TEST_F(PosMenuScreenTest, The86ToggleWritesTheOverrideThenItsAuditRecord)
{
    startTill();
    seedLocalMenu();
    open();
    ASSERT_TRUE(awaitMenu());
    search(QStringLiteral("cola"));
    // The right button asks for the availability change, where the left one would sell the
    // product.
    tapCard(pane()->productGrid(), QStringLiteral("p_cola"), Qt::RightButton);
    auto* approval = m_window.findChild<ManagerOverrideModal*>();
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Mark item unavailable (86)"));
    EXPECT_EQ(approval->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->placeholderText(),
              QStringLiteral("Reason (e.g. sold out)"));
    approve(QStringLiteral("sold out"));
    // The override is read from the cloud below without a wait of its own, so the test first waits
    // for the audit record and the message.
    ASSERT_TRUE(test::waitUntil([this] { return !audits().empty(); }));
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Item marked unavailable at this branch"));

    // The document's id joins the branch and the product with two underscores, so the change holds
    // for Downtown alone.
    const cloud::DocumentSnapshot override = test::await(adminStore().get(
        cloud::DocumentPath::parse(QStringLiteral("tenants/demo/availability_overrides/br_downtown__p_cola"))));
    ASSERT_TRUE(override.exists);
    EXPECT_EQ(fieldOf(override, "available"), Value(false));
    // The change is recorded under the manager who approved it, not under the cashier who is
    // signed in.
    EXPECT_EQ(fieldOf(override, "updatedByUserId"), Value(QStringLiteral("u_manager")));
    const nlohmann::ordered_json entry = audits().front();
    EXPECT_EQ(entry["action"], "menu.availability");
    EXPECT_EQ(entry["overrideByUserId"], "u_manager");
    EXPECT_EQ(entry["payload"]["available"], false);
    EXPECT_EQ(entry["payload"]["reason"], "sold out");
}

TEST_F(PosMenuScreenTest, TheActionBarFollowsTheShiftAndTheRights)
{
    startTill({QStringLiteral("pos.payment.on_account")});
    seedLocalMenu();
    open();
    ASSERT_TRUE(awaitMenu());
    // Without a shift there is no strip and no tables tile; house accounts depend on the right
    // given above and show already.
    EXPECT_FALSE(m_screen->shiftStrip()->isVisible());
    EXPECT_NE(part<QPushButton>(QStringLiteral("houseAccountsTile")), nullptr);
    EXPECT_EQ(part<QPushButton>(QStringLiteral("tablesTile")), nullptr);
    part<QPushButton>(QStringLiteral("houseAccountsTile"))->click();
    test::settle();
    EXPECT_EQ(m_navigator->top()->objectName(), QStringLiteral("HouseAccountsScreen"));
    m_navigator->pop();
    test::settle();

    // The shift opens while the screen is up, and the bar has to follow without being opened
    // again. Tables, cash and closing the shift come with it, though none of them is in the list
    // of rights.
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    test::settle();
    QStringList tiles;
    for (auto* tile : m_screen->actionBar()->findChildren<QPushButton*>()) {
        if (tile->isVisible()) {
            tiles << tile->objectName();
        }
    }
    EXPECT_EQ(tiles, (QStringList{"tablesTile", "cashTile", "houseAccountsTile", "closeShiftTile"}));
    part<QPushButton>(QStringLiteral("tablesTile"))->click();
    test::settle();
    EXPECT_EQ(m_navigator->top()->objectName(), QStringLiteral("TablesScreen"));
}

TEST_F(PosMenuScreenTest, ATipRecordsItsPiastresOnTheShiftAndNothingForNonsense)
{
    startTill({QStringLiteral("pos.tips.add")});
    seedLocalMenu();
    ASSERT_TRUE(test::openLocalShift(container(), QDateTime::currentMSecsSinceEpoch()));
    open();
    ASSERT_TRUE(awaitMenu());
    // One round through the tip dialog: open it, type, confirm. The dialog is looked up anew each
    // time.
    const auto tip = [this](const QString& typed) {
        part<QPushButton>(QStringLiteral("tipTile"))->click();
        test::settle();
        auto* field = part<QLineEdit>(QStringLiteral("dialogField"));
        ASSERT_NE(field, nullptr);
        field->setText(typed);
        part<QPushButton>(QStringLiteral("confirmButton"))->click();
        test::settle();
    };
    tip(QStringLiteral("abc"));
    tip(QStringLiteral("-1"));
    // Neither text that is no number nor a negative amount may bring the success message.
    EXPECT_EQ(snackBar(), QString());
    tip(QStringLiteral("2.5"));
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Tip added"));
    const cloud::DocumentSnapshot shift =
        test::await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s1"))));
    // 2.5 pounds are 250 piastres. The exact total also shows that the two refused entries added
    // nothing to the shift.
    EXPECT_EQ(fieldOf(shift, "totalTips_piastres"), Value(std::int64_t{250}));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the menu wide and narrow and the item sheet, in
// both languages.
TEST_F(PosMenuScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    for (const char* language : {"en", "ar"}) {
        // A till of its own for each language, with all rights so that the pictures show the full
        // action bar.
        startTill({QStringLiteral("*")});
        seedLocalMenu();
        // A fixed time of day keeps the shift strip the same in every set of pictures.
        ASSERT_TRUE(test::openLocalShift(
            container(),
            QDateTime(QDate::currentDate(), QTime(9, 5), QTimeZone::systemTimeZone()).toMSecsSinceEpoch()));
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        container().read(categoryPathProvider).set({});
        open({1280, 800});
        ASSERT_TRUE(awaitMenu());
        // The chips carry their text in the current language, so the category has to be looked up
        // by its Arabic name in the second round.
        const QString hot = container().read(localeProvider).localizations().isArabic()
                                ? QStringLiteral("مشروبات ساخنة")
                                : QStringLiteral("Hot drinks");
        ASSERT_TRUE(test::waitUntil([&] { return chipLabels().contains(hot); }));
        tapChip(hot);
        container().read(cartProvider).addProduct(localProducts().front());
        test::settle();
        const auto save = [&](const char* name) {
            // Settles before each picture, so a resize or an opening sheet has been laid out when
            // the window is grabbed.
            test::settle();
            m_window.grab().save(
                QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), QLatin1String(language))));
        };
        save("pos_menu_wide");
        m_window.resize(600, 900);
        m_navigator->resize(600, 900);
        save("pos_menu_narrow");
        m_window.resize(1280, 800);
        m_navigator->resize(1280, 800);
        test::settle();
        tapCard(pane()->productGrid(), QStringLiteral("p_latte"));
        save("configure_item");
        // The same order as in TearDown, done by hand because the next round starts a new till.
        // Clearing the pointer keeps TearDown from deleting the navigator again, and resetting an
        // empty till does nothing.
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        m_till.reset();
    }
}

}  // namespace
}  // namespace velbay
