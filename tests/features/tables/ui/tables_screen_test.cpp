// The floor plan offscreen over a real database file: pick mode, the sheet's entries and actions, the
// live-order check, transfers, adding tables, a screen closed during a wait, and the screenshots.
#include "features/tables/ui/tables_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/tables/floor_plan_state.h"
#include "features/tables/ui/floor_canvas.h"
#include "features/tables/ui/floor_tile.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/branch_session.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <any>

namespace velbay {
namespace {

// Drives the floor screen through its real widgets: a test stores rows, `openFloor()` signs in and
// puts the screen on a navigator, and taps go to tiles and buttons found by id or object name.
// What came of a tap is then read from the snack bar, the stored rows and the sync queue. Tables
// are read on the database's thread and actions are finished by the event loop, so a check comes
// after `settleFloor()` or inside a `waitUntil`. Rows stored by the fixture go straight through
// the DAOs and queue nothing, which is why the tests can count queue entries exactly.
const QStringList kFloorAll{QStringLiteral("*")};

// Holds one container, one window and the latest navigator and screen. gtest makes a new fixture
// object for each test, so table numbering and the pick's answer start afresh each time.
class TablesScreenTest : public ::testing::Test {
protected:
    // gtest runs this once for each suite before its first test, so the theme is set before any
    // window is built. The derived fixture below inherits it, and its suite runs it again.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        // The container carries the running test's name, so each test asks for its own.
        m_cloud = test::EmulatorContainer::create(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A skip here keeps the test body from running, but `TearDown()` still runs. It then finds
        // `m_navigator` null, and deleting null does nothing.
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud in this run";
        }
    }

    void TearDown() override
    {
        // The navigator goes while the window and the container still exist, as its screen was
        // built on that container. The settling afterwards lets work left on the event loop run
        // before the members are destroyed.
        delete m_navigator;
        m_navigator = nullptr;
        test::settle();
    }

    // A table of branch br1, numbered and placed after the ones this test made before it, as the till
    // numbers the tables it adds.
    TableRow floorRow(const char* id, const char* status, const char* section = nullptr, const char* orderId = nullptr)
    {
        // The label is the id in capitals, so "dst" reads "DST" in the messages the tests expect.
        TableRow row;
        row.id = QString::fromLatin1(id);
        row.tenantId = QStringLiteral("t1");
        row.branchId = QStringLiteral("br1");
        row.label = QString::fromLatin1(id).toUpper();
        row.status = QString::fromLatin1(status);
        // Without a section the field stays unset, which is a different input from a blank one:
        // the section test stores both kinds.
        if (section) {
            row.section = QString::fromUtf8(section);
        }
        if (orderId) {
            row.currentOrderId = QString::fromLatin1(orderId);
        }
        // Numbers start at 0 and follow the order of the calls. Rows made inside one braced list
        // are numbered from left to right, as C++ evaluates such lists in order.
        row.sortOrder = m_tablesMade;
        // Placements repeat after twenty tables: the 21st has index 20, and 20 % 20 gives the
        // first place again.
        const TableLayout placed = newTablePlacement(m_tablesMade % 20);
        ++m_tablesMade;
        row.posX = placed.posX;
        row.posY = placed.posY;
        row.width = placed.width;
        row.height = placed.height;
        return row;
    }

    // Needs the container made in `SetUp()`, so it may be called only in a test that was not
    // skipped.
    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // Adds or overwrites rows in one database job and returns when it is done. Because it bypasses
    // the screen's actions, tests also use it for changes that come from elsewhere; an open screen
    // then has to notice them by itself.
    void storeTables(const std::vector<TableRow>& rows)
    {
        // The job holds its own copy of the rows, so it does not lean on the caller's list.
        const auto storing = [rows](Sql& sql) {
            for (const TableRow& row : rows) {
                TablesDao(sql).upsert(row);
            }
        };
        test::await(db().run(storing));
    }

    // Stores an order with no items: the tests that use it depend only on its id and status.
    void storeOrder(const char* id, const QString& status)
    {
        const QString orderId = QString::fromLatin1(id);
        const auto storing = [orderId, status](Sql& sql) {
            OrdersDao(sql).insertOrderWithItems(
                newOrderInsert(orderId, QStringLiteral("t1"), QStringLiteral("br1"), status, QStringLiteral("u1"),
                               QStringLiteral("s1"), 1, 1),
                {});
        };
        test::await(db().run(storing));
    }

