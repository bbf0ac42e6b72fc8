// The floor plan's pure rules: section chips and the selected section, tile placement on any canvas, the
// sheet's actions per status, where added tables go and the seats typed for them.
#include "features/tables/floor_plan.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Checks pure functions by feeding them fixed inputs and comparing whole results, so no database,
// cloud or clock is set up. The larger tests loop over a case list and put the case's name or
// input into the failure message, which tells a maintainer which row broke. The helper here builds
// the rows for the section and live order tests; its rows all share one id, so only the section
// tells them apart.
TableRow floorTableIn(std::optional<QString> section)
{
    TableRow row;
    row.id = QStringLiteral("t");
    row.section = std::move(section);
    return row;
}

TEST(FloorPlanSections, KeysComeOnceInFirstSeenOrder)
{
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> sections;
        std::vector<QString> keys;
    };
    const QString none = noSectionKey();
    const std::vector<Case> cases{
        {"no tables", {}, {}},
        {"none has a section", {std::nullopt, std::nullopt}, {none}},
        {"one section", {QStringLiteral("Hall"), QStringLiteral("Hall")}, {QStringLiteral("Hall")}},
        {"blank and whitespace join the missing one after the first named",
         {QStringLiteral("Terrace"), QString(), std::nullopt, QStringLiteral("   ")},
         {QStringLiteral("Terrace"), none}},
        {"surrounding spaces are the same section",
         {std::nullopt, QStringLiteral(" Hall "), QStringLiteral("Hall")},
         {none, QStringLiteral("Hall")}},
    };
    // Whole vectors are compared, so both the order and the absence of repeats are checked. In the
    // Terrace case an empty, a missing and a spaces-only section come after the named one, and the
    // three together add a single key in second place.
    for (const Case& c : cases) {
        std::vector<TableRow> tables;
        for (const auto& section : c.sections) {
            tables.push_back(floorTableIn(section));
        }
        EXPECT_EQ(sectionKeys(tables), c.keys) << c.name;
    }
    EXPECT_NE(noSectionKey(), QStringLiteral("nosection")) << "a section named like the key stays its own";
}

TEST(FloorPlanSections, StaleOrMissingSelectionFallsBackToTheFirst)
{
    const std::vector<QString> keys{QStringLiteral("Hall"), QStringLiteral("Terrace")};
    // A remembered section counts only while it is among the keys: Terrace is kept, while Bar is
    // not listed and gives way to Hall. With no keys there is nothing to fall back on, so the
    // answer is empty even though Hall was remembered.
    EXPECT_EQ(selectedSection(keys, std::nullopt), QStringLiteral("Hall"));
    EXPECT_EQ(selectedSection(keys, QStringLiteral("Terrace")), QStringLiteral("Terrace"));
    EXPECT_EQ(selectedSection(keys, QStringLiteral("Bar")), QStringLiteral("Hall")) << "its last table went";
    EXPECT_EQ(selectedSection({}, QStringLiteral("Hall")), std::nullopt);
}

TEST(FloorPlanTiles, TilesStayOnTheCanvasAndNeverShrinkBelowAFinger)
{
    struct Case {
        const char* name;
        TableLayout geometry;
        int width;
        int height;
        QRect expected;
    };
    // Fractions are multiplied by the canvas size and a side is never drawn under 56: 0.02 of 800
    // is 16, so the tile gets 56. In the out of range case posX -0.5 becomes 0, width 2.0 becomes
    // the full 400, and posY 1.5 ends at 344, which is 400 less 56. On a canvas smaller than 56
    // the position settles at 0 rather than going negative.
    const std::vector<Case> cases{
        {"plain", {0.25, 0.5, 0.25, 0.25}, 800, 400, QRect(200, 200, 200, 100)},
        {"0.02 of 800 px is drawn 56 wide", {0.1, 0.1, 0.02, 0.2}, 800, 800, QRect(80, 80, 56, 160)},
        {"posX 0.99 keeps the tile inside", {0.99, 0.0, 0.1, 0.1}, 800, 600, QRect(744, 0, 80, 60)},
        {"out of range fractions are brought in", {-0.5, 1.5, 2.0, 0.1}, 400, 400, QRect(0, 344, 400, 56)},
        {"a canvas narrower than a tile", {0.5, 0.5, 0.5, 0.5}, 40, 30, QRect(0, 0, 56, 56)},
        {"an empty canvas", {0.5, 0.5, 0.5, 0.5}, 0, 0, QRect(0, 0, 56, 56)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileRect(c.geometry, c.width, c.height), c.expected) << c.name;
    }
}

