/*
 * Checks how customers and held carts are stored, searched, replaced and watched, on a temporary
 * database. Two builders make valid rows for tenant t1, and each test changes just the fields it
 * is about, then compares whole rows or lists of ids. Rows of another tenant or branch, and
 * inactive customers, are given values that would put them in front, so a missing filter changes
 * the result. The DAOs live inside the function passed to run, and results are carried out of it
 * by value.
 */
#include "core/db/daos/customers_dao.h"
#include "core/db/daos/held_carts_dao.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::TempDatabase;

// The update time is a parameter because the recent list is ordered by it; creation stays at 1000.
// Email, points, totals and the active flag keep the defaults of the struct.
CustomerRow customer(const QString& id, const QString& name, const QString& phone, std::int64_t updatedAt = 1000)
{
    CustomerRow row;
    row.id = id;
    row.tenantId = "t1";
    row.name = name;
    row.phone = phone;
    row.createdAtUtcMs = 1000;
    row.updatedAtUtcMs = updatedAt;
    return row;
}

// The creation time decides the place in the held list, and the branch is a parameter so that a
// test can put a cart outside the watched one.
HeldCartRow heldCart(const QString& id, std::int64_t createdAt, const QString& branch = "b1")
{
    HeldCartRow row;
    row.id = id;
    row.tenantId = "t1";
    row.branchId = branch;
    row.cashierId = "c1";
    row.label = "Table 4";
    row.cartJson = R"({"lines":[]})";
    row.status = "held";
    row.createdAtUtcMs = createdAt;
    return row;
}

TEST(CustomersTable, InsertOfRequiredColumnsOnlyTakesTheDefaults)
{
    TempDatabase t;
    const CustomerRow stored = t.run([](Sql& sql) {
        sql.insert(Partial<CustomerRow>()
                       .set(&CustomerRow::id, "k1")
                       .set(&CustomerRow::tenantId, "t1")
                       .set(&CustomerRow::name, "Mona")
                       .set(&CustomerRow::phone, "0100")
                       .set(&CustomerRow::createdAtUtcMs, 1000)
                       .set(&CustomerRow::updatedAtUtcMs, 1000));
        return *CustomersDao(sql).findById("k1");
    });
    CustomerRow expected = customer("k1", "Mona", "0100");
    // Spelled out although the struct may start with the same values: these are what the SQL
    // defaults must give when an insert leaves the columns out.
    expected.loyaltyPoints = 0;
    expected.totalSpentPiastres = 0;
    expected.orderCount = 0;
    expected.isActive = true;
    EXPECT_EQ(stored, expected);
    // The active flag is stored as a number, and the table itself refuses one that is neither true
    // nor false, even in raw SQL.
    EXPECT_THROW(t.run([](Sql& sql) { sql.execute(R"(UPDATE "customers" SET "is_active" = 3)"); }), SQLite::Exception);
}

