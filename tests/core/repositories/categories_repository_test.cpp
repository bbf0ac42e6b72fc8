// The menu's categories copied from the emulator into a real database file.
#include "core/repositories/categories_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/categories_dao.h"
#include "core/repositories/document_fields.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Null;
using cloud::Value;
using test::fields;

// Puts category documents into the cloud emulator, runs the repository's copy for tenant t1 and
// branch b1, and compares the rows that reach the local database with literal ones. Each test
// writes documents with put, calls sync, which waits for the copy to end, and then reads the table
// with local. A document put after the last sync is therefore not yet in the table, and the second
// test relies on that.
const QString kCategoriesTenant = QStringLiteral("t1");

class CategoriesRepositoryTest : public test::EmulatorTest {
protected:
    CategoriesRepository& repository() { return m_cloud->container().read(categoriesRepositoryProvider); }
    AppDatabase& db() { return m_cloud->container().read(appDatabaseProvider); }

    void put(const char* id, const Map& data)
    {
        m_cloud->put(QStringLiteral("tenants/t1/categories/") + QString::fromUtf8(id), data);
    }
    void sync() { test::await(repository().syncFromFirestore(kCategoriesTenant, QStringLiteral("b1"))); }
    // Ordered by id, so whole vectors can be compared and rows picked by index, whatever order the
    // copy wrote them in.
    std::vector<CategoryRow> local()
    {
        const auto all = [](Sql& sql) { return sql.select<CategoryRow>(R"(ORDER BY "id")"); };
        return test::await(db().run(all));
    }
    QStringList localIds()
    {
        QStringList ids;
        for (const CategoryRow& row : local()) {
            ids.append(row.id);
        }
        return ids;
    }
};

TEST_F(CategoriesRepositoryTest, CopiesTheBranchsCategoriesAndNeverDeletesOne)
{
    // A real sort order is cut to its whole part, 2.9 to 2, and an empty parentId is stored as no
    // parent. Without branchIds the category counts for b1 as well.
    put("cat_hot", fields({{"name_ar", "ساخن"},
                           {"name_en", "Hot"},
                           {"sortOrder", 2.9},
                           {"active", true},
                           {"imageUrl", "http://127.0.0.1/hot.png"},
                           {"parentId", ""},
                           {"updatedAt", 1'000}}));
    // The missing members take defaults: sort order 0, no image, and the clock's time as the
    // update time.
    put("cat_cold", fields({{"name_ar", "بارد"},
                            {"name_en", "Cold"},
                            {"active", true},
                            {"parentId", "cat_drinks"},
                            {"branchIds", Array{"b1"}}}));
    put("cat_other_branch",
        fields({{"name_ar", "ف"}, {"name_en", "B2"}, {"active", true}, {"branchIds", Array{"b2"}}}));
    // Still active, yet left out because it carries a deletedAt.
    put("cat_deleted", fields({{"name_ar", "م"}, {"name_en", "Gone"}, {"active", true}, {"deletedAt", 5}}));
    put("cat_nameless", fields({{"name_ar", "بلا"}, {"name_en", Null{}}, {"active", true}}));
    put("cat_inactive", fields({{"name_ar", "م"}, {"name_en", "Off"}, {"active", false}}));
    // Must be set before the copy, since cat_cold has no updatedAt and gets this time instead.
    m_cloud->clock().set(1'760'000'000'000);
    sync();

    const std::vector<CategoryRow> rows = local();
    // Asserted rather than expected, because the lines below index two rows.
    ASSERT_EQ(localIds(), (QStringList{"cat_cold", "cat_hot"}));
    EXPECT_EQ(rows[0], (CategoryRow{QStringLiteral("cat_cold"), kCategoriesTenant, QStringLiteral("بارد"),
                                    QStringLiteral("Cold"), 0, true, std::nullopt, QStringLiteral("cat_drinks"),
                                    1'760'000'000'000}));
    EXPECT_EQ(rows[1],
              (CategoryRow{QStringLiteral("cat_hot"), kCategoriesTenant, QStringLiteral("ساخن"), QStringLiteral("Hot"),
                           2, true, QStringLiteral("http://127.0.0.1/hot.png"), std::nullopt, 1'000}));

    // Switched off or gone from the cloud: the local row stays, and stays on the menu.
    put("cat_hot", fields({{"name_ar", "ساخن"}, {"name_en", "Hot"}, {"active", false}}));
    m_cloud->remove(QStringLiteral("tenants/t1/categories/cat_cold"));
    sync();
    EXPECT_EQ(local(), rows);
    const auto watched = repository().watchAll(kCategoriesTenant);
    // The watch delivers its first value later, so value() is read only after hasValue() holds.
    ASSERT_TRUE(test::waitUntil([&] { return watched->hasValue(); }));
    ASSERT_EQ(watched->value().size(), 2u);
    EXPECT_EQ(watched->value()[0].id, QStringLiteral("cat_cold"));  // sort order 0 before 2
}

TEST_F(CategoriesRepositoryTest, AMemberOfTheWrongTypeFailsTheWholeCopyAndChangesNothing)
{
    put("cat_a", fields({{"name_ar", "أ"}, {"name_en", "A"}, {"active", true}, {"updatedAt", 1}}));
    sync();
    // Put but not synced, so the table still holds "A". A copy that wrote cat_a before failing on
    // cat_b would show the new name and differ from before.
    put("cat_a", fields({{"name_ar", "أ"}, {"name_en", "A renamed"}, {"active", true}, {"updatedAt", 2}}));
    const std::vector<CategoryRow> before = local();

    struct Case {
        const char* name;
        const char* key;
        Value value;
    };
    // A sort order may be any finite real, as 2.9 above, but an update time must be a whole
    // number.
    const Case cases[] = {
        {"sort order as a text", "sortOrder", "1"},
        {"sort order not finite", "sortOrder", std::numeric_limits<double>::infinity()},
        {"update time as a real", "updatedAt", 1.5},
    };
    for (const Case& c : cases) {
        Map bad = fields({{"name_ar", "ب"}, {"name_en", "B"}, {"active", true}});
        // The map is built afresh in each round, so it holds just one member of the wrong type.
        bad.insert_or_assign(QString::fromUtf8(c.key), c.value);
        put("cat_b", bad);
        EXPECT_THROW(sync(), DocumentTypeError) << c.name;
        EXPECT_EQ(local(), before) << c.name;
    }
}

}  // namespace
}  // namespace velbay
