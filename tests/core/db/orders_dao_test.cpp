/*
 * Exercises the orders DAO on temporary SQLite databases: inserts and their defaults, filtered
 * lists, status writes, payment sums, watchers and the daily order number. Tests seed rows
 * directly, call the DAO inside a worker run, and compare complete rows so that an unexpected
 * column change is noticed. Where a rule has several cases they sit in a table, usually with a new
 * database for each case. The daily number gets the closest look: a highest value kept in the
 * database must agree with a count of the day's orders after writes of many kinds, stay cheap to
 * read, and survive a restart.
 */
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/order_items_table.h"
#include "core/utils/datetime.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::orderRow;
using test::TempDatabase;

// Stores complete rows without going through OrdersDao, so the tests can set up states that its
// own methods would not produce in one step. The rows are captured by copy, which leaves the
// lambda independent of the caller's vector.
void insertOrders(TempDatabase& t, const std::vector<OrderRow>& rows)
{
    t.run([rows](Sql& sql) {
        for (const auto& row : rows) {
            sql.insert(row);
        }
    });
}

// Fills a line of 2 pieces at 250 piastres each. Fields not set here keep the defaults of the row
// type.
OrderItemRow itemRow(const QString& id, const QString& orderId)
{
    OrderItemRow row;
    row.id = id;
    row.orderId = orderId;
    row.productId = QStringLiteral("p1");
    row.qty = 2;
    row.unitPricePiastres = 250;
    return row;
}

TEST(OrdersTable, InsertFormsWithRequiredValuesOnlyTakeTheDefaults)
{
    TempDatabase t;
    const auto [order, item] = t.run([](Sql& sql) {
        OrdersDao dao(sql);
        // Created and updated times differ by one millisecond, so swapping the two arguments would
        // show up in the comparison below.
        dao.insertOrderWithItems(newOrderInsert("o1", "t1", "b1", "paid", "c1", "s1", 1000, 1001),
                                 {newOrderItemInsert("i1", "o1", "p1", 3, 250)});
        return std::pair{*dao.findById("o1"), dao.itemsFor("o1").at(0)};
    });
    OrderRow expectedOrder;
    expectedOrder.id = "o1";
    expectedOrder.localId = 0;
    expectedOrder.tenantId = "t1";
    expectedOrder.branchId = "b1";
    expectedOrder.status = "paid";
    expectedOrder.totalPiastres = 0;
    expectedOrder.cashierId = "c1";
    expectedOrder.shiftId = "s1";
    // Values such as this one were never passed to the insert. They come from the defaults, as do
    // the zero amounts, the empty JSON lists and the zero local id.
    expectedOrder.syncStatus = "pending";
    expectedOrder.orderDiscountPiastres = 0;
    expectedOrder.paymentsJson = "[]";
    expectedOrder.createdAtUtcMs = 1000;
    expectedOrder.updatedAtUtcMs = 1001;
    expectedOrder.deliveryFeePiastres = 0;
    EXPECT_EQ(order, expectedOrder);

    OrderItemRow expectedItem;
    expectedItem.id = "i1";
    expectedItem.orderId = "o1";
    expectedItem.productId = "p1";
    expectedItem.qty = 3;
    expectedItem.unitPricePiastres = 250;
    expectedItem.discountPiastres = 0;
    expectedItem.itemStatus = "pending";
    expectedItem.kitchenPrinterIdsJson = "[]";
    expectedItem.kitchenPrinted = false;
    expectedItem.modifierIdsJson = "[]";
    EXPECT_EQ(item, expectedItem);
}