TEST(CustomersDao, PhoneSearchAndRecentList)
{
    TempDatabase t;
    t.run([](Sql& sql) {
        CustomersDao dao(sql);
        // Both extra customers have a phone that begins with 010 and the newest update time, so
        // they would show up in the search and lead the recent list if their filter were missing.
        CustomerRow inactive = customer("inactive", "Aya", "0101", 9000);
        inactive.isActive = false;
        CustomerRow foreign = customer("foreign", "Adel", "0102", 9000);
        foreign.tenantId = "t2";
        for (const auto& row :
             {customer("zaki", "Zaki", "0109", 3000), customer("amr", "Amr", "0105", 2000),
              customer("same-phone", "Basma", "0105", 4000), customer("mobile", "Omar", "0111"),
              customer("pct", "Percent", "01%5"), customer("under", "Under", "01_5"), inactive, foreign}) {
            dao.upsert(row);
        }
        // Eleven matches for one prefix, one more than a search returns. The two-digit numbers
        // make name order equal number order, so many10 is the one left out.
        for (int i = 0; i < 11; ++i) {
            dao.upsert(customer(QStringLiteral("many%1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Many %1").arg(i, 2, 10, QLatin1Char('0')),
                                "0122" + QString::number(i)));
        }
    });
    using Ids = std::vector<QString>;
    // The prefix must be taken literally: as a LIKE wildcard, 01% would match all the phones here
    // instead of the one that holds a percent sign. Names decide the order, so same-phone, called
    // Basma, comes between Amr and Zaki.
    const std::vector<std::tuple<const char*, QString, Ids>> searches{
        {"active customers of the tenant by name", "010", {"amr", "same-phone", "zaki"}},
        {"two customers may share a phone", "0105", {"amr", "same-phone"}},
        {"a percent sign is a plain character", "01%", {"pct"}},
        {"an underscore is a plain character", "01_", {"under"}},
        {"no match", "02", {}},
        {"at most ten",
         "0122",
         {"many00", "many01", "many02", "many03", "many04", "many05", "many06", "many07", "many08", "many09"}},
    };
    for (const auto& [what, prefix, expected] : searches) {
        EXPECT_EQ(
            t.run([prefix = prefix](Sql& sql) { return idsOf(CustomersDao(sql).searchByPhonePrefix("t1", prefix)); }),
            expected)
            << what;
    }
    const Ids recent = t.run([](Sql& sql) { return idsOf(CustomersDao(sql).listRecent("t1")); });
    // Six customers named one by one plus the eleven numbered ones; the inactive and the foreign
    // one are not counted.
    ASSERT_EQ(recent.size(), 17u);
    // Update times 4000, 3000 and 2000 give these three places. The other customers share 1000, so
    // their order is left unchecked.
    EXPECT_EQ((Ids{recent[0], recent[1], recent[2]}), (Ids{"same-phone", "zaki", "amr"}));
    EXPECT_EQ(std::count(recent.begin(), recent.end(), QString("inactive")), 0);
}

