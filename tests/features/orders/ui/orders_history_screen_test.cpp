// The orders history offscreen on a real database: what each row shows, the search, the title and the
// orders hidden without the history permission, the way to a receipt, and the selling screen leading to it
// (the demo tenant on the local back end and the emulator).
#include "features/orders/ui/orders_history_screen.h"

#include "features/orders/ui/refund_sheet.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/top_bar.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// The same tenant and branch go into the sign-in and into the stored orders, so the till and its
// orders belong together.
const QString kHistoryTenant = QStringLiteral("demo");
const QString kHistoryBranch = QStringLiteral("br_downtown");
// With this permission the list takes in finished orders too; a test that passes an empty list
// instead sees the open ones alone.
const QStringList kHistoryCashier{QStringLiteral("pos.order.view_history")};
// Order times are whole minutes after this moment.
const std::int64_t kHistoryDay = QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toMSecsSinceEpoch();

// What a tile shows, reduced to its texts, so that a test can compare a whole list of rows in one
// expectation.
struct ShownRow {
    QString number;
    QStringList badges;
    QString total;
    QStringList menu;

    // Compares the four members in turn; the order of badges and of menu entries counts, not just
    // their presence.
    friend bool operator==(const ShownRow&, const ShownRow&) = default;
    // GoogleTest uses this operator when a comparison fails, so a row prints as "#12 [Paid] 125.00
    // EGP {Reprint, Void order, Refund order}" instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ShownRow& row)
    {
        return out << row.number.toStdString() << " [" << row.badges.join(QStringLiteral(", ")).toStdString() << "] "
                   << row.total.toStdString() << " {" << row.menu.join(QStringLiteral(", ")).toStdString() << "}";
    }
};

