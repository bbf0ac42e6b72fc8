/*
 * Checks the refunds table and its DAO on temporary databases, then the function that derives a
 * refund's original payment methods from an order. Refunds are summed per order and listed per
 * shift, two separate groupings of the same rows. The transaction test joins the refund and order
 * DAOs to show that a late failure undoes the writes of both. The last test needs no database: it
 * feeds payment texts to the function and compares the JSON text it returns.
 */
#include "core/db/daos/refunds_dao.h"
#include "core/db/daos/orders_dao.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

using test::idsOf;
using test::orderRow;
using test::TempDatabase;

// Approver, reason and the columns with defaults stay at their initial values, so tests set only
// what they are about.
RefundRow refund(const QString& id, const QString& orderId, const QString& shiftId, std::int64_t amount)
{
    RefundRow row;
    row.id = id;
    row.tenantId = "t1";
    row.branchId = "b1";
    row.orderId = orderId;
    row.shiftId = shiftId;
    row.cashierId = "c1";
    row.amountPiastres = amount;
    row.method = "cash";
    row.byUserId = "c1";
    row.createdAtUtcMs = 1000;
    return row;
}

TEST(RefundsTable, InsertOfTheTenRequiredValuesTakesTheDefaults)
{
    TempDatabase t;
    const RefundRow stored = t.run([](Sql& sql) {
        sql.insert(Partial<RefundRow>()
                       .set(&RefundRow::id, "r1")
                       .set(&RefundRow::tenantId, "t1")
                       .set(&RefundRow::branchId, "b1")
                       .set(&RefundRow::orderId, "o1")
                       .set(&RefundRow::shiftId, "s1")
                       .set(&RefundRow::cashierId, "c1")
                       .set(&RefundRow::amountPiastres, 3000)
                       .set(&RefundRow::method, "card")
                       .set(&RefundRow::byUserId, "c1")
                       .set(&RefundRow::createdAtUtcMs, 1000));
        return *RefundsDao(sql).findById("r1");
    });
    // The helper's fixed values match those inserted above, except for the method, which the next
    // line sets to card.
    RefundRow expected = refund("r1", "o1", "s1", 3000);
    expected.method = "card";
    // This and the next two lines write out the table's defaults, so the comparison does not lean
    // on the initial values of a fresh row.
    expected.cashLike = false;
    expected.originalMethodsJson = "[]";
    expected.syncStatus = "pending";
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(stored.approverUserId || stored.reason);
    // Works only because r1 is stored: with no row to update, the check on the column would never
    // run.
    EXPECT_THROW(t.run([](Sql& sql) { sql.execute(R"(UPDATE "refunds" SET "cash_like" = 5)"); }), SQLite::Exception);
}

TEST(RefundsDao, SumsPerOrderAndListsPerShift)
{
    TempDatabase t;
    // Shares order o1 with tenant t1's refunds but has another tenant, which shows below that
    // neither query filters by tenant.
    RefundRow foreign = refund("r4", "o1", "s2", 100);
    foreign.tenantId = "t2";
    const auto [none, total, shiftOne, shiftTwo] = t.run([foreign](Sql& sql) {
        RefundsDao dao(sql);
        // Read before any insert, to cover an order without refunds.
        const auto before = dao.totalRefundedFor("o1");
        dao.insert(refund("r1", "o1", "s1", 3000));
        dao.insert(refund("r2", "o1", "s2", 2500));  // a later shift than the order's
        dao.insert(refund("r3", "o2", "s2", 700));
        dao.insert(foreign);
        return std::tuple{before, dao.totalRefundedFor("o1"), idsOf(dao.listForShift("s1")),
                          idsOf(dao.listForShift("s2"))};
    });
    // An order without refunds sums to 0, although SUM over no rows is null in SQL.
    EXPECT_EQ(none, 0);
    // 3000 + 2500 + 100 = 5600 for o1, across both shifts and both tenants; the 700 of o2 is left
    // out.
    EXPECT_EQ(total, 5600);
    EXPECT_EQ(shiftOne, std::vector<QString>{"r1"});
    // The order within a shift is not part of the test, so the ids are sorted first, on a copy
    // because the binding is const.
    auto sorted = shiftTwo;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<QString>{"r2", "r3", "r4"}));
}

TEST(RefundsDao, RefundAndOrderStatusCommitTogether)
{
    TempDatabase t;
    OrderRow order = orderRow("o1");
    order.totalPiastres = 10000;
    // Stored in a call of its own before the transaction, so the rollback cannot take the order
    // away with it.
    t.run([order](Sql& sql) { sql.insert(order); });
    // What the refunds repository does, failing after the status change: nothing of it stays.
    EXPECT_THROW(t.transaction([](Sql& sql) {
        RefundsDao(sql).insert(refund("r1", "o1", "s1", 3000));
        OrdersDao(sql).setRefundStatus("o1", "partially_refunded", 2000);
        // Repeats the id r1 and fails on the duplicate, after the first insert and the status
        // change have both gone through.
        RefundsDao(sql).insert(refund("r1", "o1", "s1", 3000));
    }),
                 SQLite::Exception);
    const auto [total, status] = t.run([](Sql& sql) {
        return std::pair{RefundsDao(sql).totalRefundedFor("o1"), OrdersDao(sql).findById("o1")->status};
    });
    // A zero total shows that the first insert was undone, and the status of paid shows the same
    // for the order.
    EXPECT_EQ(total, 0);
    EXPECT_EQ(status, "paid");
}

TEST(OriginalMethods, FollowTheRefundedOrdersTenders)
{
    const std::optional<QString> none;
    // Each case holds its label, the payments text, the order's method and the expected text. A
    // list without any object falls back to the method, then to cash. A list with objects never
    // uses the order's method: if none has a method text, the answer is cash even for a card
    // order. Text that is not a list, or not JSON, gives an empty list.
    const std::vector<std::tuple<const char*, QString, std::optional<QString>, QString>> cases{
        {"empty text: the order's method", "", QString("card"), R"(["card"])"},
        {"empty text and no method: cash", "", none, R"(["cash"])"},
        {"no tender in the list: the order's method", "[]", QString("on_account"), R"(["on_account"])"},
        {"no tender and no method: cash", "[]", none, R"(["cash"])"},
        {"only non-objects count as no tender", "[1, \"x\"]", QString("card"), R"(["card"])"},
        {"not a list", R"({"method":"cash"})", QString("card"), "[]"},
        {"not JSON at all", "{oops", QString("card"), "[]"},
        {"two cash tenders give cash twice",
         R"([{"method":"cash","amount_piastres":100},{"method":"cash","amount_piastres":50}])", QString("split"),
         R"(["cash","cash"])"},
        {"tenders in order, those without a method text skipped",
         R"([{"method":"visa"},{"amount_piastres":5},{"method":3},{"method":"cash"}])", QString("split"),
         R"(["visa","cash"])"},
        {"tenders without any method text: cash", R"([{"amount_piastres":5}])", QString("card"), R"(["cash"])"},
    };
    for (const auto& [what, payments, method, expected] : cases) {
        // Compares exact text, so spacing and order count. Visa, a tender without a method, one
        // with the number 3, then cash gives visa and cash, in that order and with no gap for the
        // two skipped.
        EXPECT_EQ(originalMethodsJsonFor(payments, method), expected) << what;
    }
}

}  // namespace
}  // namespace velbay