// A prefix many customers share is answered walking the names in order; the walk still skips the names
// whose phone differs, the inactive and the other tenant's, and a longer prefix of the same crowd is
// sorted the other way. Both give the first ten by name.
TEST(CustomersDao, PhoneSearchOfAPrefixManyCustomersShare)
{
    TempDatabase t;
    // Taken from the DAO's own threshold, so the shared prefix stays above it if that number is
    // changed.
    const int crowd = CustomersDao::manyPhoneMatches + 100;
    t.transaction([crowd](Sql& sql) {
        CustomersDao dao(sql);
        for (int i = 0; i < crowd; ++i) {
            // Names run against the phones, so neither index order alone gives the answer.
            dao.upsert(customer(QStringLiteral("crowd%1").arg(i),
                                QStringLiteral("Crowd %1").arg(crowd - 1 - i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("0133%1").arg(i, 4, 10, QLatin1Char('0'))));
        }
        // These names sort before "Crowd", so a walk by name meets them first and has to pass over
        // each: one inactive, one of another tenant, one whose phone differs.
        CustomerRow inactive = customer("inactive", "Aaa", "01330000");
        inactive.isActive = false;
        CustomerRow foreign = customer("foreign", "Aab", "01330000");
        foreign.tenantId = "t2";
        for (const auto& row : {inactive, foreign, customer("other-phone", "Aac", "01430000")}) {
            dao.upsert(row);
        }
    });
    using Ids = std::vector<QString>;
    // The highest number has the lowest name, so the first ten by name are the last ten by number.
    // For 013300, which covers 0 to 99, that is lastTen(100): crowd99 down to crowd90.
    const auto lastTen = [](int below) {
        Ids ids;
        for (int i = below - 1; i >= below - 10; --i) {
            ids.push_back(QStringLiteral("crowd%1").arg(i));
        }
        return ids;
    };
    const std::vector<std::tuple<QString, Ids>> searches{
        {"013", lastTen(crowd)},    // every one of the crowd
        {"01331", lastTen(crowd)},  // the thousand and up: a hundred
        {"013300", lastTen(100)},
        {"01330000", {"crowd0"}},
    };
    for (const auto& [prefix, expected] : searches) {
        EXPECT_EQ(
            t.run([prefix = prefix](Sql& sql) { return idsOf(CustomersDao(sql).searchByPhonePrefix("t1", prefix)); }),
            expected)
            << prefix.toStdString();
    }
}

TEST(CustomersDao, UpsertReplacesEveryColumnButKeepsAStoredEmail)
{
    TempDatabase t;
    CustomerRow first = customer("k1", "Mona", "0100");
    first.email = "mona@example.com";
    // Has no email, unlike the row stored before it. The upsert must take over the points, totals
    // and update time from here and still keep the old address.
    CustomerRow attributed = customer("k1", "Mona", "0100", 5000);
    attributed.loyaltyPoints = 2;
    attributed.totalSpentPiastres = 2999;
    attributed.orderCount = 1;
    const CustomerRow stored = t.run([=](Sql& sql) {
        CustomersDao dao(sql);
        dao.upsert(first);
        dao.upsert(attributed);
        return *dao.findById("k1");
    });
    CustomerRow expected = attributed;
    expected.email = "mona@example.com";
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(t.run([](Sql& sql) { return CustomersDao(sql).findById("nope"); }));
}

TEST(HeldCartsTable, StatusDefaultsToHeldAndTheRestIsRequired)
{
    TempDatabase t;
    const HeldCartRow stored = t.run([](Sql& sql) {
        // whole sets each field and unset takes one out again, so the insert lacks exactly that
        // column. Leaving out the status is allowed; leaving out the cart below is refused.
        sql.insert(Partial<HeldCartRow>::whole(heldCart("h1", 1000)).unset(&HeldCartRow::status));
        return *HeldCartsDao(sql).findById("h1");
    });
    EXPECT_EQ(stored.status, "held");
    EXPECT_THROW(t.run([](Sql& sql) {
        sql.insert(Partial<HeldCartRow>::whole(heldCart("h2", 1)).unset(&HeldCartRow::cartJson));
    }),
                 InvalidDataError);
}

TEST(HeldCartsDao, TabsAreReplacedRecalledCartsLeaveTheListDiscardedOnesGo)
{
    TempDatabase t;
    auto held = HeldCartsDao::watchHeld(t.db, "b1", "t1");
    Emissions<std::vector<HeldCartRow>> emits(*held);
    // The empty first answer is awaited before anything is inserted, so the second value is known
    // to come from the inserts.
    ASSERT_TRUE(emits.waitFor(1));
    EXPECT_TRUE(emits.last().empty());

    HeldCartRow foreign = heldCart("foreign", 9000);
    foreign.tenantId = "t2";
    // Five inserts in one call, and the next value must already show the finished list: newest
    // first, without the other branch and the other tenant, whose time of 9000 would put them on
    // top.
    t.run([foreign](Sql& sql) {
        HeldCartsDao dao(sql);
        dao.insert(heldCart("old", 1000));
        dao.insert(heldCart(tableTabId("T4"), 2000));
        dao.insert(heldCart("new", 3000));
        dao.insert(heldCart("other-branch", 9000, "b2"));
        dao.insert(foreign);
    });
    ASSERT_TRUE(emits.waitFor(2));
    EXPECT_EQ(idsOf(emits.last()), (std::vector<QString>{"new", "tbl_T4", "old"}));

    HeldCartRow saved = heldCart("tbl_T4", 4000);
    saved.cashierId = "c2";
    saved.label = "table:T4";
    saved.cartJson = R"({"lines":[1]})";
    const auto [recalled, recalledAgain, deleted, missing, tab, recalledRow] = t.run([saved](Sql& sql) {
        HeldCartsDao dao(sql);
        const int r = dao.markRecalled("old");
        const int none = dao.markRecalled("nope");
        const int d = dao.deleteById("new");
        const int gone = dao.deleteById("new");
        // Takes the tab off the held list first, so that saving it again has to bring the status
        // back to held as well as replace the cart.
        sql.update(Partial<HeldCartRow>().set(&HeldCartRow::status, "recalled"), R"("id" = ?)", "tbl_T4");
        dao.insert(saved);  // saving a tab again replaces every column, status included
        return std::tuple{r, none, d, gone, *dao.findById("tbl_T4"), *dao.findById("old")};
    });
    EXPECT_EQ(recalled, 1);
    // This zero belongs to the unknown id: recalling a cart that isn't there changes no row and
    // raises no error, just like deleting one twice.
    EXPECT_EQ(recalledAgain, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(tab, saved);
    HeldCartRow expectedRecalled = heldCart("old", 1000);
    expectedRecalled.status = "recalled";
    EXPECT_EQ(recalledRow, expectedRecalled);
    // Waits for the content rather than for a number of emissions, since several writes ran in
    // that call. The recalled and the deleted cart are gone, and the tab alone remains.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idsOf(emits.last()) == std::vector<QString>{"tbl_T4"}; }, 10000));
}

}  // namespace
}  // namespace velbay