// Fixture for the history screen. A test first calls a start method, which builds the container
// and the window, then stores orders, then calls openHistory; the finders below need the screen
// that openHistory leaves in m_screen. What the user would see is read back from the widgets, and
// what was stored is read from the database.
class OrdersHistoryScreenTest : public test::LocalBackendTest {
protected:
    // The theme goes on the application once per suite. The ink search in paintedMenu relies on
    // it: dark or red text on a light ground.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The cashier at Downtown on an empty database, without the cloud, the screen in `language`.
    void startTill(const QStringList& permissions = kHistoryCashier, const QString& language = QStringLiteral("en"))
    {
        // container() dereferences m_till, so the container has to exist before the lines that
        // follow.
        m_till = std::make_unique<test::TestContainer>();
        test::useCloudClients(container(), settings(), network());
        // The language is set before the window and the screen are built, so they start out in it.
        container().read(localeProvider).setLocale(language);
        test::signInAtBranch(container(), kHistoryTenant, kHistoryBranch, permissions, QStringLiteral("Downtown"));
        // No shift is opened here. A test that wants orders listed opens one through storeShift or
        // openLocalShift.
        test::useLocalActiveShift(container());
        showWindow();
    }
    // The demo cashier signed in to the local back end, so that the demo manager's PIN approves.
    void startDemoTill(const QString& language = QStringLiteral("en"))
    {
        m_till = std::make_unique<test::TestContainer>();
        container().read(localeProvider).setLocale(language);
        // An answer without a token yields an empty string here and no exception, so a failed
        // sign-in shows up later in the test.
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, kHistoryCashier, false);
        test::useLocalActiveShift(container());
        showWindow();
    }
    void showWindow()
    {
        m_navigator = m_window.open(
            container(), {.size = {1024, 800}, .languageDirection = true, .below = QStringLiteral("SellingStandIn")});
    }

    void TearDown() override
    {
        // The widgets go first, since the screens were built with a reference to the container;
        // then open requests are aborted, and the container goes last. Where a test has already
        // torn down its till, deleting a null navigator and resetting an empty m_till do nothing.
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // Stores an order without items. The two numbers are optional because an order may lack either
    // one: no server number makes the row read "Pending #7", and no number at all leaves a bare
    // "#".
    void storeOrder(const char* id, const QString& status, std::optional<std::int64_t> server,
                    std::optional<std::int64_t> local, Piastres total, std::int64_t minute,
                    const QString& shiftId = QStringLiteral("s1"), bool synced = false)
    {
        // Both time stamps get the same moment: minute 4 is 12:04 on the test day. The minute
        // therefore decides where the row stands in the list, newest first.
        const auto insert =
            newOrderInsert(QString::fromLatin1(id), kHistoryTenant, kHistoryBranch, status, QStringLiteral("u_cashier"),
                           shiftId, kHistoryDay + minute * 60'000, kHistoryDay + minute * 60'000)
                .set(&OrderRow::totalPiastres, total)
                .set(&OrderRow::serverOrderNumber, server)
                .set(&OrderRow::localOrderNumber, local)
                .set(&OrderRow::syncStatus, synced ? OrderSyncStatus::synced : OrderSyncStatus::pending);
        // The insert is captured by value, so the job has its own copy wherever it runs.
        test::await(db().run([insert](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, {}); }));
    }
    // Paid #12, open (no server number yet), voided #9, partially refunded #5 (synced), and one of an older shift.
    void storeShift()
    {
        // A failed ASSERT leaves this helper but not the calling test. The orders below use "s1"
        // by default, the id of the shift opened here.
        ASSERT_TRUE(test::openLocalShift(container(), 500));
        // Minutes 5, 4, 3 and 2 put the rows in the order open, paid, voided, partially refunded,
        // whatever the order of the inserts. Tests that pick a tile by index count on this.
        storeOrder("o_paid", OrderStatus::paid, 12, 3, 12'500, 4, QStringLiteral("s1"), true);
        // Left unsynced by default, which gives it the "Pending sync" badge that the other rows
        // lack.
        storeOrder("o_open", OrderStatus::sentToKitchen, std::nullopt, 7, 4'000, 5);
        storeOrder("o_void", OrderStatus::voided, 9, 1, 2'000, 3, QStringLiteral("s1"), true);
        storeOrder("o_part", OrderStatus::partiallyRefunded, 5, 2, 9'900, 2, QStringLiteral("s1"), true);
        // Belongs to another shift, so it must stay out of the list: five orders are stored and
        // four are expected.
        storeOrder("o_old", OrderStatus::paid, 1, 1, 100, 1, QStringLiteral("s_old"), true);
    }

    OrdersHistoryScreen* openHistory()
    {
        // Both arguments come from the container and the push needs the navigator, so a start
        // method must have run. m_screen is a plain pointer for the finders and is stale once the
        // navigator is deleted.
        m_screen = new OrdersHistoryScreen(container(), watchShiftOrders(container()));
        m_navigator->push(m_screen);
        test::settle();
        return m_screen;
    }
    StatePage* page() const { return m_screen->findChild<StatePage*>(); }
    QLineEdit* search() const { return m_screen->findChild<QLineEdit*>(QStringLiteral("historySearch")); }

    // Reads the tiles in the order in which the screen holds them, so the result also shows the
    // sorting.
    std::vector<ShownRow> rows() const
    {
        std::vector<ShownRow> shown;
        // A page that is loading, empty or failed gives no rows, which lets tests poll
        // rows().size() from the start. It also means that an empty result alone does not prove
        // the empty state.
        if (page()->state() != StatePage::State::content) {
            return shown;
        }
        for (QWidget* tile : m_screen->findChildren<QWidget*>(QStringLiteral("orderTile"))) {
            // isVisibleTo asks whether the tile would show once the screen does, so tiles hidden
            // inside the list are left out whatever the state of the window.
            if (tile->parent() == nullptr || !tile->isVisibleTo(m_screen)) {
                continue;
            }
            ShownRow row;
            row.number = tile->findChild<QLabel*>(QStringLiteral("orderNumber"))->text();
            // A tile holds other labels as well, so the badges are picked out by name. They come
            // in child order, status before sync: "Open", "Pending sync". A synced order
            // contributes its status alone.
            for (QLabel* badge : tile->findChildren<QLabel*>()) {
                if (badge->objectName() == QStringLiteral("statusBadge") ||
                    badge->objectName() == QStringLiteral("syncBadge")) {
                    row.badges << badge->text();
                }
            }
            row.total = tile->findChild<QLabel*>(QStringLiteral("orderTotal"))->text();
            // The actions are read from the menu object without opening it.
            for (QAction* action : tile->findChild<QMenu*>(QStringLiteral("orderActions"))->actions()) {
                row.menu << action->text();
            }
            shown.push_back(row);
        }
        return shown;
    }
    // Runs the menu entry `entry` of the order `orderId`'s row.
    void chooseFromMenu(const QString& orderId, const QString& entry)
    {
        // Tiles carry the id of their order as a property, so the row is found by order and not by
        // its place in the list.
        for (QWidget* tile : m_screen->findChildren<QWidget*>(QStringLiteral("orderTile"))) {
            if (tile->property("orderId").toString() != orderId || tile->parent() == nullptr) {
                continue;
            }
            for (QAction* action : tile->findChild<QMenu*>(QStringLiteral("orderActions"))->actions()) {
                if (action->text() == entry) {
                    // Triggers the action without opening the menu. The return comes straight
                    // after, so the loops do not go on over widgets that the action may have
                    // replaced.
                    action->trigger();
                    return;
                }
            }
        }
        // Reached when the order has no tile or its menu lacks the entry. FAIL ends this helper,
        // while the calling test runs on with the failure recorded.
        FAIL() << "no " << entry.toStdString() << " for " << orderId.toStdString();
    }
    // The entries of the order `orderId`'s menu as the opened menu paints them: the room left of each one's
    // ink and right of it, and whether it is drawn in the danger colour.
    struct PaintedEntry {
        QString text;
        // Stays at -1 when no ink is found, a value that no real measurement gives, so a caller
        // can tell a blank entry from text touching the edge.
        int roomLeft = -1;
        int roomRight = -1;
        bool danger = false;
    };
    // Opens the real menu, takes a picture of it and scans the rectangle of each action for ink.
    // Alignment and colour are thus judged from what is painted, not from what the actions claim.
    std::vector<PaintedEntry> paintedMenu(const QString& orderId)
    {
        QMenu* menu = nullptr;
        for (QWidget* tile : m_screen->findChildren<QWidget*>(QStringLiteral("orderTile"))) {
            if (tile->property("orderId").toString() == orderId && tile->parent() != nullptr) {
                menu = tile->findChild<QMenu*>(QStringLiteral("orderActions"));
            }
        }
        if (menu == nullptr) {
            // ADD_FAILURE instead of FAIL, because FAIL returns without a value and cannot be used
            // in a function that returns one.
            ADD_FAILURE() << "no menu for " << orderId.toStdString();
            return {};
        }
        // popup() returns at once, unlike exec(), so the test keeps control and has to wait until
        // the menu is visible before taking the picture.
        menu->popup(m_window.mapToGlobal(QPoint(300, 200)));
        EXPECT_TRUE(test::waitUntil([menu] { return menu->isVisible(); }));
        // The scan below uses action rectangles in widget coordinates as image coordinates, which
        // agree at a device pixel ratio of 1.
        const QImage image = menu->grab().toImage();
        menu->close();
        std::vector<PaintedEntry> entries;
        for (QAction* action : menu->actions()) {
            PaintedEntry entry{action->text()};
            const QRect box = menu->actionGeometry(action);
            int inkLeft = -1;
            int inkRight = -1;
            for (int x = box.left(); x <= box.right(); ++x) {
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Red has to lead both green and blue by more than 120. A light red such as
                    // (255, 100, 100) leads by 155 and counts, although its grey value of 153
                    // would miss the darkness test below.
                    const bool red = pixel.red() - pixel.green() > 120 && pixel.red() - pixel.blue() > 120;
                    if (red || qGray(pixel.rgb()) < 140) {
                        // The first ink column replaces the -1; after that the smaller column is
                        // kept on the left and the larger on the right.
                        inkLeft = inkLeft < 0 ? x : std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                        // One red pixel is enough to mark the entry, as the edges of letters blend
                        // into paler shades.
                        entry.danger = entry.danger || red;
                    }
                }
            }
            if (inkLeft >= 0) {
                entry.roomLeft = inkLeft;
                // Counts the free columns right of the ink: in an image 200 wide with the last ink
                // at column 150, 200 - 1 - 150 = 49. Both rooms are measured from the edges of the
                // menu, so entries can be compared with one another.
                entry.roomRight = image.width() - 1 - inkRight;
            }
            entries.push_back(entry);
        }
        return entries;
    }
    // Looked up afresh at each call, since the dialog comes and goes; null while no approval is
    // asked for.
    ManagerOverrideModal* approval() const { return m_window.findChild<ManagerOverrideModal*>(); }
    // The demo manager approves with a reason.
    void approve()
    {
        // The dialog may open a few turns of the event loop after the click that asks for it.
        ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
        // The reason goes in before the PIN because the sixth digit submits the approval; there is
        // no further button to press.
        approval()->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->setPlainText(QStringLiteral("mistake"));
        for (const QChar digit : QStringLiteral("111111")) {
            approval()->findChild<QPushButton*>(QStringLiteral("key") + digit)->click();
        }
    }
    QString snackBar() const
    {
        // No bar gives an empty string, so tests can wait for the text to become non-empty.
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }
    // Takes away the snack bar shown, so that the next one is told apart from it.
    void clearSnackBar() { delete m_window.findChild<QLabel*>(QStringLiteral("snackBar")); }
    void execute(const char* statement)
    {
        // The pointer alone is captured, so the text must live until the job is done; callers pass
        // string literals.
        test::await(db().run([statement](Sql& sql) { sql.execute(statement); }));
    }
    QString statusOf(const char* orderId)
    {
        // The result is dereferenced at once, so the order must exist.
        return test::await(db().run(&OrdersDao::findById, QString::fromLatin1(orderId)))->status;
    }
    std::int64_t audits()
    {
        // Counts the audit entries waiting in the sync queue, across all orders of the test;
        // expected values are therefore running totals.
        return test::await(db().run([](Sql& sql) {
            return sql.scalar<std::int64_t>("SELECT count(*) FROM sync_queue WHERE operation = 'audit.log'", 0);
        }));
    }

    QStringList numbers() const
    {
        QStringList shown;
        for (const ShownRow& row : rows()) {
            shown << row.number;
        }
        return shown;
    }

    // Filled by the start methods and not in SetUp, because permissions, language and sign-in
    // differ from test to test.
    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    // Deleted by hand, ahead of m_till.
    Navigator* m_navigator = nullptr;
    OrdersHistoryScreen* m_screen = nullptr;
};

// No shift is open here, so the page has to settle in its empty state instead of staying on
// loading or showing an error.
TEST_F(OrdersHistoryScreenTest, WithoutAShiftTheListIsEmpty)
{
    startTill();
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return page()->state() == StatePage::State::empty; }));
    EXPECT_EQ(page()->emptyMessage()->text(), QStringLiteral("No orders for this shift yet."));
}

