/*
 * Runs TablesDao against a temporary database: column defaults on insert, the full overwrite by
 * upsert, and the live query for one branch. t.run hands a Sql to a callback and returns the
 * callback's result, so rows are compared after the database work is done. Emissions gathers what
 * the watched query delivers, and a wait has to come before each look at the last result.
 */
#include "core/db/daos/tables_dao.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::TempDatabase;

// Leaves section, currentOrderId and seatedAtUtcMs unset and fixes the tenant at t1; callers
// change members after the call for other cases.
TableRow diningTable(const QString& id, const QString& label, std::int64_t sortOrder, const QString& branch = "b1")
{
    TableRow row;
    row.id = id;
    row.tenantId = "t1";
    row.branchId = branch;
    row.label = label;
    row.sortOrder = sortOrder;
    row.updatedAtUtcMs = 1000;
    return row;
}

TEST(RestaurantTablesTable, InsertOfRequiredColumnsOnlyTakesTheDefaults)
{
    TempDatabase t;
    const TableRow stored = t.run([](Sql& sql) {
        sql.insert(Partial<TableRow>()
                       .set(&TableRow::id, "T1")
                       .set(&TableRow::tenantId, "t1")
                       .set(&TableRow::branchId, "b1")
                       .set(&TableRow::label, "1")
                       .set(&TableRow::updatedAtUtcMs, 1000));
        return *TablesDao(sql).findById("T1");
    });
    TableRow expected;
    expected.id = "T1";
    expected.tenantId = "t1";
    expected.branchId = "b1";
    expected.label = "1";
    // Capacity, status, position, size and sort order were not in the insert, so these are the
    // table's defaults as read back.
    expected.capacity = 4;
    expected.status = "free";
    expected.posX = 0.0;
    expected.posY = 0.0;
    expected.width = 0.12;
    expected.height = 0.12;
    expected.sortOrder = 0;
    expected.updatedAtUtcMs = 1000;
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(stored.section || stored.currentOrderId || stored.seatedAtUtcMs);
}

TEST(TablesDao, UpsertWritesAllColumnsSoFreeingClearsTheOrder)
{
    TempDatabase t;
    TableRow seated = diningTable("T1", "Window", 0);
    seated.section = "Terrace";
    seated.status = "occupied";
    seated.currentOrderId = "o1";
    seated.seatedAtUtcMs = 5000;
    // Carries no section, order or seating time. Comparing the whole row after the second upsert
    // shows that the earlier values were overwritten with null, not kept.
    TableRow freed = diningTable("T1", "Window", 0);
    freed.updatedAtUtcMs = 6000;
    const auto [afterSeat, afterFree, count] = t.run([=](Sql& sql) {
        TablesDao dao(sql);
        dao.upsert(seated);
        const auto first = *dao.findById("T1");
        dao.upsert(freed);
        return std::tuple{first, *dao.findById("T1"), sql.select<TableRow>("").size()};
    });
    EXPECT_EQ(afterSeat, seated);
    EXPECT_EQ(afterFree, freed);
    EXPECT_EQ(count, 1u);
}

TEST(TablesDao, WatchForBranchOrdersBySortOrderThenLabelBytes)
{
    TempDatabase t;
    auto watched = TablesDao::watchForBranch(t.db, "b1", "t1");
    Emissions<std::vector<TableRow>> emits(*watched);
    // The first result has to arrive before the rows are written, or the count in the next wait
    // could not tell the two apart.
    ASSERT_TRUE(emits.waitFor(1));
    TableRow foreign = diningTable("foreign", "0", 0);
    foreign.tenantId = "t2";
    t.run([foreign](Sql& sql) {
        TablesDao dao(sql);
        for (const auto& row : {diningTable("nine", "9", 0), diningTable("ten", "10", 0), diningTable("lower", "a", 0),
                                diningTable("upper", "B", 0), diningTable("later", "0", 1),
                                diningTable("elsewhere", "0", 0, "b2"), foreign}) {
            dao.upsert(row);
        }
    });
    ASSERT_TRUE(emits.waitFor(2));
    // Sort order decides first, which puts "later" (1) at the end. Among the zeros the labels
    // compare byte by byte: "10" before "9" because '1' is 0x31 and '9' is 0x39, then "B" (0x42)
    // before "a" (0x61). The rows of branch b2 and of tenant t2 are filtered out.
    EXPECT_EQ(idsOf(emits.last()), (std::vector<QString>{"ten", "nine", "upper", "lower", "later"}));

    const auto [deleted, missing] = t.run([](Sql& sql) {
        TablesDao dao(sql);
        // Braces evaluate left to right, so the first call removes the row and returns 1, and the
        // second finds nothing and returns 0.
        return std::pair{dao.deleteById("nine"), dao.deleteById("nine")};
    });
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(missing, 0);
    ASSERT_TRUE(emits.waitFor(3));
    EXPECT_EQ(idsOf(emits.last()), (std::vector<QString>{"ten", "upper", "lower", "later"}));
    EXPECT_FALSE(t.run([](Sql& sql) { return TablesDao(sql).findById("nine"); }));
}

}  // namespace
}  // namespace velbay