    // The table must exist, as the result is dereferenced without a check. Each call reads the
    // database again, so it can be polled inside `waitUntil`.
    TableRow stored(const char* id) { return *test::await(db().run(&TablesDao::findById, QString::fromLatin1(id))); }

    // Reads one page of at most 100 unfinished entries, far more than any test here queues. The
    // transfer test relies on their order as well as their number.
    std::vector<SyncQueueRow> queued()
    {
        const auto reading = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 100).rows; };
        return test::await(db().run(reading));
    }

    // The floor above a stand-in, in English unless told, signed in with `permissions`.
    void openFloor(bool pickMode, const QStringList& permissions = kFloorAll, const char* language = "en")
    {
        // The answer of a floor closed before this one comes first.
        settleFloor();
        // Cleared only after the settling above. Otherwise a late answer from the previous floor
        // could set `m_answered` again and make the new pick look answered before any tap.
        m_answer.reset();
        m_answered = false;
        // Session and language are set before the window and the screen are made, so the screen is
        // built with the permissions and texts the test asked for.
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"), permissions);
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_navigator = m_window.open(
            container(), {.size = m_windowSize, .languageDirection = true, .below = QStringLiteral("Below")});
        // `m_screen` is a plain pointer to the latest screen. Tests that pop the navigator look
        // only at the window, the queue or the answer afterwards, never at this pointer.
        m_screen = new TablesScreen(container(), pickMode, container().read(floorWatchesProvider).make());
        if (pickMode) {
            // The fixture is passed as a parameter and not captured. The lambda object dies at the
            // end of this statement while its coroutine is still waiting for the answer, so a
            // captured `this` would be read from a destroyed object.
            [](TablesScreenTest* self) -> QCoro::Task<void> {
                self->m_answer = co_await self->m_navigator->pushForAnswer(self->m_screen);
                // Set after the answer is stored, so a test that sees `m_answered` true can read
                // `m_answer`.
                self->m_answered = true;
            }(this);
        } else {
            m_navigator->push(m_screen);
        }
        m_window.show();
        m_navigator->show();
        settleFloor();
        // The floor's tables are read on the database's thread: a loaded machine can take longer than the
        // settling above.
        EXPECT_TRUE(test::waitUntil([this] { return !m_screen->floorState().tables().isLoading(); }));
    }

    // One pass is not enough, because a database result can start further work on the event loop.
    // Twenty rounds with a 5 ms wait take at least 100 ms in all. That is still no promise that
    // slow work has ended, so checks that depend on it use `waitUntil`.
    void settleFloor()
    {
        for (int round = 0; round < 20; ++round) {
            test::settle();
            QTest::qWait(5);
        }
    }

    // Null when the section being shown does not hold the table; the section test uses this to
    // tell which tables are drawn.
    FloorTile* tile(const char* id) const { return m_screen->canvas()->tileOf(QString::fromLatin1(id)); }
    // Clicks the middle of the widget, which must not be null, then settles so that whatever the
    // click opened or closed is in place for the next line.
    void tap(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settleFloor();
    }
    // Null when the window has no such widget, which tests use to show that a dialog or button is
    // absent. A hidden widget is still found, so visibility has to be checked separately.
    template <class W = QWidget>
    W* part(const QString& name) const
    {
        return m_window.findChild<W*>(name);
    }
    // Lists the open sheet's entries by object name. Only names ending in "Action" count, so other
    // buttons of the dialog are left out, and with no dialog open the list is empty. Tests compare
    // the whole list, so a change in the entries' order fails them too.
    QStringList entries() const
    {
        QStringList names;
        if (auto* modal = m_window.findChild<Modal*>()) {
            for (auto* button : modal->findChildren<QPushButton*>()) {
                if (button->objectName().endsWith(QStringLiteral("Action"))) {
                    names.append(button->objectName());
                }
            }
        }
        return names;
    }
    // An absent bar and an empty one both give an empty string.
    QString snack() const
    {
        auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }
    // Whether the snack bar comes to say `text`: what a tap starts may end after the tap's settling.
    bool snackSays(const QString& text) const
    {
        return test::waitUntil([this, &text] { return snack() == text; });
    }
    // Opens the sheet of `id` and taps its `entry`.
    void choose(const char* id, const char* entry)
    {
        tap(tile(id));
        auto* button = part<QPushButton>(QString::fromLatin1(entry));
        // A failed ASSERT leaves only this helper. The test is marked as failed, but its own next
        // line still runs.
        ASSERT_NE(button, nullptr) << entry;
        tap(button);
    }

    // Declared before the window because members are destroyed in reverse order: the window goes
    // first, while the container it was opened with is still there.
    std::unique_ptr<test::EmulatorContainer> m_cloud;
    // The screenshots show the smallest screen the till runs on.
    QSize m_windowSize{1024, 700};
    // Counts the rows made by `floorRow()`, stored or not, and gives the next row its sort order
    // and place.
    int m_tablesMade = 0;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    TablesScreen* m_screen = nullptr;
    // Holds a `TableRow` after a pick. When `m_answered` is true and this is empty, the user went
    // back without picking.
    std::any m_answer;
    bool m_answered = false;
};