// The menu follows the status: an open order can be voided but has no refund, a paid one offers
// both, a voided one just the reprint, and a partially refunded one can be refunded further but no
// longer voided.
TEST_F(OrdersHistoryScreenTest, RowsShowNumberBadgesTotalAndTheMenuOfTheirStatus)
{
    startTill();
    storeShift();
    openHistory();
    // Waits for exactly four rows, so the order of the older shift would make this time out.
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 4; }));
    EXPECT_EQ(m_screen->findChild<TopBar*>()->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(),
              QStringLiteral("Recent orders"));
    // Newest first, with totals converted from piastres: 4'000 becomes 40.00 and 12'500 becomes
    // 125.00.
    const std::vector<ShownRow> expected{
        {QStringLiteral("Pending #7"),
         {QStringLiteral("Open"), QStringLiteral("Pending sync")},
         QStringLiteral("40.00 EGP"),
         {QStringLiteral("Reprint"), QStringLiteral("Void order")}},
        {QStringLiteral("#12"),
         {QStringLiteral("Paid")},
         QStringLiteral("125.00 EGP"),
         {QStringLiteral("Reprint"), QStringLiteral("Void order"), QStringLiteral("Refund order")}},
        {QStringLiteral("#9"), {QStringLiteral("Voided")}, QStringLiteral("20.00 EGP"), {QStringLiteral("Reprint")}},
        {QStringLiteral("#5"),
         {QStringLiteral("Partially refunded")},
         QStringLiteral("99.00 EGP"),
         {QStringLiteral("Reprint"), QStringLiteral("Refund order")}},
    };
    EXPECT_EQ(rows(), expected);
}

