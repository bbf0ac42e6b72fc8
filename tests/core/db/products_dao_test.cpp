/*
 * Runs the product and category DAOs, and the watched queries over them, against temporary
 * databases. Tests write rows through a DAO or raw SQL inside a run callback, read them back and
 * compare whole rows, so a column changed by mistake shows up. A staged pull goes through three
 * calls under one staging name: begin, stage each row, then replace the branch or drop the
 * staging. The watcher tests wait for the starting list before they write, because they tell later
 * lists apart by their position in the sequence of emissions.
 */
#include "core/db/daos/products_dao.h"
#include "core/db/daos/categories_dao.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::TempDatabase;

// Rows differ only in what the caller passes or sets afterwards; price, category and update time
// are fixed so whole rows can be compared. Barcode, image and stock stay at their initial values,
// and the default branch b1 of tenant t1 is the one the tests list.
ProductRow product(const QString& id, const QString& nameEn, const QString& branch = "b1", const QString& tenant = "t1")
{
    ProductRow row;
    row.id = id;
    row.tenantId = tenant;
    row.branchId = branch;
    row.nameAr = "اسم";
    row.nameEn = nameEn;
    row.pricePiastres = 1500;
    row.categoryId = "cat";
    row.updatedAtUtcMs = 1000;
    return row;
}

// Sort order has no default here because the active list is ordered by it. Image and parent stay
// unset until a test fills them.
CategoryRow category(const QString& id, std::int64_t sortOrder, const QString& tenant = "t1")
{
    CategoryRow row;
    row.id = id;
    row.tenantId = tenant;
    row.nameAr = "فئة";
    row.nameEn = "Category";
    row.sortOrder = sortOrder;
    row.updatedAtUtcMs = 1000;
    return row;
}

TEST(ProductsTable, InsertOfRequiredColumnsOnlyTakesTheDefaults)
{
    TempDatabase t;
    // The rows are copied into the returned pair, so the checks below work on plain values after
    // the callback has ended.
    const auto [p, c] = t.run([](Sql& sql) {
        // A Partial names only the columns that were set, so every other value read back must come
        // from the table's own defaults.
        sql.insert(Partial<ProductRow>()
                       .set(&ProductRow::id, "p1")
                       .set(&ProductRow::tenantId, "t1")
                       .set(&ProductRow::branchId, "b1")
                       .set(&ProductRow::nameAr, "ar")
                       .set(&ProductRow::nameEn, "en")
                       .set(&ProductRow::pricePiastres, 1500)
                       .set(&ProductRow::categoryId, "cat")
                       .set(&ProductRow::updatedAtUtcMs, 9));
        sql.insert(Partial<CategoryRow>()
                       .set(&CategoryRow::id, "c1")
                       .set(&CategoryRow::tenantId, "t1")
                       .set(&CategoryRow::nameAr, "ar")
                       .set(&CategoryRow::nameEn, "en")
                       .set(&CategoryRow::updatedAtUtcMs, 9));
        return std::pair{*ProductsDao(sql).findById("p1"), CategoriesDao(sql).listActive("t1").at(0)};
    });
    ProductRow expected;
    expected.id = "p1";
    expected.tenantId = "t1";
    expected.branchId = "b1";
    expected.nameAr = "ar";
    expected.nameEn = "en";
    expected.pricePiastres = 1500;
    expected.categoryId = "cat";
    // From here to the branch prices, the expected values are written out rather than left to a
    // fresh ProductRow, so the test pins what the database fills in.
    expected.stockQty = 0.0;
    expected.isAvailable = true;
    expected.variantsJson = "[]";
    expected.modifierGroupsJson = "[]";
    expected.kitchenPrinterIdsJson = "[]";
    expected.channelPricesJson = "{}";
    expected.branchPricesJson = "{}";
    expected.updatedAtUtcMs = 9;
    EXPECT_EQ(p, expected);
    // The nullable columns have no default to take: left out of the insert, they must read back as
    // unset. One set value among the three would make the expression true.
    EXPECT_FALSE(p.barcode || p.stockMinThreshold || p.imageUrl);

    CategoryRow expectedCategory;
    expectedCategory.id = "c1";
    expectedCategory.tenantId = "t1";
    expectedCategory.nameAr = "ar";
    expectedCategory.nameEn = "en";
    expectedCategory.sortOrder = 0;
    expectedCategory.isActive = true;
    expectedCategory.updatedAtUtcMs = 9;
    EXPECT_EQ(c, expectedCategory);
}