TEST(FloorPlanActions, EachStatusOffersItsEntriesInSheetOrder)
{
    using A = TableAction;
    // The vectors must match in order as well as content. Transfer and clear appear only for
    // occupied and bill_requested, and a reserved table offers free where a free one offers
    // reserve. A status the function does not know, such as on_fire, gets the same entries as
    // free.
    const std::vector<std::pair<QString, std::vector<TableAction>>> cases{
        {QStringLiteral("free"), {A::openOrder, A::seat, A::reserve}},
        {QStringLiteral("reserved"), {A::openOrder, A::seat, A::free}},
        {QStringLiteral("occupied"), {A::openOrder, A::transfer, A::clear, A::free}},
        {QStringLiteral("bill_requested"), {A::openOrder, A::transfer, A::clear, A::free}},
        {QStringLiteral("cleaning"), {A::openOrder, A::free}},
        {QStringLiteral("on_fire"), {A::openOrder, A::seat, A::reserve}},
    };
    for (const auto& [status, actions] : cases) {
        EXPECT_EQ(actionsFor(status), actions) << status.toStdString();
    }
}

TEST(FloorPlanAdding, NewTablesFillRowsOfFourThenPileAtTheBottom)
{
    // Columns are 0.22 apart and rows 0.20 apart, both starting at 0.04. Table 19 is column 3 of
    // row 4, so x is 0.04 + 3 * 0.22 = 0.70 and y is 0.04 + 4 * 0.20 = 0.84. Table 20 would open
    // row 5 at 1.04 and is held at 0.85 instead.
    const std::vector<std::tuple<int, double, double>> cases{
        {0, 0.04, 0.04}, {3, 0.70, 0.04}, {4, 0.04, 0.24}, {16, 0.04, 0.84}, {19, 0.70, 0.84}, {20, 0.04, 0.85},
    };
    for (const auto& [n, x, y] : cases) {
        const TableLayout placed = newTablePlacement(n);
        // The positions come from steps added up in floating point, so they are compared with a
        // small tolerance.
        EXPECT_NEAR(placed.posX, x, 1e-9) << n;
        EXPECT_NEAR(placed.posY, y, 1e-9) << n;
        EXPECT_DOUBLE_EQ(placed.width, 0.18);
        EXPECT_DOUBLE_EQ(placed.height, 0.16);
    }
    // Empty or non-numeric text gives the default of 4 seats, while a number is taken as typed,
    // even one as large as 120.
    for (const auto& [text, seats] : std::vector<std::pair<QString, int>>{
             {QString(), 4}, {QStringLiteral("abc"), 4}, {QStringLiteral("6"), 6}, {QStringLiteral("120"), 120}}) {
        EXPECT_EQ(seatsFromText(text), seats) << text.toStdString();
    }
}

TEST(FloorPlanAdding, ANewTableListsAfterEveryTableShown)
{
    const auto numbered = [](std::initializer_list<std::int64_t> sortOrders) {
        std::vector<TableRow> tables;
        for (const std::int64_t sortOrder : sortOrders) {
            TableRow table;
            table.sortOrder = sortOrder;
            tables.push_back(table);
        }
        return tables;
    };
    // The expected value is the larger of the row count and the highest sort order plus one. For
    // 5, 6, 7 that is 8 against a count of 3; for -3, -2 it is -1 against a count of 2, so the
    // count wins.
    const std::vector<std::pair<std::vector<TableRow>, std::int64_t>> cases{
        {{}, 0},
        {numbered({0, 1, 2}), 3},
        {numbered({0, 0, 0}), 3},       // never numbered: their count
        {numbered({5, 6, 7}), 8},       // numbered elsewhere beyond the count
        {numbered({2, 40, 1, 3}), 41},  // the highest, wherever it is listed
        {numbered({-3, -2}), 2},
    };
    for (const auto& [shown, expected] : cases) {
        EXPECT_EQ(newTableSortOrder(shown), expected) << shown.size();
    }
}

TEST(FloorPlanLiveOrder, OnlyARunningLocalOrderHoldsTheTable)
{
    TableRow table = floorTableIn(std::nullopt);
    // The table names an order in each case of the loop, so the status alone decides the answer. A
    // missing status stands for an id with no known order, which does not hold the table.
    table.currentOrderId = QStringLiteral("ord_1");
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QStringLiteral("open"), true},  {QStringLiteral("pending"), true}, {QStringLiteral("sent_to_kitchen"), true},
        {QStringLiteral("ready"), true}, {QStringLiteral("paid"), false},   {QStringLiteral("voided"), false},
        {std::nullopt, false},
    };
    for (const auto& [status, live] : cases) {
        EXPECT_EQ(tableHasLiveOrder(table, status), live)
            << status.value_or(QStringLiteral("unknown id")).toStdString();
    }
    // The id is set to an empty text, not removed, and paired with a status that passed above, so
    // the id alone must turn the answer to false.
    table.currentOrderId = QString();
    EXPECT_FALSE(tableHasLiveOrder(table, QStringLiteral("open"))) << "an empty id names no order";
}

}  // namespace
}  // namespace velbay