TEST_F(OrdersHistoryScreenTest, SearchFindsServerAndLocalNumbersOnly)
{
    startTill();
    storeShift();
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 4; }));
    // The field's magnifier is drawn by the till itself: a theme icon draws nothing where no theme is installed.
    ASSERT_EQ(search()->actions().size(), 1);
    const QImage magnifier = search()->actions().first()->icon().pixmap(18).toImage();
    // Looks for one pixel that is not fully transparent. An icon that draws nothing can give an
    // image of zero height, for which the loops do not run and the answer is false.
    const auto inked = [&magnifier] {
        for (int y = 0; y < magnifier.height(); ++y) {
            for (int x = 0; x < magnifier.width(); ++x) {
                if (magnifier.pixelColor(x, y).alpha() > 0) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(inked()) << "the search field shows its magnifier";
    struct Case {
        const char* query;
        QStringList numbers;
    };
    // "12" is a server number and "7" a local one. "0" stands in every total but in no order
    // number, so it must find nothing. The empty query comes last and shows that the whole list
    // returns after a search without hits.
    const Case cases[] = {
        {"12", {"#12"}}, {"7", {"Pending #7"}}, {"0", {}}, {"abc", {}}, {"", {"Pending #7", "#12", "#9", "#5"}},
    };
    for (const Case& c : cases) {
        search()->setText(QString::fromLatin1(c.query));
        test::settle();
        EXPECT_EQ(numbers(), c.numbers) << c.query;
        if (c.numbers.isEmpty()) {
            // rows() is empty for a loading or failed page as well, so the state is checked on its
            // own.
            EXPECT_EQ(page()->state(), StatePage::State::empty) << c.query;
        }
    }
}

TEST_F(OrdersHistoryScreenTest, InArabicRowsReadRightToLeftWithArabicMoney)
{
    startTill(kHistoryCashier, QStringLiteral("ar"));
    storeShift();
    // Minute 6 makes it the newest order, so it takes index 0 and moves the others down by one.
    storeOrder("o_unnumbered", OrderStatus::sentToKitchen, std::nullopt, std::nullopt, 1'000, 6);
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 5; }));
    const std::vector<ShownRow> shown = rows();
    EXPECT_EQ(shown[0].number, QStringLiteral("رقم مؤقت #")) << "no number known at all";
    // The words first, then the till's number, "#7" held left to right by its mark.
    EXPECT_EQ(shown[1].number, QStringLiteral("رقم مؤقت \u200E#7"));
    EXPECT_EQ(shown[2].number, QStringLiteral("#12"));
    EXPECT_EQ(shown[2].total, formatMoney(12'500, QStringLiteral("ar")));
    // The line above ties the row to the formatter; the literal text here also pins down what the
    // formatter gives.
    EXPECT_EQ(shown[2].total, QStringLiteral("125.00 ج.م"));

    // The paid order's menu lines its entries up on the side the language reads from (entries of different
    // widths end there together), Void and Refund in red.
    const auto checkMenu = [this](bool arabic) {
        // The ASSERTs in this lambda leave the lambda, not the test around it.
        const std::vector<PaintedEntry> entries = paintedMenu(QStringLiteral("o_paid"));
        ASSERT_EQ(entries.size(), 3u);
        std::vector<int> leading;
        std::vector<int> trailing;
        for (const PaintedEntry& entry : entries) {
            // An entry without ink would bring its -1 into the spreads below and spoil them.
            ASSERT_GE(entry.roomLeft, 0) << entry.text.toStdString();
            // Leading is the side where reading starts: the right edge in Arabic, the left in
            // English.
            leading.push_back(arabic ? entry.roomRight : entry.roomLeft);
            trailing.push_back(arabic ? entry.roomLeft : entry.roomRight);
            // The first entry is Reprint and must not be red; the ones after it must be.
            EXPECT_EQ(entry.danger, entry.text != entries.front().text) << entry.text.toStdString();
        }
        // Largest room minus smallest: 12, 12 and 13 give 1. The range must not be empty, which
        // the size check above ensures.
        const auto spread = [](const std::vector<int>& rooms) {
            const auto [least, most] = std::minmax_element(rooms.cbegin(), rooms.cend());
            return *most - *least;
        };
        // Two pixels are allowed because letters do not begin at exactly the same distance from
        // their edge.
        EXPECT_LE(spread(leading), 2);
        // The far ends must differ. Were the entries equally wide, the check above would hold for
        // either alignment and prove nothing.
        EXPECT_GT(spread(trailing), 2);
    };
    checkMenu(true);

    // Back in English the words and money follow.
    container().read(localeProvider).setLocale(QStringLiteral("en"));
    // The open window is turned round by the test itself, and the same screen is read again, so
    // this covers a change of language while the list is showing.
    m_window.setLayoutDirection(Qt::LeftToRight);
    test::settle();
    EXPECT_EQ(rows()[1].number, QStringLiteral("Pending #7"));
    EXPECT_EQ(rows()[2].total, QStringLiteral("125.00 EGP"));
    checkMenu(false);
}

// The bar, the stored status and the audit count are checked together, because a void can fail
// before or after the order itself is changed.
TEST_F(OrdersHistoryScreenTest, VoidOutcomesAreSaid)
{
    startDemoTill();
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    storeOrder("o_fine", OrderStatus::paid, 21, 1, 1'000, 1);
    storeOrder("o_locked", OrderStatus::paid, 22, 2, 1'000, 2);
    storeOrder("o_unaudited", OrderStatus::paid, 23, 3, 1'000, 3);
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 3; }));
    struct Case {
        const char* orderId;
        const char* trigger;  // a failure planted before the void, dropped after it
        const char* said;
        QString status;
        std::int64_t audits;  // audit entries stored by then
    };
    // The count is a running total. The first void writes one entry. In the second case the order
    // update is aborted, so the status stays paid and the count stays 1. In the third the order is
    // already voided when the audit entry is refused: the status changes, the count does not, and
    // the user is still told of a failure.
    const Case cases[] = {
        {"o_fine", nullptr, "Order voided.", OrderStatus::voided, 1},
        {"o_locked", "CREATE TRIGGER planted BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "Something went wrong. Please try again.", OrderStatus::paid, 1},
        {"o_unaudited",
         "CREATE TRIGGER planted BEFORE INSERT ON sync_queue WHEN NEW.operation = 'audit.log' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "Something went wrong. Please try again.", OrderStatus::voided, 1},
    };
    for (const Case& c : cases) {
        // Without this the wait below would be satisfied at once by the bar of the previous case.
        clearSnackBar();
        if (c.trigger) {
            execute(c.trigger);
        }
        chooseFromMenu(QString::fromLatin1(c.orderId), QStringLiteral("Void order"));
        approve();
        EXPECT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); })) << c.orderId;
        EXPECT_EQ(snackBar(), QString::fromLatin1(c.said)) << c.orderId;
        if (c.trigger) {
            // Dropped before the next case, which creates a trigger of the same name.
            execute("DROP TRIGGER planted");
        }
        EXPECT_EQ(statusOf(c.orderId), c.status) << c.orderId;
        EXPECT_EQ(audits(), c.audits) << c.orderId;
    }
}