TEST(ProductsTable, BooleanChecksRefuseOtherValues)
{
    TempDatabase t;
    t.run([](Sql& sql) {
        // Both tables need a row first: an UPDATE that matches nothing checks no constraint and
        // would succeed.
        sql.insert(product("p1", "A"));
        sql.insert(category("c1", 0));
    });
    // The values 2 and -1 lie just outside 0 and 1 on either side. A bool field cannot carry them,
    // so the statements are raw SQL.
    for (const char* statement :
         {R"(UPDATE "products" SET "is_available" = 2)", R"(UPDATE "categories" SET "is_active" = -1)"}) {
        EXPECT_THROW(t.run([statement](Sql& sql) { sql.execute(statement); }), SQLite::Exception) << statement;
    }
}

TEST(ProductsDao, ListForBranchFiltersByTenantAndBranchInByteOrderOfTheEnglishName)
{
    TempDatabase t;
    t.run([](Sql& sql) {
        // Two of the six rows must drop out: one shares only the tenant with the query, the other
        // only the branch. Both are named Aaa, so either would come first in the list if its
        // filter were missing.
        for (const auto& row :
             {product("apple", "apple"), product("zebra", "Zebra"), product("beta", "Beta"), product("beta2", "Beta"),
              product("other-branch", "Aaa", "b2"), product("other-tenant", "Aaa", "b1", "t2")}) {
            sql.insert(row);
        }
    });
    // Byte order puts B (66) before Z (90) before a (97), which gives Beta, Beta, Zebra, apple. An
    // order that ignores case would put apple first.
    const auto rows = t.run([](Sql& sql) { return ProductsDao(sql).listForBranch("t1", "b1"); });
    ASSERT_EQ(rows.size(), 4u);
    // The two products named Beta are checked by name and not by id, since their order between
    // themselves is not part of what is tested.
    EXPECT_EQ(rows[0].nameEn, "Beta");
    EXPECT_EQ(rows[1].nameEn, "Beta");
    EXPECT_EQ(rows[2].id, "zebra");  // upper-case Z before lower-case a
    EXPECT_EQ(rows[3].id, "apple");
    // A branch without products gives an empty list, not an error.
    EXPECT_TRUE(t.run([](Sql& sql) { return ProductsDao(sql).listForBranch("t1", "b9").empty(); }));
    EXPECT_TRUE(t.run([](Sql& sql) { return ProductsDao(sql).hasAnyForBranch("t1", "b2"); }));
    // Tenant t2 has a product and branch b2 has a product, but no row has both. Testing either
    // column alone would wrongly answer true.
    EXPECT_FALSE(t.run([](Sql& sql) { return ProductsDao(sql).hasAnyForBranch("t2", "b2"); }));
}