// A tap on a busy table keeps the pick open and explains why; any other table ends the pick with
// its row. Each tap gets a newly opened floor, since an answered pick is over.
TEST_F(TablesScreenTest, PickModeAnswersTablesThatAreNotBusy)
{
    storeTables({floorRow("free", "free"), floorRow("res", "reserved"), floorRow("cln", "cleaning"),
                 floorRow("occ", "occupied"), floorRow("bill", "bill_requested")});
    for (const char* busy : {"occ", "bill"}) {
        openFloor(true);
        EXPECT_EQ(part<QWidget>(QStringLiteral("arrangeButton")), nullptr) << "no arranging while picking";
        tap(tile(busy));
        EXPECT_FALSE(m_answered) << busy;
        EXPECT_TRUE(snackSays(QStringLiteral("That table is busy — pick a free one.")))
            << snack().toStdString() << busy;
        delete m_navigator;
        m_navigator = nullptr;
    }
    for (const char* answered : {"res", "cln", "free"}) {
        m_answered = false;
        openFloor(true);
        tap(tile(answered));
        ASSERT_TRUE(m_answered) << answered;
        // The pointer form of `any_cast` gives null for an empty or differently typed answer,
        // where the other form would throw.
        const auto* table = std::any_cast<TableRow>(&m_answer);
        ASSERT_NE(table, nullptr) << answered;
        EXPECT_EQ(table->id, QString::fromLatin1(answered));
        delete m_navigator;
        m_navigator = nullptr;
    }
    m_answered = false;
    openFloor(true);
    // Leaves without a pick: the waiting coroutine must still finish, but with an empty answer.
    m_screen->goBack();
    settleFloor();
    EXPECT_TRUE(m_answered);
    EXPECT_FALSE(m_answer.has_value()) << "going back answers nothing";
}