TEST_F(OrdersHistoryScreenTest, ARefundIsSaidOnlyWhenTheSheetRefunded)
{
    startDemoTill();
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    // Built here and not through storeOrder, which stores neither items nor payments; a refund
    // needs both.
    const auto insert =
        newOrderInsert(QStringLiteral("o_sale"), kHistoryTenant, kHistoryBranch, OrderStatus::paid,
                       QStringLiteral("u_cashier"), QStringLiteral("s1"), kHistoryDay, kHistoryDay)
            .set(&OrderRow::totalPiastres, Piastres{2'000})
            .set(&OrderRow::serverOrderNumber, std::optional<std::int64_t>(31))
            .set(&OrderRow::paymentsJson, QStringLiteral(R"([{"method":"cash","amount_piastres":2000}])"))
            .set(&OrderRow::paymentMethod, std::optional<QString>(QStringLiteral("cash")));
    // Two pieces at 1'000 make the 2'000 of the order's total and of its cash payment.
    const std::vector<Partial<OrderItemRow>> items{
        newOrderItemInsert(QStringLiteral("i1"), QStringLiteral("o_sale"), QStringLiteral("p_tea"), 2, 1'000)};
    test::await(db().run([insert, items](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, items); }));
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 1; }));

    // Closed without a refund: nothing is said and the order stays as it was.
    chooseFromMenu(QStringLiteral("o_sale"), QStringLiteral("Refund order"));
    // A QPointer turns null when the sheet is destroyed, which is how the test knows that it has
    // closed.
    QPointer<RefundSheet> closed;
    ASSERT_TRUE(test::waitUntil([&] {
        closed = m_window.findChild<RefundSheet*>();
        return closed != nullptr && closed->model().isLoaded();
    }));
    QTest::keyClick(m_window.findChild<Modal*>(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return closed.isNull(); }));
    QTest::qWait(200);  // what a refund would say comes on the next turns of the event loop
    EXPECT_TRUE(snackBar().isEmpty()) << snackBar().toStdString();
    EXPECT_EQ(statusOf("o_sale"), OrderStatus::paid);

    chooseFromMenu(QStringLiteral("o_sale"), QStringLiteral("Refund order"));
    RefundSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = m_window.findChild<RefundSheet*>();
        return sheet != nullptr && sheet->model().isLoaded();
    }));
    // One of the two pieces, 1'000 of 2'000, so the order ends partially refunded.
    sheet->findChildren<QPushButton*>(QStringLiteral("refundPlus")).at(0)->click();
    sheet->findChild<QPushButton*>(QStringLiteral("refundButton"))->click();
    approve();
    EXPECT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Order refunded."); }))
        << snackBar().toStdString();
    // Polled, so the check does not depend on whether the bar or the new status comes first.
    EXPECT_TRUE(test::waitUntil([this] { return statusOf("o_sale") == OrderStatus::partiallyRefunded; }));
}