TEST(ProductsDao, MirrorUpsertClearsWhatTheCloudRemoved)
{
    TempDatabase t;
    // The stored rows carry optional values that the pulled rows with the same ids lack. The
    // second upsert must write those gaps as nulls, not skip them and keep the old values.
    ProductRow stored = product("p1", "Tea");
    stored.barcode = "622";
    stored.imageUrl = "https://img/tea.png";
    stored.stockQty = 4.0;
    CategoryRow storedCategory = category("c1", 1);
    storedCategory.imageUrl = "https://img/hot.png";
    storedCategory.parentId = "drinks";
    ProductRow pulled = product("p1", "Tea (large)");
    // Stock is taken over as it comes: 4.0 becomes 2.5, with no sum or difference of the two.
    pulled.stockQty = 2.5;
    CategoryRow pulledCategory = category("c1", 2);
    const auto [p, c] = t.run([=](Sql& sql) {
        ProductsDao products(sql);
        CategoriesDao categories(sql);
        // Stored rows go in before the pulled ones, so the first pair of calls inserts and the
        // second pair has to update the same ids.
        products.upsertMirror(stored);
        categories.upsertMirror(storedCategory);
        products.upsertMirror(pulled);
        categories.upsertMirror(pulledCategory);
        return std::pair{*products.findById("p1"), categories.listActive("t1").at(0)};
    });
    // Comparing the whole row catches an old barcode or image that survived the second upsert.
    EXPECT_EQ(p, pulled);
    EXPECT_EQ(c, pulledCategory);
}

TEST(ProductsDao, StockAdjustmentWritesQuantityAndTimeOnly)
{
    TempDatabase t;
    ProductRow row = product("p1", "Tea");
    row.stockQty = 2.0;
    row.barcode = "622";
    const auto [changed, missing, stored] = t.run([row](Sql& sql) {
        ProductsDao dao(sql);
        dao.upsertMirror(row);
        // setStock takes the new quantity and not a difference, so the caller reads the current
        // figure first: 2.0 - 1.5 = 0.5.
        const double before = dao.findById("p1")->stockQty;
        // Braced initialisers are evaluated from left to right, so the row is read after both
        // writes. With std::make_tuple the order would be unspecified and the row could be read
        // too early.
        return std::tuple{dao.setStock("p1", before - 1.5, 5000), dao.setStock("nope", 1.0, 5000), *dao.findById("p1")};
    });
    // Starting from the full original row means that a barcode, name or price touched by setStock
    // fails the comparison.
    ProductRow expected = row;
    expected.stockQty = 0.5;
    expected.updatedAtUtcMs = 5000;
    // The result is the number of rows written: 1 for the known id, 0 for an unknown one, which is
    // not an error.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(stored, expected);
}