TEST_F(TablesScreenTest, SectionChipsFilterTheFloorAndFallBackToTheFirst)
{
    // " Hall " and "Hall" must share one chip, so names are compared trimmed. The unset section
    // and the one made of blanks both land under "Other". Four tables therefore give two chips.
    storeTables({floorRow("h1", "free", " Hall "), floorRow("x1", "free"), floorRow("h2", "free", "Hall"),
                 floorRow("x2", "free", "   ")});
    openFloor(false);
    const auto chips = m_window.findChildren<QPushButton*>(QStringLiteral("sectionChip"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Hall"));
    EXPECT_EQ(chips[1]->text(), QStringLiteral("Other"));
    EXPECT_TRUE(tile("h1") && tile("h2"));
    EXPECT_FALSE(tile("x1"));
    // The chip pointers were taken before the sections change, so they are used only up to this
    // tap.
    tap(chips[1]);
    ASSERT_TRUE(tile("x1") && tile("x2"));
    EXPECT_FALSE(tile("h1"));
    // The section's tiles are drawn where their tables stand, without waiting for the canvas to resize.
    for (const char* id : {"x1", "x2"}) {
        EXPECT_FALSE(tile(id)->geometry().isEmpty()) << id;
        EXPECT_EQ(tile(id)->geometry(), m_screen->canvas()->geometryFor(QString::fromLatin1(id))) << id;
    }
    // The shown section loses its tables: the first one left is shown, and one section has no chips.
    TableRow moved1 = stored("x1");
    TableRow moved2 = stored("x2");
    moved1.section = QStringLiteral("Hall");
    moved2.section = QStringLiteral("Hall");
    // Both tables of "Other", the section being shown, move to Hall through the database. The
    // screen must drop the vanished section by itself, with no tap.
    storeTables({moved1, moved2});
    settleFloor();
    EXPECT_TRUE(tile("x1") && tile("h1"));
    // The chips' holder is expected to remain in the window but hidden, so this checks visibility
    // and not a null pointer.
    EXPECT_FALSE(part<QWidget>(QStringLiteral("sectionChips"))->isVisible());
}

TEST_F(TablesScreenTest, TheSheetOffersTheStatusEntriesAndDismissingChangesNothing)
{
    // The table names an order that has no row in the database; the sheet offers its entries from
    // the table alone.
    storeTables({floorRow("occ", "occupied", nullptr, "o1")});
    openFloor(false);
    tap(tile("occ"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("openOrderAction"), QStringLiteral("transferAction"),
                                      QStringLiteral("closeBillAction"), QStringLiteral("markFreeAction")}));
    QTest::keyClick(m_window.findChild<Modal*>(), Qt::Key_Escape);
    settleFloor();
    EXPECT_EQ(m_window.findChild<Modal*>(), nullptr);
    EXPECT_EQ(stored("occ").status, QStringLiteral("occupied"));
    EXPECT_TRUE(queued().empty());
}

// A Latin label would otherwise sit by its own script, at the far side of the Arabic sheet.
TEST_F(TablesScreenTest, TheSheetsTitleStartsWhereTheLayoutStarts)
{
    storeTables({floorRow("occ", "occupied", nullptr, "o1")});
    // Qt swaps left and right alignment in a right-to-left layout unless `AlignAbsolute` is set.
    // Both flags are checked, so "ar" means the real right edge and "en" the real left one.
    for (const auto& [language, side] : {std::pair{"ar", Qt::AlignRight}, std::pair{"en", Qt::AlignLeft}}) {
        openFloor(false, kFloorAll, language);
        tap(tile("occ"));
        for (const char* name : {"floorSheetLabel", "floorSheetStatus"}) {
            const Qt::Alignment alignment = part<QLabel>(QString::fromLatin1(name))->alignment();
            EXPECT_TRUE(alignment.testFlag(Qt::AlignAbsolute) && alignment.testFlag(side)) << language << " " << name;
        }
        QTest::keyClick(m_window.findChild<Modal*>(), Qt::Key_Escape);
        delete m_navigator;
        m_navigator = nullptr;
    }
}

TEST_F(TablesScreenTest, FreeingATableIsRefusedWhileItsOrderStillRunsHere)
{
    // Three kinds of order are covered: one still running here, one stored as paid, and
    // "o-elsewhere", which is never stored.
    storeOrder("o-kitchen", QStringLiteral("sent_to_kitchen"));
    storeOrder("o-paid", QStringLiteral("paid"));
    storeTables({floorRow("live", "occupied", nullptr, "o-kitchen"), floorRow("paid", "occupied", nullptr, "o-paid"),
                 floorRow("gone", "occupied", nullptr, "o-elsewhere"), floorRow("seat", "free"),
                 floorRow("res", "free")});
    openFloor(false);
    // Comes first, so that the count of queue entries at the end also shows that the refused
    // change queued nothing.
    choose("live", "markFreeAction");
    EXPECT_TRUE(
        snackSays(QStringLiteral("This table has an open order. Settle or transfer it before freeing the table.")))
        << snack().toStdString();
    EXPECT_EQ(stored("live").status, QStringLiteral("occupied"));
    // Closing the bill leads to "cleaning" and not to "free"; only the entry that marks a table
    // free does that directly.
    const struct {
        const char* id;
        const char* entry;
        const char* status;
    } cases[] = {
        {"paid", "markFreeAction", "free"},
        {"gone", "closeBillAction", "cleaning"},
        {"seat", "seatAction", "occupied"},
        {"res", "reserveAction", "reserved"},
    };
    for (const auto& c : cases) {
        choose(c.id, c.entry);
        // "gone" names an order this till does not know: the cloud is asked first, and has none.
        EXPECT_TRUE(test::waitUntil([&] { return stored(c.id).status == QString::fromLatin1(c.status); })) << c.id;
    }
    // Freeing the table also removes its link to the order, not just its status.
    EXPECT_FALSE(stored("paid").currentOrderId);
    // One entry each for "paid", "gone", "seat" and "res"; the refused "live" adds none.
    EXPECT_EQ(queued().size(), 4u) << "one table.upsert for each change";
}

TEST_F(TablesScreenTest, TransfersGoToAFreeTableOfAnySection)
{
    // "Hall" is the section shown and the only free table stands in "Terrace", so the transfer
    // list must look beyond the tiles on screen.
    storeTables({floorRow("src", "occupied", "Hall", "o1"), floorRow("bill", "bill_requested", "Hall", "o2"),
                 floorRow("busy", "occupied", "Hall", "o3"), floorRow("dst", "free", "Terrace")});
    openFloor(false);
    // The sheet offers a transfer for a table whose bill is requested, and the refusal comes only
    // after a destination is chosen. "dst" must stay free, because the next transfer goes there.
    choose("bill", "transferAction");
    ASSERT_NE(part<QPushButton>(QStringLiteral("transferTo_dst")), nullptr);
    EXPECT_EQ(part<QPushButton>(QStringLiteral("transferTo_busy")), nullptr);
    tap(part<QPushButton>(QStringLiteral("transferTo_dst")));
    EXPECT_TRUE(snackSays(QStringLiteral("Source table is not occupied")))
        << snack().toStdString() << "the table rules' own refusal";
    EXPECT_EQ(stored("dst").status, QStringLiteral("free"));

    // The order's id moves to "dst" and "src" is left for cleaning. "o1" has no order row in this
    // database, yet its cloud write is queued all the same.
    choose("src", "transferAction");
    tap(part<QPushButton>(QStringLiteral("transferTo_dst")));
    EXPECT_TRUE(snackSays(QStringLiteral("Order moved to DST."))) << snack().toStdString();
    EXPECT_EQ(stored("dst").currentOrderId, QStringLiteral("o1"));
    EXPECT_EQ(stored("src").status, QStringLiteral("cleaning"));
    // The order moves with the tables: its cloud copy is seated at the destination before the tables change.
    const std::vector<SyncQueueRow> rows = queued();
    // Exactly three entries, one for the order and two for the tables, so the refused transfer of
    // "bill" queued nothing.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].targetDocument.endsWith(QStringLiteral("/orders/o1")));
    EXPECT_TRUE(rows[1].targetDocument.endsWith(QStringLiteral("/src"))) << "the source is queued first";
    EXPECT_TRUE(rows[2].targetDocument.endsWith(QStringLiteral("/dst")));

    // Nothing is free by now: "dst" took the order, "src" is being cleaned, and the other two were
    // never free.
    choose("busy", "transferAction");
    EXPECT_TRUE(snackSays(QStringLiteral("No free table to transfer to."))) << snack().toStdString();
}

TEST_F(TablesScreenTest, AddingATable)
{
    // One table the back office numbered beyond the count: the new one still lists after it.
    TableRow numberedElsewhere = floorRow("z", "free");
    // Made first, "z" was numbered 0 and is now 9, while "a", "b" and "c" get 1 to 3. The next
    // number must follow the highest one, 9, and not the count of four tables, so the new table
    // gets 10.
    numberedElsewhere.sortOrder = 9;
    storeTables({floorRow("a", "free"), floorRow("b", "free"), floorRow("c", "free"), numberedElsewhere});
    // Fills in the open dialog and confirms it. The fields are used without a check, so the dialog
    // must be showing. The spaces around the section name are there to show that they get trimmed.
    const auto fill = [this](const QString& label, const QString& seats) {
        part<QLineEdit>(QStringLiteral("tableLabelField"))->setText(label);
        part<QLineEdit>(QStringLiteral("tableSectionField"))->setText(QStringLiteral(" Terrace "));
        part<QLineEdit>(QStringLiteral("tableSeatsField"))->setText(seats);
        tap(part<QPushButton>(QStringLiteral("confirmButton")));
    };
    openFloor(false);
    tap(part<QPushButton>(QStringLiteral("addTableButton")));
    EXPECT_EQ(m_window.findChild<ManagerOverrideModal*>(), nullptr) << "\"*\" needs no approval";
    ASSERT_NE(m_window.findChild<Modal*>(), nullptr);
    ASSERT_NE(part<QLineEdit>(QStringLiteral("tableSeatsField")), nullptr);
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("tableSeatsField"))->text(), QStringLiteral("4"));
    fill(QStringLiteral("   "), QStringLiteral("6"));
    EXPECT_EQ(m_screen->floorState().tableCount(), 4) << "a blank label adds nothing";

    tap(part<QPushButton>(QStringLiteral("addTableButton")));
    // The label has spaces around it and the seats field is emptied, so the stored row must show
    // "T9" and fall back to 4 seats.
    fill(QStringLiteral(" T9 "), QString());
    // Must hold before the last table is read: until the fifth one arrives, `back()` would give an
    // older table.
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->floorState().tableCount() == 5; }));
    // Taking the last of the list also proves the order: the new table comes after "z", numbered
    // 9.
    const TableRow added = m_screen->floorState().tables().data->back();
    EXPECT_EQ(added.label, QStringLiteral("T9"));
    EXPECT_EQ(added.section, QStringLiteral("Terrace"));
    EXPECT_EQ(added.capacity, 4) << "no seats typed";
    EXPECT_DOUBLE_EQ(added.posX, 0.04);
    EXPECT_DOUBLE_EQ(added.posY, 0.24);
    EXPECT_EQ(added.sortOrder, 10);
    EXPECT_EQ(queued().size(), 1u);

    // Without the permission a manager must approve; cancelling the approval stops there.
    delete m_navigator;
    m_navigator = nullptr;
    // Signs in again with only `pos.access`, so the same button now leads to the manager's
    // approval and not to the dialog.
    openFloor(false, {QStringLiteral("pos.access")});
    tap(part<QPushButton>(QStringLiteral("addTableButton")));
    auto* approval = m_window.findChild<ManagerOverrideModal*>();
    ASSERT_NE(approval, nullptr);
    // The cancel button is looked up inside the approval itself, so that a button of the same name
    // elsewhere in the window is not taken.
    tap(approval->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("tableLabelField")), nullptr);
    EXPECT_EQ(m_screen->floorState().tableCount(), 5);
}