TEST_F(OrdersHistoryScreenTest, WithoutTheHistoryPermissionOnlyOpenOrdersUnderOpenOrders)
{
    startTill({});
    storeShift();
    openHistory();
    // Of the stored orders just the open one, "Pending #7", may remain.
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 1; }));
    EXPECT_EQ(m_screen->findChild<TopBar*>()->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(),
              QStringLiteral("Open orders"));
    // Order 12 exists in this shift but is hidden, and a search by its number must not bring it
    // out.
    search()->setText(QStringLiteral("12"));
    test::settle();
    EXPECT_EQ(page()->state(), StatePage::State::empty);
}

TEST_F(OrdersHistoryScreenTest, TappingARowOrReprintAsksForItsReceipt)
{
    startTill();
    storeShift();
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 4; }));
    QSignalSpy asked(m_screen, &OrdersHistoryScreen::receiptAsked);
    // With the rows newest first, index 1 is the paid order and index 3 below is the partially
    // refunded one.
    QWidget* second = m_screen->findChildren<QWidget*>(QStringLiteral("orderTile")).at(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(40, 10));
    QMenu* menu = m_screen->findChildren<QWidget*>(QStringLiteral("orderTile"))
                      .at(3)
                      ->findChild<QMenu*>(QStringLiteral("orderActions"));
    // The first entry is Reprint; it must send the same signal as a click on the row, with the id
    // of its own order.
    menu->actions().first()->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("o_paid"));
    EXPECT_EQ(asked.at(1).at(0).toString(), QStringLiteral("o_part"));
}