TEST(ProductsDao, AStagedPullReplacesTheBranchAndNothingElse)
{
    struct Case {
        const char* what;
        // Number of products in the branch before the pull, with indexes 0 up to this number minus
        // one.
        int stored;
        // Indexes of the products the pull brings; an index at or above the stored count is a new
        // product.
        std::vector<int> pulled;
        std::size_t left;
        // Expected result of the replace call, which counts the rows removed and not those written
        // or added.
        int deleted;
    };
    // Even indexes from 0 to 1198, 600 in all. Against 1200 stored products, the 600 odd ones have
    // to go.
    std::vector<int> most;
    for (int i = 0; i < 1200; i += 2) {
        most.push_back(i);
    }
    const std::vector<Case> cases{
        {"pull wrote every row", 3, {0, 1, 2}, 3, 0},
        {"one row gone from the cloud", 3, {0, 2}, 2, 1},
        {"pull wrote nothing: the branch is emptied", 3, {}, 0, 3},
        {"ids with LIKE and quote characters are plain values", 3, {1}, 1, 2},
        {"a new product", 1, {0, 1}, 2, 0},
        {"long lists", 1200, most, 600, 600},
    };
    for (const auto& c : cases) {
        TempDatabase t;
        // Index 1 gives p'%_1. The quote would end an SQL literal early if the id were pasted into
        // a statement, and as a LIKE pattern the id would also match p'%_11. Only %1 is a place
        // marker for arg; the %_ before it stays as it is.
        auto idOf = [](int i) { return QStringLiteral("p'%_%1").arg(i); };
        std::vector<QString> pulledIds;
        for (int i : c.pulled) {
            pulledIds.push_back(idOf(i));
        }
        // Stock changes by product id, to be added to the pulled figures. The second id belongs to
        // branch b2, so replacing b1 must leave that product alone. When the pull lacks product 0,
        // its entry must not bring the product back.
        const std::map<QString, double> undelivered{{idOf(0), -1.5}, {"elsewhere", 7.0}};
        const auto [deleted, left, otherBranch] = t.run([&](Sql& sql) {
            ProductsDao dao(sql);
            sql.transaction([&](Sql&) {
                for (int i = 0; i < c.stored; ++i) {
                    ProductRow stored = product(idOf(i), "old");
                    // The old name, barcode and stock of 9.0 all differ from what the pull brings,
                    // so a column that was not replaced can be seen.
                    stored.barcode = "622";
                    stored.stockQty = 9.0;
                    dao.upsertMirror(stored);
                }
                // Each of these two shares one half of the key with the replaced branch, so
                // deleting by branch alone or by tenant alone would remove one of them.
                dao.upsertMirror(product("elsewhere", "x", "b2"));
                dao.upsertMirror(product("other-tenant", "x", "b1", "t2"));
            });
            // Staging must begin before rows are staged, and the replace must use the same name.
            // In the empty case nothing is staged in between, and that is a valid pull which
            // empties the branch.
            dao.beginStaging("copy");
            for (const QString& id : pulledIds) {
                ProductRow pulled = product(id, "new");
                pulled.stockQty = 4.0;
                dao.stage("copy", pulled);
            }
            const int n = dao.replaceBranchFromStaging("copy", "t1", "b1", undelivered);
            std::vector<ProductRow> others = dao.listForBranch("t1", "b2");
            // The b2 product stands at index 0 and this one at index 1. value() throws if the
            // other tenant's row has been deleted.
            others.push_back(dao.findById("other-tenant").value());
            return std::tuple{n, dao.listForBranch("t1", "b1"), others};
        });
        EXPECT_EQ(left.size(), c.left) << c.what;
        EXPECT_EQ(deleted, c.deleted) << c.what;
        for (const auto& row : left) {
            // The size check alone would pass if the wrong rows were kept, so each remaining id
            // must also be one that was pulled.
            EXPECT_NE(std::find(pulledIds.begin(), pulledIds.end(), row.id), pulledIds.end()) << c.what;
            // Every column comes from the pull, a barcode the cloud no longer has included, plus this
            // till's undelivered movements.
            EXPECT_EQ(row.nameEn, "new") << c.what;
            EXPECT_EQ(row.barcode, std::nullopt) << c.what;
            // The pulled 4.0 with the undelivered -1.5 gives 2.5 for product 0. The old 9.0 plays
            // no part. These numbers are exact in binary, so plain equality holds.
            EXPECT_EQ(row.stockQty, row.id == idOf(0) ? 2.5 : 4.0) << c.what;
        }
        // Must stop the test on failure, because the next line reads index 0.
        ASSERT_EQ(otherBranch.size(), 2u) << c.what;
        EXPECT_EQ(otherBranch[0].stockQty, 0.0) << "another branch's product takes no delta";
    }
}