TEST_F(TablesScreenTest, AFloorClosedDuringAWaitShowsNothingMore)
{
    storeTables({floorRow("occ", "occupied", nullptr, "o1")});
    openFloor(false);
    tap(part<QPushButton>(QStringLiteral("addTableButton")));
    ASSERT_NE(part<QLineEdit>(QStringLiteral("tableLabelField")), nullptr);
    // A label is typed but not confirmed, so closing the screen must not add the table.
    part<QLineEdit>(QStringLiteral("tableLabelField"))->setText(QStringLiteral("T2"));
    m_navigator->pop();
    settleFloor();
    EXPECT_EQ(m_window.findChild<Modal*>(), nullptr) << "the dialog went with its screen";
    EXPECT_TRUE(queued().empty());

    // The same again with a table's action sheet in place of the add dialog; here no late message
    // may appear either.
    openFloor(false);
    tap(tile("occ"));
    m_navigator->pop();
    settleFloor();
    EXPECT_EQ(m_window.findChild<Modal*>(), nullptr);
    EXPECT_EQ(snack(), QString());
}

// Two tills on one floor: the sheet of a table open here while another till seats it, then takes it off the
// branch. The other till's changes land in this till's tables as its table listener writes them.
class OneOrderManyTillsFloorSheetTest : public TablesScreenTest {
protected:
    // Empty when no sheet is open, so a sheet that closed too early fails the comparison instead
    // of crashing the test.
    QString sheetStatus() const
    {
        auto* status = part<QLabel>(QStringLiteral("floorSheetStatus"));
        return status ? status->text() : QString();
    }
};