TEST(OrdersTable, RefusesMissingRequiredValuesAndABadPrintedFlag)
{
    TempDatabase t;
    auto withoutShift = newOrderInsert("o1", "t1", "b1", "paid", "c1", "s1", 1000, 1000);
    // Starts from a valid insert and takes one value away, so the missing shift id is the sole
    // reason for the refusal.
    withoutShift.unset(&OrderRow::shiftId);
    // The exception is caught by hand because its text matters: it has to name the field that is
    // missing, and EXPECT_THROW would check the type alone.
    try {
        t.run([withoutShift](Sql& sql) { OrdersDao(sql).insertOrderWithItems(withoutShift, {}); });
        FAIL() << "insert without a shift id was accepted";
    } catch (const InvalidDataError& e) {
        EXPECT_NE(std::string(e.what()).find("• shiftId: This value was required, but isn't present"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(t.run([](Sql& sql) {
        // An order and a line are stored first so that the UPDATE has a row to hit. Without one,
        // the bad flag value would never reach the column's constraint.
        sql.insert(orderRow("o2"));
        sql.insert(itemRow("i1", "o2"));
        sql.execute(R"(UPDATE "order_items" SET "kitchen_printed" = 2)");
    }),
                 SQLite::Exception);
    // The refused order must have left no row behind.
    EXPECT_FALSE(t.run([](Sql& sql) { return OrdersDao(sql).findById("o1"); }));
}

// An order and its lines are stored together or not at all. The line id "taken" already belongs to
// another order, which makes the insert of o2 fail partway.
TEST(OrdersDao, InsertOrderWithItemsIsAllOrNothing)
{
    TempDatabase t;
    t.run([](Sql& sql) {
        OrdersDao(sql).insertOrderWithItems(Partial<OrderRow>::whole(orderRow("alone")), {});
        sql.insert(itemRow("taken", "alone"));
    });
    EXPECT_THROW(t.run([](Sql& sql) {
        OrdersDao(sql).insertOrderWithItems(Partial<OrderRow>::whole(orderRow("o2")),
                                            {Partial<OrderItemRow>::whole(itemRow("fresh", "o2")),
                                             Partial<OrderItemRow>::whole(itemRow("taken", "o2"))});
    }),
                 SQLite::Exception);
    // Looks again in a separate run, after the failure: the earlier order is untouched, while
    // neither o2 nor its first line remains.
    const auto [alone, o2, fresh] = t.run([](Sql& sql) {
        OrdersDao dao(sql);
        return std::tuple{dao.findById("alone").has_value(), dao.findById("o2").has_value(), dao.itemsFor("o2").size()};
    });
    EXPECT_TRUE(alone);
    EXPECT_FALSE(o2);
    EXPECT_EQ(fresh, 0u);
}

TEST(OrdersDao, ListsFilterAndOrderAsTheirCallersNeed)
{
    TempDatabase t;
    // Creation times are deliberately out of step with the order of the vector, so a query that
    // forgot to sort would return the wrong sequence.
    auto row = [](const QString& id, std::int64_t created, const QString& status) {
        OrderRow r = orderRow(id, created);
        r.status = status;
        return r;
    };
    std::vector<OrderRow> rows{
        row("old-paid", 100, "paid"),
        row("new-kitchen", 300, "sent_to_kitchen"),
        row("mid-account", 200, "on_account"),
        row("ready", 250, "ready"),
        row("open", 260, "open"),
        row("voided", 270, "voided"),
        row("numbered", 280, "paid"),
    };
    // back() is "numbered" and front() is "old-paid" here. These edits have to come before the
    // extra rows are appended below, or back() would mean another order.
    rows.back().serverOrderNumber = 7;
    rows.front().paymentMethod = "split";
    // The two payments, 500 and 700, add up to the total of 1200. This gives the takings
    // comparison at the end a row with real payment data.
    rows.front().paymentsJson = R"([{"method":"cash","amount_piastres":500},{"method":"card","amount_piastres":700}])";
    rows.front().totalPiastres = 1200;
    // Each of the next three rows differs from the seeded shift in one respect: tenant, branch or
    // shift. A query that drops one of these filters therefore returns an extra id, and one that
    // filters too much loses an id.
    OrderRow otherTenant = row("other-tenant", 400, "sent_to_kitchen");
    otherTenant.tenantId = "t2";
    OrderRow otherBranch = row("other-branch", 500, "on_account");
    otherBranch.branchId = "b2";  // same shift, other branch: still the shift's
    OrderRow otherShift = row("other-shift", 600, "sent_to_kitchen");
    otherShift.shiftId = "s2";
    rows.insert(rows.end(), {otherTenant, otherBranch, otherShift});
    insertOrders(t, rows);

    using Ids = std::vector<QString>;
    // Each query is reduced to a list of ids so that one loop can check them. The count of open
    // orders is turned into that many "x" entries: new-kitchen, ready, open and other-shift make
    // 4, while paid, voided and on-account orders are left out.
    const std::vector<std::tuple<const char*, std::function<Ids(OrdersDao&)>, Ids>> cases{
        {"the shift's orders, any branch, newest first",
         [](OrdersDao& d) { return idsOf(d.listByShift("t1", "s1")); },
         {"other-branch", "new-kitchen", "numbered", "voided", "open", "ready", "mid-account", "old-paid"}},
        {"house-account orders of the branch",
         [](OrdersDao& d) { return idsOf(d.listOnAccount("t1", "b1")); },
         {"mid-account"}},
        {"unnumbered orders of the tenant and branch, newest first",
         [](OrdersDao& d) { return idsOf(d.listUnnumbered("t1", "b1")); },
         {"other-shift", "new-kitchen", "voided", "open", "ready", "mid-account", "old-paid"}},
        {"open orders of the branch, whatever their shift",
         [](OrdersDao& d) { return Ids(static_cast<std::size_t>(d.countOpenOrders("t1", "b1")), "x"); }, Ids(4, "x")},
        {"no orders of an unknown branch", [](OrdersDao& d) { return idsOf(d.listByShift("t1", "nope")); }, {}},
    };
    for (const auto& [what, query, expected] : cases) {
        // The init capture makes a copy of the query, since a C++17 lambda cannot capture the name
        // of a structured binding directly.
        const Ids got = t.run([query = query](Sql& sql) {
            OrdersDao dao(sql);
            return query(dao);
        });
        EXPECT_EQ(got, expected) << what;
    }
    // A branch without orders counts as 0 and is no error.
    EXPECT_EQ(t.run([](Sql& sql) { return OrdersDao(sql).countOpenOrders("t1", "b9"); }), 0);

    // The takings of the shift: the same orders in the same order, with what the summary reads of them.
    const auto takings = [](const std::vector<OrderRow>& orders) {
        // Picks out the four fields that are compared. Other fields are left aside, so
        // takingsByShift is not required to fill them in.
        std::vector<std::tuple<QString, std::int64_t, std::optional<QString>, QString>> parts;
        for (const OrderRow& order : orders) {
            parts.emplace_back(order.status, order.totalPiastres, order.paymentMethod, order.paymentsJson);
        }
        return parts;
    };
    const auto whole = t.run([](Sql& sql) { return OrdersDao(sql).listByShift("t1", "s1"); });
    const auto read = t.run([](Sql& sql) { return OrdersDao(sql).takingsByShift("t1", "s1"); });
    // Fixes the size first: two empty lists would also compare equal. The 8 are the same orders as
    // in the first case of the table above.
    ASSERT_EQ(read.size(), 8u);
    EXPECT_EQ(takings(read), takings(whole));
}

// The watched list is capped at 60 and is filled up again from older orders when one of them
// receives its number.
TEST(OrdersDao, WatchUnnumberedKeepsTheSixtyNewestAndFollowsStoredNumbers)
{
    TempDatabase t;
    std::vector<OrderRow> rows;
    for (int i = 0; i < 61; ++i) {
        // Ids run from o00 to o60, padded to two digits, and each order is created one millisecond
        // after the one before. The highest id is therefore the newest order.
        rows.push_back(orderRow(QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0')), 1000 + i));
    }
    insertOrders(t, rows);
    auto watched = OrdersDao::watchUnnumbered(t.db, "t1", "b1");
    Emissions<std::vector<OrderRow>> emissions(*watched);
    ASSERT_TRUE(emissions.waitFor(1));
    ASSERT_EQ(emissions.last().size(), 60u);
    EXPECT_EQ(emissions.last().front().id, "o60");
    // 61 orders wait for a number and 60 fit, so the oldest, o00, falls off the end.
    EXPECT_EQ(emissions.last().back().id, "o01");

    // Numbering o60 takes it out of the list. Sixty orders remain without a number, so the window
    // now runs from o59 down to o00.
    EXPECT_EQ(t.run([](Sql& sql) { return OrdersDao(sql).setServerNumber("o60", 112); }), 1);
    ASSERT_TRUE(emissions.waitFor(2));
    EXPECT_EQ(emissions.last().front().id, "o59");
    EXPECT_EQ(emissions.last().back().id, "o00");
}

TEST(OrdersDao, SetServerNumberTouchesOnlyTheNumberAndTheSyncMarker)
{
    TempDatabase t;
    insertOrders(t, {orderRow("o1", 1000)});
    const auto [changed, missing, row] = t.run([](Sql& sql) {
        OrdersDao dao(sql);
        // Elements of a braced list are evaluated from left to right, so the row is read after
        // both updates. An unknown id changes 0 rows and does not throw.
        return std::tuple{dao.setServerNumber("o1", 57), dao.setServerNumber("nope", 1), *dao.findById("o1")};
    });
    // The expected row starts from the seeded one, which means the update time has to stay as it
    // was: storing a server number does not count as an edit of the order.
    OrderRow expected = orderRow("o1", 1000);
    expected.serverOrderNumber = 57;
    expected.syncStatus = "synced";
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(row, expected);
}

TEST(OrdersDao, StatusWritesChangeExactlyTheirColumns)
{
    // The seed is already synced, numbered and full of customer and table data, so a write that
    // wrongly clears or resets one of these columns is caught.
    OrderRow stored = orderRow("o1", 1000);
    stored.status = "sent_to_kitchen";
    stored.syncStatus = "synced";
    stored.serverOrderNumber = 9;
    stored.customerId = "cust";
    stored.customerName = "old name";
    stored.tableId = "tbl";
    stored.orderType = "dine_in";

    // A case pairs the write with an edit of the expected row. The edit lists just what is special
    // to that write; the marks shared by all cases are added in the loop.
    struct Case {
        const char* what;
        std::function<int(OrdersDao&)> write;
        std::function<void(OrderRow&)> expect;
    };
    const std::vector<Case> cases{
        {"paid after the kitchen",
         [](OrdersDao& d) {
             // The customer name is left unset here, and the stored "old name" must disappear as a
             // result. The customer id, table and order type are not part of the expected edits,
             // so they must survive.
             PaidOrderChanges c;
             c.shiftId = "s2";  // the shift that takes the money, not the one that sent the order
             c.totalPiastres = 7000;
             c.paymentMethod = "split";
             c.paymentsJson = R"([{"method":"cash"}])";
             c.orderDiscountPiastres = 100;
             c.deliveryFeePiastres = 500;
             c.customerPhone = "0100";
             c.channelName = "Talabat";
             return d.markPaid("o1", c, 5000);
         },
         [](OrderRow& r) {
             r.status = "paid";
             r.shiftId = "s2";
             r.totalPiastres = 7000;
             r.paymentMethod = "split";
             r.paymentsJson = R"([{"method":"cash"}])";
             r.orderDiscountPiastres = 100;
             r.deliveryFeePiastres = 500;
             r.customerName.reset();  // the cart's values are written as they are
             r.customerPhone = "0100";
             r.channelName = "Talabat";
         }},
        {"charged to the house account",
         [](OrdersDao& d) { return d.markOnAccount("o1", 4200, QString("cust2"), 5000); },
         [](OrderRow& r) {
             // The name on the order stays "old name" although the customer id changes: this write
             // replaces the id and the total, not the copied name.
             r.status = "on_account";
             r.totalPiastres = 4200;
             r.customerId = "cust2";
         }},
        {"house account settled in another shift",
         [](OrdersDao& d) { return d.settleAccount("o1", "cash", "[1]", "s9", 5000); },
         [](OrderRow& r) {
             r.status = "paid";
             // Settling also moves the order to the shift that received the money, s9, while its
             // total stays as stored.
             r.paymentMethod = "cash";
             r.paymentsJson = "[1]";
             r.shiftId = "s9";
         }},
        {"sent to the kitchen again", [](OrdersDao& d) { return d.markSentToKitchen("o1", 9900, 5000); },
         [](OrderRow& r) { r.totalPiastres = 9900; }},
        {"voided", [](OrdersDao& d) { return d.markVoided("o1", 5000); }, [](OrderRow& r) { r.status = "voided"; }},
        {"refunded", [](OrdersDao& d) { return d.setRefundStatus("o1", "refunded", 5000); },
         [](OrderRow& r) { r.status = "refunded"; }},
    };
    for (const auto& c : cases) {
        // Each case gets its own database, because they all write to the same order id and must
        // start from the same stored state.
        TempDatabase t;
        insertOrders(t, {stored});
        const auto [changed, row] = t.run([write = c.write](Sql& sql) {
            OrdersDao dao(sql);
            const int n = write(dao);
            return std::pair{n, *dao.findById("o1")};
        });
        OrderRow expected = stored;
        c.expect(expected);
        // Whatever the case, the write must put the order back to pending and stamp the time it
        // was given, so a change to an already synced order is marked for sending again.
        expected.syncStatus = "pending";
        expected.updatedAtUtcMs = 5000;
        EXPECT_EQ(changed, 1) << c.what;
        EXPECT_EQ(row, expected) << c.what;
    }
}

TEST(OrdersDao, LinesOfAnOrderAndTheirQuantityChange)
{
    TempDatabase t;
    insertOrders(t, {orderRow("o1"), orderRow("o2")});
    // This line carries a printed flag and a mark time. Changing its quantity must leave both
    // alone, so a reprint is not caused by the edit.
    OrderItemRow printed = itemRow("a", "o1");
    printed.kitchenPrinted = true;
    printed.markedAtUtcMs = 77;
    const auto [empty, changed, items] = t.run([printed](Sql& sql) {
        OrdersDao dao(sql);
        dao.insertItem(Partial<OrderItemRow>::whole(printed));
        dao.insertItem(Partial<OrderItemRow>::whole(itemRow("b", "o1")));
        dao.insertItem(Partial<OrderItemRow>::whole(itemRow("c", "o2")));
        const bool none = dao.itemsFor("o3").empty();
        const int n = dao.setItemQty("a", 3);
        return std::tuple{none, n, dao.itemsFor("o1")};
    });
    EXPECT_TRUE(empty);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(items.size(), 2u);
    OrderItemRow expected = printed;
    expected.qty = 3;
    // The sequence of an order's lines is not fixed by this test, so the changed line may stand in
    // either place.
    EXPECT_TRUE(items[0] == expected || items[1] == expected);
}

// Orders a and b give 3000 + 1500 = 4500. The voided c is skipped, and d belongs to another
// parent. No row exists for the parents themselves: the sum needs only the parent id on the
// children.
TEST(OrdersDao, SumsOnlyThePaidPartialPaymentsOfAnOrder)
{
    TempDatabase t;
    auto child = [](const QString& id, const QString& parent, const QString& status, std::int64_t total) {
        OrderRow r = orderRow(id);
        r.parentOrderId = parent;
        r.status = status;
        r.totalPiastres = total;
        return r;
    };
    insertOrders(t, {child("a", "p", "paid", 3000), child("b", "p", "paid", 1500), child("c", "p", "voided", 900),
                     child("d", "q", "paid", 700)});
    EXPECT_EQ(t.run([](Sql& sql) { return OrdersDao(sql).sumPaidChildTotals("p"); }), 4500);
    // A parent without children gives 0, not an empty value.
    EXPECT_EQ(t.run([](Sql& sql) { return OrdersDao(sql).sumPaidChildTotals("none"); }), 0);
}

// Checks the plain count of a branch's highest number from a given moment on. It returns the
// highest number itself, without adding one, and 0 when there is none.
TEST(OrdersDao, MaxOrderNumberSinceCountsTheBranchOfTodayOnly)
{
    auto numbered = [](const QString& id, const QString& branch, std::int64_t created,
                       std::optional<std::int64_t> server, std::optional<std::int64_t> local) {
        OrderRow r = orderRow(id, created);
        r.branchId = branch;
        r.serverOrderNumber = server;
        r.localOrderNumber = local;
        return r;
    };
    struct Case {
        const char* what;
        std::vector<OrderRow> rows;
        std::int64_t expected;
    };
    // Belongs to a second tenant but to the same branch. Its number 30 must be found, because the
    // query selects by branch and time and not by tenant.
    OrderRow otherTenant = numbered("x", "b1", 1000, 30, std::nullopt);
    otherTenant.tenantId = "t2";
    const std::vector<Case> cases{
        {"no rows", {}, 0},
        {"server number wins over local", {numbered("a", "b1", 1000, 57, 12)}, 57},
        {"local number when no server number", {numbered("a", "b1", 1000, std::nullopt, 12)}, 12},
        {"neither counts as 0", {numbered("a", "b1", 1000, std::nullopt, std::nullopt)}, 0},
        {"created exactly at the start counts; before does not",
         {numbered("a", "b1", 1000, std::nullopt, 3), numbered("b", "b1", 999, 90, std::nullopt)},
         3},
        {"other branches are ignored", {numbered("a", "b2", 2000, 80, std::nullopt)}, 0},
        {"other tenants of the branch count", {otherTenant}, 30},
    };
    for (const auto& c : cases) {
        TempDatabase t;
        insertOrders(t, c.rows);
        // The start, 1000, is inclusive. In the boundary case the row created at 999 carries 90,
        // so including it by mistake would give 90 and not 3.
        EXPECT_EQ(t.run([](Sql& sql) { return OrdersDao(sql).maxOrderNumberSince("b1", 1000); }), c.expected) << c.what;
    }
}

// The day is taken from the time zone passed in, so the tests place orders a millisecond on either
// side of the local day's start. The next number is the day's highest plus one.
TEST(OrdersDao, NextDailyOrderNumberRestartsAtLocalMidnight)
{
    const QTimeZone cairo("Africa/Cairo");
    auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    };
    auto numbered = [](const QString& id, std::int64_t created, std::optional<std::int64_t> server,
                       std::int64_t local) {
        OrderRow r = orderRow(id, created);
        r.serverOrderNumber = server;
        r.localOrderNumber = local;
        return r;
    };
    // 2024-01-10 00:00 in Cairo (UTC+2) is 2024-01-09 22:00 UTC.
    const std::int64_t midnight = utc(2024, 1, 9, 22, 0);
    // 2023-04-28: the clocks jump from 00:00 to 01:00, so the day begins at 01:00 (+3) = 22:00 UTC.
    const std::int64_t springDay = utc(2023, 4, 27, 22, 0);
    struct Case {
        const char* what;
        std::vector<OrderRow> rows;
        std::int64_t now;
        std::int64_t expected;
    };
    // In the second case the numbers are 3, 4 and a server number 12, so the next is 13, although
    // the latest local number is only 5. In the last case, 40 was given one millisecond before the
    // day began and is ignored; 2 is the highest, giving 3.
    const std::vector<Case> cases{
        {"first sale of the day", {numbered("y", midnight - 1, 57, 57)}, midnight + 60'000, 1},
        {"server number copied back counts",
         {numbered("a", midnight + 1, std::nullopt, 3), numbered("b", midnight + 2, std::nullopt, 4),
          numbered("c", midnight + 3, 12, 5)},
         midnight + 60'000,
         13},
        {"the last millisecond of yesterday is yesterday",
         {numbered("y", midnight - 1, std::nullopt, 8)},
         midnight - 1,
         9},
        {"a day that skips its midnight",
         {numbered("before", springDay - 1, std::nullopt, 40), numbered("after", springDay, std::nullopt, 2)},
         springDay + 3'600'000,
         3},
    };
    for (const auto& c : cases) {
        TempDatabase t;
        insertOrders(t, c.rows);
        EXPECT_EQ(
            t.run([now = c.now, cairo](Sql& sql) { return OrdersDao(sql).nextDailyOrderNumber("b1", now, cairo); }),
            c.expected)
            << c.what;
    }
}

// The day's highest number is kept between sales: every write that raises, lowers or moves a number must
// leave the next number where counting the day's orders puts it, and a write that cannot lower it must
// not make the next sale count the day again.
TEST(OrdersDao, KeptDailyNumberFollowsEveryWriteOfTheDay)
{
    // These times are plain UTC milliseconds, and the DAO is given the UTC zone, so no clock
    // change can shift the day boundary in this test.
    const std::int64_t dayStart = 86'400'000;  // UTC midnight of 1970-01-02
    const std::int64_t noon = dayStart + 43'200'000;
    auto numbered = [](const QString& id, const QString& branch, std::int64_t created,
                       std::optional<std::int64_t> server, std::optional<std::int64_t> local) {
        OrderRow r = orderRow(id, created);
        r.branchId = branch;
        r.serverOrderNumber = server;
        r.localOrderNumber = local;
        return r;
    };
    using Write = std::function<void(Sql&)>;
    // Writes both number columns in a direct update. Most cases change the table this way and not
    // through OrdersDao, so the kept number has to follow writes that its own methods know nothing
    // about.
    auto setNumbers = [](const char* id, std::optional<std::int64_t> server, std::optional<std::int64_t> local) {
        return Write([=](Sql& sql) {
            sql.update(
                Partial<OrderRow>().set(&OrderRow::serverOrderNumber, server).set(&OrderRow::localOrderNumber, local),
                R"("id" = ?)", QString::fromLatin1(id));
        });
    };
    auto insert = [](OrderRow row) { return Write([row](Sql& sql) { sql.insert(row); }); };
    auto remove = [](const char* id) {
        // Capturing the bare pointer is fine because the ids are string literals, which live as
        // long as the program.
        return Write([=](Sql& sql) { sql.remove<OrderRow>(R"("id" = ?)", QString::fromLatin1(id)); });
    };
    // Besides the next number, a case states whether the kept value had to be dropped. That holds
    // where the highest order itself lost its number, its day, its branch or its row, since the
    // runner-up is then unknown without a count.
    struct Case {
        const char* what;
        Write write;  // after the day's highest was read once
        std::int64_t expected;
        bool counted;  // whether the next sale has to count the day again
    };
    // Before each write: today a (#3 local), b (server #7), c (#5 local); yesterday y (#40); branch b2 z (#90).
    const std::vector<Case> cases{
        {"a new order of today raises it", insert(numbered("n", "b1", noon, std::nullopt, 9)), 10, false},
        {"a new order of yesterday does not", insert(numbered("n", "b1", dayStart - 1, std::nullopt, 50)), 8, false},
        {"a new order of another branch does not", insert(numbered("n", "b2", noon, 60, std::nullopt)), 8, false},
        {"a server number copied back raises it", setNumbers("c", 12, 5), 13, false},
        {"the highest replaced by a smaller server number lowers it", setNumbers("b", 2, std::nullopt), 6, true},
        {"a smaller number that is not the highest changes nothing", setNumbers("a", 1, 3), 8, false},
        {"an order that is not the highest deleted changes nothing", remove("a"), 8, false},
        {"the highest deleted lowers it", remove("b"), 6, true},
        {"the highest moved to yesterday lowers it", Write([dayStart](Sql& sql) {
             // With b gone from the day, the highest left is c with 5, so the next number is 6.
             sql.update(Partial<OrderRow>().set(&OrderRow::createdAtUtcMs, dayStart - 5), R"("id" = 'b')");
         }),
         6, true},
        {"the highest moved to another branch lowers it", Write([](Sql& sql) {
             sql.update(Partial<OrderRow>().set(&OrderRow::branchId, QStringLiteral("b2")), R"("id" = 'b')");
         }),
         6, true},
        {"an order moved into the branch raises it", Write([noon](Sql& sql) {
             // The order enters in two steps. The first update changes its day while it is still
             // in b2, and the second brings it into b1 with its 90, so the next number is 91.
             sql.update(Partial<OrderRow>().set(&OrderRow::createdAtUtcMs, noon), R"("id" = 'z')");
             sql.update(Partial<OrderRow>().set(&OrderRow::branchId, QStringLiteral("b1")), R"("id" = 'z')");
         }),
         91, false},
        {"the highest voided changes nothing", Write([](Sql& sql) { OrdersDao(sql).markVoided("b", 5); }), 8, false},
        {"the highest written again whole changes nothing",
         Write([numbered, noon](Sql& sql) { sql.upsert(numbered("b", "b1", noon, 7, 4)); }), 8, false},
    };
    for (const auto& c : cases) {
        TempDatabase t;
        // Order a sits exactly on the start of the day and y one millisecond before it. If y were
        // counted, its 40 would make the next number 41 and not 8.
        insertOrders(
            t, {numbered("a", "b1", dayStart, std::nullopt, 3), numbered("b", "b1", noon, 7, 4),
                numbered("c", "b1", noon + 1, std::nullopt, 5), numbered("y", "b1", dayStart - 1, std::nullopt, 40),
                numbered("z", "b2", dayStart - 1, 90, std::nullopt)});
        const auto next = [noon](Sql& sql) {
            return OrdersDao(sql).nextDailyOrderNumber("b1", noon, QTimeZone::utc());
        };
        // More than a check of the start: this first read is what stores the kept row that the
        // write then has to raise, keep or drop.
        ASSERT_EQ(t.run(next), 8) << c.what;
        t.run(c.write);
        const auto keptRows = [](Sql& sql) {
            return sql.scalar<std::int64_t>(R"(SELECT count(*) FROM "daily_order_numbers")", -1);
        };
        // Has to run before the next number is asked for, because asking stores a row again and
        // would hide that the write had dropped it. Only b1 was read, so at most one row is
        // expected.
        EXPECT_EQ(t.run(keptRows), c.counted ? 0 : 1) << c.what;
        // Where the row was dropped, this call has to count the day anew and still arrive at the
        // expected number.
        EXPECT_EQ(t.run(next), c.expected) << c.what;
        // The count of the day agrees with what was kept.
        EXPECT_EQ(t.run([dayStart](Sql& sql) { return OrdersDao(sql).maxOrderNumberSince("b1", dayStart); }) + 1,
                  c.expected)
            << c.what;
        // Tomorrow counts its own day.
        EXPECT_EQ(t.run([noon](Sql& sql) {
            return OrdersDao(sql).nextDailyOrderNumber("b1", noon + 86'400'000, QTimeZone::utc());
        }),
                  1)
            << c.what;
    }
}

// The SQLite instructions `body` runs on the worker's connection, every statement counted.
template <class F>
std::int64_t instructionsOf(TempDatabase& t, F body)
{
    // SQLite calls the progress handler during statement execution; with an interval of 1 it
    // serves as a counter of virtual machine instructions.
    const auto counted = [body](Sql& sql) {
        std::int64_t count = 0;
        const auto tick = [](void* counter) {
            ++*static_cast<std::int64_t*>(counter);
            // Returning 0 lets the statement go on. A nonzero value would make SQLite interrupt
            // it.
            return 0;
        };
        sqlite3_progress_handler(sql.database().getHandle(), 1, tick, &count);
        body(sql);
        // The handler points at a local counter while the connection lives on, so it is taken off
        // before the counter goes out of scope.
        sqlite3_progress_handler(sql.database().getHandle(), 0, nullptr, nullptr);
        return count;
    };
    return t.run(counted);
}

// A sale's number costs the same at the day's first order and at its 3,000th, and the numbers go on where
// they stopped when the till starts again.
TEST(OrdersDao, DailyNumberCostsTheSameAllDayAndGoesOnAfterARestart)
{
    const std::int64_t noon = 86'400'000 + 43'200'000;
    // One sale: asks for the number, then stores an order that carries it. The insert is what
    // raises the day's highest, so the next sale gets the following number.
    const auto sell = [noon](Sql& sql) {
        OrdersDao orders(sql);
        const std::int64_t number = orders.nextDailyOrderNumber("b1", noon, QTimeZone::utc());
        OrderRow order = orderRow(QStringLiteral("o%1").arg(number), noon);
        order.localOrderNumber = number;
        sql.insert(order);
        return number;
    };
    const auto sellMany = [sell](int count) {
        return [sell, count](Sql& sql) {
            // A single transaction holds all the sales of the loop, so each sale must see the
            // numbers written by the ones before it, although nothing has been committed yet.
            sql.transaction([&](Sql& inner) {
                for (int i = 0; i < count; ++i) {
                    sell(inner);
                }
            });
        };
    };
    // Asks for a number without selling anything, so the two measurements cover the same work and
    // differ just in how many orders the day already has.
    const auto next = [noon](Sql& sql) { OrdersDao(sql).nextDailyOrderNumber("b1", noon, QTimeZone::utc()); };

    TempDatabase t;
    t.run(sellMany(3));
    const std::int64_t early = instructionsOf(t, next);
    t.run(sellMany(3'000));
    // The table holds 3 orders at the first measurement and 3,003 at this one. An equal
    // instruction count means the cost does not grow with the day.
    EXPECT_EQ(instructionsOf(t, next), early) << "the number reads no order of the day";
    EXPECT_EQ(t.run(sell), 3'004);

    // The first database is closed before a second one opens the same folder, as when the till is
    // started again. The order sold just before had 3,004, so the next must be 3,005.
    t.db.close();
    AppDatabase restarted(t.folder());
    EXPECT_EQ(test::await(restarted.run(sell)), 3'005);
    // A kept row lost with its file (a file written by a release that kept none) is counted again once.
    const auto forget = [](Sql& sql) { sql.execute(R"(DELETE FROM "daily_order_numbers")"); };
    test::await(restarted.run(forget));
    // With the kept row deleted, the number can only come from counting the stored orders. The
    // highest is 3,005, which gives 3,006.
    EXPECT_EQ(test::await(restarted.run(sell)), 3'006);
}

TEST(OrdersDao, WatchedOrderAndOnAccountListFollowCommittedWrites)
{
    TempDatabase t;
    auto one = OrdersDao::watchById(t.db, "o1");
    auto onAccount = OrdersDao::watchOnAccount(t.db, "t1", "b1");
    Emissions<std::optional<OrderRow>> oneEmits(*one);
    Emissions<std::vector<OrderRow>> accountEmits(*onAccount);
    // Both watchers must deliver their starting state, no order and an empty list, before the
    // first write. The later emission counts build on this.
    ASSERT_TRUE(oneEmits.waitFor(1));
    ASSERT_TRUE(accountEmits.waitFor(1));
    EXPECT_FALSE(oneEmits.last().has_value());
    EXPECT_TRUE(accountEmits.last().empty());

    OrderRow order = orderRow("o1");
    order.status = "on_account";
    insertOrders(t, {order});
    // One insert must reach both watchers: the one for the single order and the one for the list,
    // since the order is stored as on account.
    ASSERT_TRUE(oneEmits.waitFor(2));
    ASSERT_TRUE(accountEmits.waitFor(2));
    EXPECT_EQ(oneEmits.last(), order);
    EXPECT_EQ(idsOf(accountEmits.last()), std::vector<QString>{"o1"});

    t.run([](Sql& sql) { OrdersDao(sql).settleAccount("o1", "cash", "[]", "s1", 2000); });
    // Settling makes the order paid, so it no longer matches the watched list, which has to be
    // sent again as empty.
    ASSERT_TRUE(accountEmits.waitFor(3));
    EXPECT_TRUE(accountEmits.last().empty());
}

}  // namespace
}  // namespace velbay