// Every opening of the selling screen copies the menu: a copy that brings nothing new must write nothing and
// wake no watcher, or a menu of 20,000 products is read again and handed to the screen for nothing.
TEST(ProductsDao, AStagedPullWakesTheMenuOnlyWhenARowChanged)
{
    struct Case {
        const char* what;
        // Edits the pulled rows last, after the stock and time shifts below, so it is the only
        // real difference from what is stored.
        std::function<void(std::vector<ProductRow>&)> change;
        // Whether the copy itself must make the watcher emit a new list.
        bool changed;
    };
    const std::vector<Case> cases{
        {"the same rows at a later copy time", [](std::vector<ProductRow>&) {}, false},
        {"one price changed", [](std::vector<ProductRow>& rows) { rows[1].pricePiastres = 1750; }, true},
        {"a barcode removed", [](std::vector<ProductRow>& rows) { rows[0].barcode.reset(); }, true},
        {"the cloud's stock moved", [](std::vector<ProductRow>& rows) { rows[2].stockQty = 3.0; }, true},
        {"one product gone", [](std::vector<ProductRow>& rows) { rows.pop_back(); }, true},
        {"a new product", [](std::vector<ProductRow>& rows) { rows.push_back(product("p9", "Juice")); }, true},
    };
    for (const Case& c : cases) {
        TempDatabase t;
        // Ids, names and positions matter: the changes above pick rows by index, and p1 is the one
        // with a barcode and an undelivered sale.
        std::vector<ProductRow> kept{product("p1", "Tea"), product("p2", "Coffee"), product("p3", "Karkade")};
        kept[0].barcode = "622";
        kept[0].stockQty = 5.0;
        t.run([kept](Sql& sql) {
            for (const ProductRow& row : kept) {
                ProductsDao(sql).upsertMirror(row);
            }
        });
        auto products = ProductsDao::watchForBranch(t.db, "t1", "b1");
        Emissions<std::vector<ProductRow>> seen(*products);
        // The starting list has to arrive before the copy runs; otherwise the second list could
        // not be tied to the copy or to the later write.
        ASSERT_TRUE(seen.waitFor(1)) << c.what;
        // The cloud does not know of this till's undelivered sale of one p1 yet: its figure is one more.
        std::vector<ProductRow> pulled = kept;
        // With the undelivered -1.0 this is 5.0 again, the stored figure. Rows must therefore be
        // compared after that sum: comparing the raw 6.0 would report a change in every case.
        pulled[0].stockQty = 6.0;
        // A new copy time on all three rows must not count as a change by itself.
        for (ProductRow& row : pulled) {
            row.updatedAtUtcMs = 2000;
        }
        c.change(pulled);
        t.run([pulled](Sql& sql) {
            ProductsDao dao(sql);
            dao.beginStaging("copy");
            for (const ProductRow& row : pulled) {
                dao.stage("copy", row);
            }
            dao.replaceBranchFromStaging("copy", "t1", "b1", {{QStringLiteral("p1"), -1.0}});
        });
        // Watchers run in order: had the copy woken this one, its list would come before this change's.
        t.run([](Sql& sql) { ProductsDao(sql).upsertMirror(product("p0", "Water")); });
        // A silent copy leaves p0's write as the cause of the second list; otherwise the second
        // list is the copy's own.
        ASSERT_TRUE(seen.waitFor(2)) << c.what;
        const std::vector<ProductRow>& second = seen.values.at(1);
        // The list without p0 was produced before p0 was written, so the copy woke the watcher.
        const bool sawTheCopy = std::none_of(second.begin(), second.end(),
                                             [](const ProductRow& row) { return row.id == QStringLiteral("p0"); });
        EXPECT_EQ(sawTheCopy, c.changed) << c.what;
        std::vector<ProductRow> expected = pulled;
        expected[0].stockQty = 5.0;  // the cloud's figure with the undelivered sale
        expected.push_back(product("p0", "Water"));
        std::vector<ProductRow> stored = t.run([](Sql& sql) { return ProductsDao(sql).listForBranch("t1", "b1"); });
        const auto byId = [](const ProductRow& a, const ProductRow& b) { return a.id < b.id; };
        // Both lists are sorted by id because the stored one comes in name order, while the
        // expected one has its additions at the end.
        std::sort(expected.begin(), expected.end(), byId);
        std::sort(stored.begin(), stored.end(), byId);
        // Equal sizes are required before the loop, which uses one index for both lists.
        ASSERT_EQ(stored.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            ProductRow comparable = stored[i];
            comparable.updatedAtUtcMs = expected[i].updatedAtUtcMs;  // an unchanged row keeps its own time
            EXPECT_EQ(comparable, expected[i]) << c.what << " " << stored[i].id.toStdString();
        }
    }
}