TEST_F(OneOrderManyTillsFloorSheetTest, TheSheetShowsItsTableAsTheFloorDoesWhileItIsOpen)
{
    storeTables({floorRow("t3", "free"), floorRow("t4", "free")});
    openFloor(false);
    tap(tile("t3"));
    EXPECT_EQ(sheetStatus(), QStringLiteral("Free"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("openOrderAction"), QStringLiteral("seatAction"),
                                      QStringLiteral("reserveAction")}));

    // Starts from the stored row, so only the status, the order and the time stamp differ from
    // what the floor already shows.
    TableRow seated = stored("t3");
    seated.status = QStringLiteral("occupied");
    seated.currentOrderId = QStringLiteral("o-other-till");
    seated.updatedAtUtcMs += 1;
    storeTables({seated});
    // The tile is waited for first, as it shows that the change has reached the screen. The
    // settling after it gives the open sheet time to follow.
    ASSERT_TRUE(test::waitUntil([this] { return tile("t3")->table().status == QStringLiteral("occupied"); }));
    settleFloor();
    EXPECT_EQ(sheetStatus(), QStringLiteral("Occupied")) << "the tile behind the sheet reads Occupied";
    // The same sheet, never closed, must swap its three entries for the four of an occupied table.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("openOrderAction"), QStringLiteral("transferAction"),
                                      QStringLiteral("closeBillAction"), QStringLiteral("markFreeAction")}));

    // An entry of the sheet acts on the table as the sheet shows it: the transfer offers T4 for the order
    // the other till seated.
    tap(part<QPushButton>(QStringLiteral("transferAction")));
    // "t4" is the only free table left, so it must be on offer.
    ASSERT_NE(part<QPushButton>(QStringLiteral("transferTo_t4")), nullptr);
    tap(part<QPushButton>(QStringLiteral("transferTo_t4")));
    EXPECT_TRUE(snackSays(QStringLiteral("Order moved to T4."))) << snack().toStdString();
    EXPECT_EQ(stored("t4").currentOrderId, QStringLiteral("o-other-till"));

    // A table taken off the branch while its sheet is open closes the sheet.
    ASSERT_TRUE(test::waitUntil([this] { return tile("t4")->table().status == QStringLiteral("occupied"); }));
    tap(tile("t4"));
    ASSERT_NE(m_window.findChild<Modal*>(), nullptr);
    // No stored time stamp can be later than `INT64_MAX`, so the row is deleted whatever its stamp
    // is.
    const auto removing = [](Sql& sql) { TablesDao(sql).deleteUnlessNewer(QStringLiteral("t4"), INT64_MAX); };
    test::await(db().run(removing));
    EXPECT_TRUE(test::waitUntil([this] { return m_window.findChild<Modal*>() == nullptr; }));
    // "t3" keeps the state the transfer left it in; removing "t4" does not touch it.
    EXPECT_EQ(stored("t3").status, QStringLiteral("cleaning"));
}

