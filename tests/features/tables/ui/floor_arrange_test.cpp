// Arranging the floor offscreen over a real database file: tiles dragged and resized with the pointer within
// the floor's limits, in both directions, each drag saved as a placement on release, a failed save kept on
// the floor and reported, taps while arranging, pick mode without arranging, and the screenshots.
#include "core/db/app_database_provider.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "features/tables/floor_plan.h"
#include "features/tables/ui/floor_canvas.h"
#include "features/tables/ui/floor_tile.h"
#include "features/tables/ui/tables_screen.h"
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
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

using ArrangeJson = nlohmann::json;

// Builds a free-standing row for tenant t1 and branch br1, the same pair openFloor signs in to, so
// the floor lists it. The timestamp of 1'000 is far in the past, which lets a test tell a saved
// row from a seeded one.
TableRow arrangedRow(const char* id, double posX, double posY, double width = 0.12, double height = 0.12)
{
    TableRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.label = QString::fromLatin1(id).toUpper();
    row.posX = posX;
    row.posY = posY;
    row.width = width;
    row.height = height;
    row.updatedAtUtcMs = 1'000;
    return row;
}

// Compares with a tolerance because the fractions come from dividing pixels by the floor's size.
// `what` names the step in the failure output, since one test calls this several times.
void expectArrangedLayout(const TableLayout& actual, const TableLayout& expected, const char* what)
{
    EXPECT_NEAR(actual.posX, expected.posX, 1e-9) << what;
    EXPECT_NEAR(actual.posY, expected.posY, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

// Checks the pure geometry functions without a window or a database, one table entry per limit.
TEST(FloorArrangeRects, MovesAndResizesWithinTheFloorsLimits)
{
    struct Case {
        const char* name;
        bool resize;
        Qt::LayoutDirection direction;
        TableLayout from;
        double dx, dy;  // pixels of a 1000 x 500 canvas
        TableLayout expected;
    };
    // Pixels become fractions of the canvas: 100 px of 1000 across is 0.1, and 50 px of 500 down
    // is also 0.1. The right-to-left resize cases hold the right edge. From left 0.5 and width 0.2
    // it is at 0.7, so the smallest width 0.07 puts the left at 0.63. From left 0.05 it is at
    // 0.25, so a left edge stopped at 0 gives width 0.25.
    const Case cases[] = {
        {"move past the right edge stops at 1, size kept",
         false,
         Qt::LeftToRight,
         {0.8, 0.2, 0.3, 0.1},
         900,
         0,
         {1.0, 0.2, 0.3, 0.1}},
        {"move above the top stops at 0", false, Qt::LeftToRight, {0.5, 0.2, 0.1, 0.1}, 0, -400, {0.5, 0.0, 0.1, 0.1}},
        {"move is the same right to left", false, Qt::RightToLeft, {0.5, 0.2, 0.1, 0.1}, 100, 50, {0.6, 0.3, 0.1, 0.1}},
        {"shrink stops at 0.07", true, Qt::LeftToRight, {0.2, 0.2, 0.2, 0.2}, -900, -900, {0.2, 0.2, 0.07, 0.07}},
        {"grow stops at 1.0", true, Qt::LeftToRight, {0.2, 0.2, 0.2, 0.2}, 5000, 5000, {0.2, 0.2, 1.0, 1.0}},
        {"right to left, the handle moves the left edge",
         true,
         Qt::RightToLeft,
         {0.5, 0.2, 0.2, 0.2},
         -100,
         50,
         {0.4, 0.2, 0.3, 0.3}},
        {"right to left, shrink stops at 0.07 with the right edge kept",
         true,
         Qt::RightToLeft,
         {0.5, 0.2, 0.2, 0.2},
         900,
         0,
         {0.63, 0.2, 0.07, 0.2}},
        {"right to left, the left edge stops at 0",
         true,
         Qt::RightToLeft,
         {0.05, 0.2, 0.2, 0.2},
         -200,
         0,
         {0.0, 0.2, 0.25, 0.2}},
    };
    // moveRect takes no direction, so `direction` has an effect only in the resize cases.
    for (const Case& c : cases) {
        const TableLayout result =
            c.resize ? resizeRect(c.from, c.dx, c.dy, 1000, 500, c.direction) : moveRect(c.from, c.dx, c.dy, 1000, 500);
        expectArrangedLayout(result, c.expected, c.name);
    }
}

// Runs the real tables screen in a test window over a container of its own per test. Tests store
// rows first, then call openFloor, then switchArranging, and read results back through stored()
// and queued() rather than from the screen alone.
class FloorArrangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        // The container is named after the running test.
        m_cloud = test::EmulatorContainer::create(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud in this run";
        }
    }

    void TearDown() override
    {
        // The navigator goes while the window and the container still exist. Tests that delete it
        // themselves set it to null, so this delete then does nothing; the same holds when SetUp
        // skipped the test, as TearDown still runs.
        delete m_navigator;
        m_navigator = nullptr;
        test::settle();
    }

    AppDatabase& db() { return m_cloud->container().read(appDatabaseProvider); }
    // Writes through the DAO directly, which adds nothing to the sync queue. Tests can therefore
    // count queue rows as saves made by the screen.
    void storeTables(const std::vector<TableRow>& rows)
    {
        const auto storing = [rows](Sql& sql) {
            for (const TableRow& row : rows) {
                TablesDao(sql).upsert(row);
            }
        };
        test::await(db().run(storing));
    }
    // Dereferences the lookup result unchecked, so the id must belong to a stored row.
    TableRow stored(const char* id) { return *test::await(db().run(&TablesDao::findById, QString::fromLatin1(id))); }
    // Reads one page of at most 100 unfinished entries, well above the handful a test here
    // creates.
    std::vector<SyncQueueRow> queued()
    {
        const auto reading = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 100).rows; };
        return test::await(db().run(reading));
    }
    // Every write to the queue fails while `broken`.
    void breakTheQueue(bool broken)
    {
        // The trigger aborts each INSERT into sync_queue, so a save fails at its queue entry and
        // not at the table row. Calls must alternate true and false: creating a trigger that
        // exists, or dropping one that doesn't, is an SQL error.
        const std::string sql = broken ? "CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue "
                                         "BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END"
                                       : "DROP TRIGGER broken_queue";
        test::await(db().run([sql](Sql& s) { s.execute(sql); }));
    }

    // Session and language are set before the window opens, so the screen is built with both in
    // place. To open a second floor in one test, delete the navigator first; m_navigator and
    // m_screen are then replaced here.
    void openFloor(bool pickMode, const char* language = "en")
    {
        Container& container = m_cloud->container();
        test::signInAtBranch(container, QStringLiteral("t1"), QStringLiteral("br1"), {QStringLiteral("*")});
        container.read(localeProvider).setLocale(QString::fromLatin1(language));
        m_navigator = m_window.open(
            container, {.size = m_windowSize, .languageDirection = true, .below = QStringLiteral("Below")});
        m_screen = new TablesScreen(container, pickMode, container.read(floorWatchesProvider).make());
        m_navigator->push(m_screen);
        settleFloor();
        // The floor's tables are read on the database's thread: a loaded machine can take longer than the
        // settling above.
        EXPECT_TRUE(test::waitUntil([this] { return !m_screen->floorState().tables().isLoading(); }));
    }
    void settleFloor()
    {
        // Twenty rounds with a 5 ms wait each give about 100 ms for work that passes between the
        // database's thread and the event loop, such as a save and the list update after it. A
        // single settle could return before that work has come back.
        for (int round = 0; round < 20; ++round) {
            test::settle();
            QTest::qWait(5);
        }
    }
    // The button toggles, so a second call leaves arranging again. A failed ASSERT here ends only
    // this helper, not the calling test.
    void switchArranging()
    {
        auto* button = m_window.findChild<QToolButton*>(QStringLiteral("arrangeButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settleFloor();
    }

    FloorCanvas* canvas() const { return m_screen->canvas(); }
    FloorTile* tile(const char* id) const { return canvas()->tileOf(QString::fromLatin1(id)); }
    QSize floor() const { return canvas()->size(); }
    // Returns an empty string when no snack bar is shown.
    QString snack() const
    {
        auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    // Presses the tile at `from` (its own coordinates), moves the pointer by each of `steps` in turn, and
    // releases it where the last step left it.
    void drag(const char* id, QPoint from, const std::vector<QPoint>& steps)
    {
        // The pointer is tracked in global coordinates because the tile moves under it during the
        // drag. Each step is mapped back through the tile's current position; adding steps to a
        // local point would count the distance the tile has already moved a second time.
        FloorTile* dragged = tile(id);
        QPoint pointer = dragged->mapToGlobal(from);
        QTest::mousePress(dragged, Qt::LeftButton, {}, from);
        for (const QPoint& step : steps) {
            pointer += step;
            QTest::mouseMove(dragged, dragged->mapFromGlobal(pointer));
        }
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFromGlobal(pointer));
        settleFloor();
    }
    void dragHandle(const char* id, const std::vector<QPoint>& steps)
    {
        // Pressing inside the handle is what makes the drag a resize. The handle is looked up on
        // each call, as its place depends on the tile's current size.
        drag(id, tile(id)->handleRect().center(), steps);
    }

    // Declared before the window so that it is destroyed after it, since members go in reverse
    // order.
    std::unique_ptr<test::EmulatorContainer> m_cloud;
    // The screenshots show the smallest screen the till runs on.
    QSize m_windowSize{1024, 700};
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    TablesScreen* m_screen = nullptr;
};

TEST_F(FloorArrangeTest, DragsMoveAndResizeTilesWithinTheFloorAndSaveOnRelease)
{
    storeTables({arrangedRow("a", 0.8, 0.3), arrangedRow("b", 0.1, 0.1), arrangedRow("c", 0.4, 0.5)});
    openFloor(false);
    switchArranging();
    const QSize size = floor();
    ASSERT_GT(size.width(), 0);

    // Past the right edge: left stops at 1, the tile is drawn at W - 56 with its width, and that is saved.
    drag("a", {20, 20}, {{size.width(), 0}});
    EXPECT_EQ(tile("a")->geometry().left(), size.width() - kFloorTileMinSide);
    expectArrangedLayout(geometryOf(stored("a")), {1.0, 0.3, 0.12, 0.12}, "past the right edge");
    // Above the top: top stops at 0.
    drag("a", {20, 20}, {{0, -size.height()}});
    // The left edge is still 1.0 although the tile was drawn further left: the drag continues from
    // the stored fraction, not from the drawn pixels.
    expectArrangedLayout(geometryOf(stored("a")), {1.0, 0.0, 0.12, 0.12}, "above the top");

    // Three updates of one drag add up.
    drag("b", {20, 20}, {{10, 0}, {20, 5}, {30, 5}});
    TableLayout expected{0.1, 0.1, 0.12, 0.12};
    // Repeats the drag step by step through moveRect, so the expected value adds up to 60 px
    // across and 10 px down.
    for (const QPoint step : {QPoint(10, 0), QPoint(20, 5), QPoint(30, 5)}) {
        expected = moveRect(expected, step.x(), step.y(), size.width(), size.height());
    }
    expectArrangedLayout(geometryOf(stored("b")), expected, "three updates");
    EXPECT_EQ(tile("b")->geometry(), tileRect(expected, size.width(), size.height()));

    // The handle at the bottom right: shrinking stops at 0.07, growing at 1.0; left and top stay.
    EXPECT_EQ(tile("c")->handleRect().right(), tile("c")->width() - 1);
    dragHandle("c", {{-size.width(), -size.height()}});
    expectArrangedLayout(geometryOf(stored("c")), {0.4, 0.5, 0.07, 0.07}, "shrunk");
    // From 0.07 the pull would add 2.0, and each side stops at 1.0. The limit is on the side
    // alone, so with left 0.4 the saved rectangle reaches past the floor's edge.
    dragHandle("c", {{2 * size.width(), 2 * size.height()}});
    expectArrangedLayout(geometryOf(stored("c")), {0.4, 0.5, 1.0, 1.0}, "grown");

    // Each release saved the placement alone.
    const std::vector<SyncQueueRow> rows = queued();
    // Two releases of a, one of b and two of c: repeated saves of one table stay separate entries.
    ASSERT_EQ(rows.size(), 5u);
    for (const SyncQueueRow& row : rows) {
        EXPECT_EQ(row.operation, QStringLiteral("table.upsert"));
        EXPECT_TRUE(ArrangeJson::parse(row.payload.toStdString())["table"].contains("layoutUpdatedAt"));
    }

    // A placement that reaches the list from elsewhere (another till's drag) moves the tile there.
    TableRow moved = stored("b");
    moved.posX = 0.5;
    moved.posY = 0.6;
    // Stored behind the screen's back, so the tile can only move because the screen follows the
    // database.
    storeTables({moved});
    settleFloor();
    EXPECT_EQ(tile("b")->geometry(), tileRect(geometryOf(moved), size.width(), size.height()));
}

TEST_F(FloorArrangeTest, RightToLeftTheHandleSitsBottomLeftAndMovesTheLeftEdge)
{
    storeTables({arrangedRow("a", 0.5, 0.3, 0.2, 0.2)});
    openFloor(false, "ar");
    switchArranging();
    const QSize size = floor();
    const FloorTile* handled = tile("a");
    EXPECT_EQ(handled->handleRect().left(), 0);
    EXPECT_EQ(handled->handleRect().bottom(), handled->height() - 1);

    // The expected value below uses the same integer division, so both round the pixel distance
    // alike.
    dragHandle("a", {{-size.width() / 10, 0}});
    const TableLayout saved = geometryOf(stored("a"));
    expectArrangedLayout(
        saved, resizeRect({0.5, 0.3, 0.2, 0.2}, -size.width() / 10, 0, size.width(), size.height(), Qt::RightToLeft),
        "pulled left");
    EXPECT_NEAR(saved.posX + saved.width, 0.7, 1e-9);  // the right edge stays
    EXPECT_GT(saved.width, 0.2);
}

TEST_F(FloorArrangeTest, AReleaseWithoutMovementStillSavesThePlacement)
{
    storeTables({arrangedRow("a", 0.25, 0.5)});
    openFloor(false);
    switchArranging();
    drag("a", {20, 20}, {});

    const TableRow saved = stored("a");
    // The save stamps the row anew even though its place is unchanged.
    EXPECT_GT(saved.updatedAtUtcMs, 1'000);
    const std::vector<SyncQueueRow> rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    const ArrangeJson body = ArrangeJson::parse(rows[0].payload.toStdString())["table"];
    // Compares the whole body, so an extra field such as the label or status would fail the test.
    // Both %1 markers are filled by the one arg() call, which requires the two timestamps to equal
    // the row's own.
    EXPECT_EQ(body, ArrangeJson::parse(QStringLiteral(R"({"id": "a", "tenantId": "t1", "branchId": "br1", "posX": 0.25,
        "posY": 0.5, "width": 0.12, "height": 0.12, "layoutUpdatedAt": %1, "updatedAt": %1})")
                                           .arg(saved.updatedAtUtcMs)
                                           .toStdString()));
}

TEST_F(FloorArrangeTest, AFailedSaveKeepsTheDraggedPlaceUntilASaveSucceeds)
{
    storeTables({arrangedRow("a", 0.1, 0.1)});
    openFloor(false);
    switchArranging();
    const QSize size = floor();
    const QRect before = tile("a")->geometry();
    breakTheQueue(true);
    drag("a", {20, 20}, {{100, 50}});

    const QRect dragged = before.translated(100, 50);
    // The tile stays where it was dropped while the row below still holds 0.1, 0.1.
    EXPECT_EQ(tile("a")->geometry(), dragged);
    EXPECT_EQ(snack(), QStringLiteral("Something went wrong. Please try again."));
    // The row is unchanged although only the queue insert was made to fail: the two writes succeed
    // or fail together.
    expectArrangedLayout(geometryOf(stored("a")), {0.1, 0.1, 0.12, 0.12}, "nothing stored");
    EXPECT_TRUE(queued().empty());

    // The next drag starts where the failed one left the tile, and once saved the tile follows its row.
    breakTheQueue(false);
    // No movement is needed: the release saves the place the tile is showing, so the earlier 100,
    // 50 px reach the row now.
    drag("a", {20, 20}, {});
    EXPECT_EQ(tile("a")->geometry(), dragged);
    expectArrangedLayout(geometryOf(stored("a")),
                         moveRect({0.1, 0.1, 0.12, 0.12}, 100, 50, size.width(), size.height()), "saved");
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(FloorArrangeTest, TapsDoNothingWhileArrangingAndPickModeHasNoArranging)
{
    storeTables({arrangedRow("a", 0.1, 0.1)});
    openFloor(false);
    auto* hint = m_window.findChild<QLabel*>(QStringLiteral("floorArrangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());

    switchArranging();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
              QStringLiteral("Drag a table to move it; pull the corner handle to resize. Changes save automatically."));
    EXPECT_TRUE(tile("a")->isArranging());
    // A tap is a drag without movement here: no sheet, the placement saved as it is.
    QTest::mouseClick(tile("a"), Qt::LeftButton, {}, {20, 20});
    settleFloor();
    EXPECT_EQ(m_window.findChild<Modal*>(), nullptr);
    EXPECT_EQ(queued().size(), 1u);

    switchArranging();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(tile("a")->isArranging());
    QTest::mouseClick(tile("a"), Qt::LeftButton, {}, {20, 20});
    settleFloor();
    EXPECT_NE(m_window.findChild<Modal*>(), nullptr);
    // Exact comparison holds because a tap adds no distance to the stored value.
    EXPECT_EQ(geometryOf(stored("a")).posX, 0.1);

    // Removes the first screen and its open sheet, so the lookups by name below find only the
    // pick-mode screen's widgets.
    delete m_navigator;
    m_navigator = nullptr;
    openFloor(true);
    // In pick mode the button is not created at all, whereas the hint label exists and stays
    // hidden.
    EXPECT_EQ(m_window.findChild<QToolButton*>(QStringLiteral("arrangeButton")), nullptr);
    EXPECT_FALSE(m_window.findChild<QLabel*>(QStringLiteral("floorArrangeHint"))->isVisible());
    EXPECT_FALSE(tile("a")->isArranging());
    drag("a", {20, 20}, {{100, 0}});
    EXPECT_EQ(geometryOf(stored("a")).posX, 0.1);
    // The one entry is from the tap made while arranging; the pick-mode drag added none.
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(FloorArrangeTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // Writes image files, so it runs only when a target folder is given.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Must be set before openFloor, which passes the size to the window.
    m_windowSize = {1024, 600};
    storeTables({arrangedRow("t1", 0.05, 0.05), arrangedRow("t2", 0.3, 0.05, 0.2, 0.15), arrangedRow("t3", 0.6, 0.3),
                 arrangedRow("t4", 0.1, 0.5, 0.15, 0.25)});
    for (const char* language : {"ar", "en"}) {
        openFloor(false, language);
        switchArranging();
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("floor_arrange_%1.png").arg(QLatin1String(language))));
        // Each language gets a fresh navigator and screen over the same stored rows.
        delete m_navigator;
        m_navigator = nullptr;
    }
}

}  // namespace
}  // namespace velbay