TEST(ProductsDao, AStagedPullGivenUpLeavesTheProductsAsTheyWere)
{
    TempDatabase t;
    const auto [givenUp, next] = t.run([](Sql& sql) {
        ProductsDao dao(sql);
        dao.upsertMirror(product("p1", "Tea"));
        dao.beginStaging("copy");
        dao.stage("copy", product("p2", "Coffee"));
        dao.dropStaging("copy");
        // Read straight after the drop, so it shows that staging and giving up leave p1 in place
        // and p2 out.
        const auto afterGivenUp = dao.listForBranch("t1", "b1");
        // The next pull starts empty, whatever the last one staged.
        dao.beginStaging("copy");
        dao.stage("copy", product("p3", "Juice"));
        // Replacing with p3 alone also removes p1. If p2 had survived the drop, it would appear in
        // the list here.
        dao.replaceBranchFromStaging("copy", "t1", "b1", {});
        return std::pair{afterGivenUp, dao.listForBranch("t1", "b1")};
    });
    EXPECT_EQ(idsOf(givenUp), std::vector<QString>{"p1"});
    EXPECT_EQ(idsOf(next), std::vector<QString>{"p3"});
}

TEST(ProductsDao, WatchedMenuFollowsThePull)
{
    TempDatabase t;
    auto products = ProductsDao::watchForBranch(t.db, "t1", "b1");
    auto categories = CategoriesDao::watchActive(t.db, "t1");
    Emissions<std::vector<ProductRow>> productEmits(*products);
    Emissions<std::vector<CategoryRow>> categoryEmits(*categories);
    // Both watchers must have delivered their starting lists before the writes, so that a second
    // emission can only follow from them.
    ASSERT_TRUE(productEmits.waitFor(1));
    ASSERT_TRUE(categoryEmits.waitFor(1));
    // Sort order 0 would put this category first if inactive rows were let through; the foreign
    // one below does the same for the tenant filter.
    CategoryRow inactive = category("off", 0);
    inactive.isActive = false;
    t.run([inactive](Sql& sql) {
        ProductsDao(sql).upsertMirror(product("p1", "Tea"));
        CategoriesDao dao(sql);
        // Written before the category that sorts ahead of it, so insertion order cannot pass for
        // sort order.
        dao.upsertMirror(category("second", 2));
        dao.upsertMirror(category("first", 1));
        dao.upsertMirror(category("foreign", 0, "t2"));
        dao.upsertMirror(inactive);
    });
    ASSERT_TRUE(productEmits.waitFor(2));
    ASSERT_TRUE(categoryEmits.waitFor(2));
    EXPECT_EQ(idsOf(productEmits.last()), std::vector<QString>{"p1"});
    EXPECT_EQ(idsOf(categoryEmits.last()), (std::vector<QString>{"first", "second"}));
}