TEST_F(TablesScreenTest, Screenshots)
{
    // Runs only when a folder is named in the environment. It compares no images, so it fails only
    // when a step on the way to a picture does.
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    storeTables({floorRow("t1", "free", "Hall"), floorRow("t2", "occupied", "Hall", "o2"),
                 floorRow("t3", "bill_requested", "Hall", "o3"), floorRow("t4", "reserved", "Hall"),
                 floorRow("t5", "cleaning", "Hall"), floorRow("t7", "free", "Terrace")});
    // `openFloor()` reads `m_windowSize`, so the size must be set before it is called. Two sizes,
    // two languages and four views give 16 files.
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        m_windowSize = size;
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Settles first, so the picture shows the finished layout. A name is built from view,
        // language and size, as in "floor_plan_ar_1024x600.png".
        const auto save = [&folder, &suffix, this](const char* name, const char* language) {
            settleFloor();
            m_window.grab().save(QDir(folder).filePath(
                QStringLiteral("%1_%2_%3.png").arg(QLatin1String(name), QLatin1String(language), suffix)));
        };
        for (const char* language : {"ar", "en"}) {
            openFloor(false, kFloorAll, language);
            // The READY mark is put on the canvas directly, as no order is stored that could bring
            // it about.
            m_screen->canvas()->showReady({QStringLiteral("t2")});
            save("floor_plan", language);
            tap(tile("t2"));
            save("floor_actions", language);
            // Closes the sheet before the add dialog opens, so that the next picture shows one
            // dialog only.
            QTest::keyClick(m_window.findChild<Modal*>(), Qt::Key_Escape);
            tap(part<QPushButton>(QStringLiteral("addTableButton")));
            part<QLineEdit>(QStringLiteral("tableLabelField"))->setText(QStringLiteral("T8"));
            save("floor_add_table", language);
            // The add dialog is still open here and goes with its navigator; the pick view then
            // starts on a new one.
            delete m_navigator;
            m_navigator = nullptr;
            openFloor(true, kFloorAll, language);
            save("floor_pick", language);
            delete m_navigator;
            m_navigator = nullptr;
        }
    }
}

}  // namespace
}  // namespace velbay
