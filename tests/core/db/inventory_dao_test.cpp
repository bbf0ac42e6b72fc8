/*
 * Runs the stock movement and inventory catalog DAOs, and the tables under them, against a
 * temporary SQLite database created anew in each test. Rows built by the two helpers go in through
 * the worker run of the database and come back as whole rows, so a column that changes by accident
 * fails the comparison. The last test plays a cloud mirror: each copy upserts the rows it
 * received, then names the ids it saw so that the tenant's other items become inactive. A watcher
 * opened before the first copy shows what a listening screen would receive.
 */
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/db/daos/stock_movements_dao.h"
#include "core/db/tables/inventory_levels_table.h"
#include "core/db/tables/recipe_lines_table.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::TempDatabase;

// Both names get the same text, so a test that cares about sorting sets a single value. The
// timestamp is fixed, which keeps two calls with equal arguments equal as rows.
InventoryItemRow item(const QString& id, const QString& nameEn, const QString& tenant = "t1")
{
    InventoryItemRow row;
    row.id = id;
    row.tenantId = tenant;
    row.nameAr = nameEn;
    row.nameEn = nameEn;
    row.updatedAtUtcMs = 1000;
    return row;
}

StockMovementRow stockMovement(const QString& id)
{
    StockMovementRow row;
    row.id = id;
    row.tenantId = "t1";
    row.branchId = "b1";
    row.productId = "p1";
    row.deltaQty = -1.5;
    row.reason = "waste";
    row.refType = "manual";
    row.userId = "c1";
    row.createdAtUtcMs = 1000;
    return row;
}

// A movement id can be stored once: the second insert of m1 must throw, and the count afterwards
// shows that the first row is still the single one.
TEST(StockMovementsDao, InsertsOnceWithNullReferenceAndNotes)
{
    TempDatabase t;
    const auto rows = t.run([](Sql& sql) {
        StockMovementsDao(sql).insertRow(stockMovement("m1"));
        return sql.select<StockMovementRow>("");
    });
    EXPECT_EQ(rows, std::vector<StockMovementRow>{stockMovement("m1")});
    EXPECT_FALSE(rows[0].refId || rows[0].notes);
    EXPECT_THROW(t.run([](Sql& sql) { StockMovementsDao(sql).insertRow(stockMovement("m1")); }), SQLite::Exception);
    EXPECT_EQ(t.run([](Sql& sql) { return sql.select<StockMovementRow>("").size(); }), 1u);
}

TEST(InventoryTables, RequiredColumnsOnlyTakeTheDefaultsAndTheUnusedTablesExistEmpty)
{
    TempDatabase t;
    // The insert names five columns and leaves the others to the table. Reading through listItems
    // afterwards shows the stored defaults, not values held in memory.
    const auto [stored, levels, recipes] = t.run([](Sql& sql) {
        sql.insert(Partial<InventoryItemRow>()
                       .set(&InventoryItemRow::id, "i1")
                       .set(&InventoryItemRow::tenantId, "t1")
                       .set(&InventoryItemRow::nameAr, "سكر")
                       .set(&InventoryItemRow::nameEn, "Sugar")
                       .set(&InventoryItemRow::updatedAtUtcMs, 1000));
        return std::tuple{InventoryCatalogDao(sql).listItems("t1").at(0), sql.select<InventoryLevelRow>("").size(),
                          sql.select<RecipeLineRow>("").size()};
    });
    InventoryItemRow expected;
    expected.id = "i1";
    expected.tenantId = "t1";
    expected.nameAr = "سكر";
    expected.nameEn = "Sugar";
    expected.unit = "pcs";
    expected.costMode = "manual";
    expected.isActive = true;
    expected.source = "purchase";
    expected.updatedAtUtcMs = 1000;
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(stored.subUnit || stored.subUnitsPerUnit || stored.category || stored.costPricePiastres ||
                 stored.purchaseCycle || stored.defaultCountIntervalDays);
    EXPECT_EQ(levels, 0u);
    EXPECT_EQ(recipes, 0u);
    // The item inserted above is needed here: an UPDATE that matches no row would break no
    // constraint and so would not throw. The flag column refuses 2.
    EXPECT_THROW(t.run([](Sql& sql) { sql.execute(R"(UPDATE "inventory_items" SET "is_active" = 2)"); }),
                 SQLite::Exception);
}

TEST(InventoryCatalogDao, MirrorCopyClearsRemovedValuesAndRetiresMissingItems)
{
    TempDatabase t;
    auto watched = InventoryCatalogDao::watchItems(t.db, "t1");
    Emissions<std::vector<InventoryItemRow>> emits(*watched);
    // The empty first list has to arrive before anything is written, otherwise the second emission
    // could not be told apart from the starting state.
    ASSERT_TRUE(emits.waitFor(1));
    EXPECT_TRUE(emits.last().empty());

    InventoryItemRow flour = item("flour", "flour");
    flour.category = "dry";
    flour.costPricePiastres = 1200;
    // First copy.
    t.run([flour](Sql& sql) {
        InventoryCatalogDao dao(sql);
        for (const auto& row : {flour, item("sugar", "Sugar"), item("zest", "Zest"), item("foreign", "A", "t2")}) {
            dao.upsertMirror(row);
        }
        // The list holds each t1 item just written, so nothing is retired yet. The t2 item is
        // absent from it on purpose: the call must stay within its tenant.
        dao.markMissingInactive("t1", {"flour", "sugar", "zest"});
    });
    ASSERT_TRUE(emits.waitFor(2));
    EXPECT_EQ(idsOf(emits.last()), (std::vector<QString>{"sugar", "zest", "flour"}));  // byte order: capitals first

    // Second copy: flour lost its category and cost in the cloud, zest is gone from it.
    InventoryItemRow flourNow = item("flour", "flour");
    const auto [retired, rows] = t.run([flourNow](Sql& sql) {
        InventoryCatalogDao dao(sql);
        dao.upsertMirror(flourNow);
        dao.upsertMirror(item("sugar", "Sugar"));
        // Sugar and flour are named, zest is not, so one row changes and the call returns 1.
        // Flour's category and cost must be empty afterwards, because the upsert writes absent
        // values too.
        const int n = dao.markMissingInactive("t1", {"flour", "sugar"});
        return std::pair{n, dao.listItems("t1")};
    });
    EXPECT_EQ(retired, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], flourNow);
    EXPECT_EQ(rows[1].id, "zest");
    EXPECT_FALSE(rows[1].isActive);  // kept, not deleted
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_TRUE(t.run([](Sql& sql) { return InventoryCatalogDao(sql).listItems("t2").at(0).isActive; }));

    // A copy that returns nothing retires every item of the tenant.
    EXPECT_EQ(t.run([](Sql& sql) { return InventoryCatalogDao(sql).markMissingInactive("t1", {}); }), 2);
}

}  // namespace
}  // namespace velbay