// The menu's categories are copied again at every opening of the selling screen; what the copy brings
// unchanged, apart from the time of the copy, is not written, so the menu is not read again for it.
TEST(CategoriesDao, AMirroredRowIsWrittenOnlyWhenMoreThanItsUpdateTimeChanged)
{
    struct Case {
        const char* what;
        std::function<void(CategoryRow&)> change;
        // One expectation for three results: what upsertMirror returns, which row is stored, and
        // whether a table change is announced.
        bool written;
    };
    const Case cases[] = {
        {"only the update time", [](CategoryRow&) {}, false},
        {"renamed", [](CategoryRow& row) { row.nameEn = "Drinks"; }, true},
        {"its picture removed", [](CategoryRow& row) { row.imageUrl.reset(); }, true},
        {"moved under a parent", [](CategoryRow& row) { row.parentId = "top"; }, true},
        {"switched off", [](CategoryRow& row) { row.isActive = false; }, true},
    };
    for (const Case& c : cases) {
        TempDatabase t;
        CategoryRow kept = category("c1", 1);
        // Gives the case that removes the picture something to remove.
        kept.imageUrl = "http://127.0.0.1/c1.png";
        // A first write counts as written, so it returns true.
        ASSERT_TRUE(t.run([kept](Sql& sql) { return CategoriesDao(sql).upsertMirror(kept); })) << c.what;
        QStringList told;
        QObject::connect(&t.db, &AppDatabase::tablesChanged, &t.db,
                         [&told](const QStringList& tables) { told << tables; });
        CategoryRow pulled = kept;
        // Every case gets the new time, so the first one differs in nothing else.
        pulled.updatedAtUtcMs = 2000;
        c.change(pulled);
        EXPECT_EQ(t.run([pulled](Sql& sql) { return CategoriesDao(sql).upsertMirror(pulled); }), c.written) << c.what;
        const CategoryRow stored = t.run([](Sql& sql) { return sql.select<CategoryRow>("").at(0); });
        // When nothing is written the row keeps its old time of 1000 as well; the pulled 2000 is
        // dropped with the rest.
        EXPECT_EQ(stored, c.written ? pulled : kept) << c.what;
        // Delivers signals still waiting in the event queue. Without this, an announcement could
        // be missed and the unchanged case would pass for the wrong reason.
        QCoreApplication::processEvents();
        EXPECT_EQ(told.contains(QStringLiteral("categories")), c.written) << c.what;
    }
}

// A long list is handed to its readers as one shared list; a write that leaves it as it was hands out the
// same list again, so its holders see no change and nothing compares 20,000 products on the event loop.
TEST(WatchedQuery, ASharedListIsHandedOutAgainWhenItsRowsAreUnchanged)
{
    TempDatabase t;
    t.run([](Sql& sql) { ProductsDao(sql).upsertMirror(product("p1", "Tea")); });
    // The table list decides which writes run the query again, and it names the whole products
    // table. A write to another branch therefore wakes this watcher although its rows stay the
    // same.
    auto products = watchShared<ProductRow>(t.db, {&ProductRow::table()},
                                            [](Sql& sql) { return ProductsDao(sql).listForBranch("t1", "b1"); });
    Emissions<SharedList<ProductRow>> seen(*products);
    // Waiting after each write keeps the positions fixed: list 0 is the start, 1 the unchanged
    // rows, 2 the new stock, 3 the added product.
    ASSERT_TRUE(seen.waitFor(1));
    // Written as it was, then a product of another branch: the branch's rows are the same.
    t.run([](Sql& sql) {
        ProductsDao(sql).upsertMirror(product("p1", "Tea"));
        ProductsDao(sql).upsertMirror(product("p2", "Coffee", "b2"));
    });
    ASSERT_TRUE(seen.waitFor(2));
    t.run([](Sql& sql) { ProductsDao(sql).setStock("p1", 4.0, 2000); });
    ASSERT_TRUE(seen.waitFor(3));
    t.run([](Sql& sql) { ProductsDao(sql).upsertMirror(product("p3", "Juice")); });
    ASSERT_TRUE(seen.waitFor(4));

    EXPECT_TRUE(seen.values[1] == seen.values[0]) << "unchanged rows: the same list";
    EXPECT_FALSE(seen.values[2] == seen.values[1]) << "a stock written: a new list";
    EXPECT_EQ(seen.values[2].at(0).stockQty, 4.0);
    // Holders may still be reading the earlier list, so a change must build a new one and not edit
    // the old one in place.
    EXPECT_EQ(seen.values[1].at(0).stockQty, 0.0) << "the list handed out before is left as it was";
    // Juice sorts before Tea, so p3 leads; p2 is in branch b2 and stays out.
    EXPECT_EQ(idsOf(seen.values[3].rows()), (std::vector<QString>{"p3", "p1"}));
}

}  // namespace
}  // namespace velbay