TEST_F(OrdersHistoryScreenTest, CancellingTheVoidApprovalChangesNothing)
{
    // The plain till is enough, as the approval is cancelled before any PIN is entered.
    startTill();
    storeShift();
    openHistory();
    ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 4; }));
    const OrderRow paid = *test::await(db().run(&OrdersDao::findById, QStringLiteral("o_paid")));
    // Calls the screen directly and skips the menu, which needs the full order row.
    m_screen->voidOrder(paid);
    test::settle();
    auto* approval = m_window.findChild<ManagerOverrideModal*>();
    ASSERT_NE(approval, nullptr);
    QPushButton* cancel = approval->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    test::settle();
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, QStringLiteral("o_paid")))->status, OrderStatus::paid);
    const auto audits = test::await(db().run([](Sql& sql) {
        return sql.scalar<std::int64_t>("SELECT count(*) FROM sync_queue WHERE operation = 'audit.log'", 0);
    }));
    // Neither the status nor the audit log may show a trace of an approval that was not given.
    EXPECT_EQ(audits, 0);
}

TEST_F(OrdersHistoryScreenTest, SellingScreensRecentOrdersOpensItAndReprintOpensTheReceipt)
{
    m_till = std::make_unique<test::TestContainer>();
    container().read(localeProvider).setLocale(QStringLiteral("en"));
    const QString token =
        QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
    test::startDemoCashierTill(container(), settings(), network(), token, kHistoryCashier, false);
    test::useLocalActiveShift(container());
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    // Products and categories are brought into the local database before the selling screen is
    // built.
    test::await(container().read(productsRepositoryProvider).syncFromFirestore(kHistoryTenant, kHistoryBranch));
    test::await(container().read(categoriesRepositoryProvider).syncFromFirestore(kHistoryTenant, kHistoryBranch));
    m_navigator =
        m_window.open(container(), {.size = {1280, 800}, .appFlow = true, .below = QStringLiteral("HubStandIn")});
    m_navigator->push(new PosMenuScreen(container()));
    test::settle();
    QPushButton* entry = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        entry = m_window.findChild<QPushButton*>(QStringLiteral("recentOrdersTile"));
        return entry != nullptr && entry->isVisible();
    }));
    entry->click();
    test::settle();
    // The cast gives null when another kind of screen is on top, so the check below covers the
    // navigation too.
    auto* history = qobject_cast<OrdersHistoryScreen*>(m_navigator->top());
    ASSERT_NE(history, nullptr);
    // An empty order row will do, because the test asks only which screen opens.
    history->reprint(OrderRow{});
    test::settle();
    EXPECT_EQ(m_navigator->top()->objectName(), QStringLiteral("ReceiptScreen"));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the list (paid, open, voided, partially refunded, one
// pending sync) in both languages there.
TEST_F(OrdersHistoryScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // A fresh till and database for each language, so the same orders can be stored again.
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        startTill(kHistoryCashier, lang);
        storeShift();
        openHistory();
        ASSERT_TRUE(test::waitUntil([this] { return rows().size() == 4; }));
        for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
            m_window.resize(size);
            m_navigator->resize(size);
            test::settle();
            // Gives names such as orders_history_ar_1024x600.png.
            m_window.grab().save(QDir(folder).filePath(
                QStringLiteral("orders_history_%1_%2x%3.png").arg(lang).arg(size.width()).arg(size.height())));
        }
        // Takes the till down in the order used by TearDown, so that the next language starts from
        // nothing.
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

}  // namespace
}  // namespace velbay
