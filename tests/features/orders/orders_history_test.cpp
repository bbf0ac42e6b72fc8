// The orders history without a window: which orders are listed and found, the menu of each status, and the
// void of an order after a manager's approval against a real database file (its table, its tab, the audit
// entry, and the two failures that must not pass for a success).
#include "features/orders/orders_history.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "support/branch_session.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_shift.h"
#include "support/test_container.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Checks the history's list, search and menu on order rows built in memory, then voids orders
// against the test container's database. The void tests store an order, and where needed its table
// and tab, through the DAOs, run the void with one fixed approval, and read the rows and the sync
// queue back. Failures are provoked by SQL triggers, planted after the rows are stored and before
// the void runs. The last test watches the shift's orders while a shift opens and orders arrive,
// so it waits for a state instead of reading once.
OrderRow historyOrder(const char* id, const QString& status, std::optional<std::int64_t> server,
                      std::optional<std::int64_t> local)
{
    OrderRow order;
    order.id = QString::fromLatin1(id);
    order.status = status;
    order.serverOrderNumber = server;
    order.localOrderNumber = local;
    return order;
}

QStringList historyIds(const std::vector<OrderRow>& orders)
{
    QStringList ids;
    for (const OrderRow& order : orders) {
        ids << order.id;
    }
    return ids;
}

// No number occurs twice, neither among the server's nor among the till's, so a search hit shows
// which of the two matched. Two rows have no server number at all.
const std::vector<OrderRow> kShiftOrders{
    historyOrder("o_open", OrderStatus::sentToKitchen, std::nullopt, 7),
    historyOrder("o_paid", OrderStatus::paid, 12, 3),
    historyOrder("o_part", OrderStatus::partiallyRefunded, 5, 2),
    historyOrder("o_void", OrderStatus::voided, std::nullopt, 1),
    historyOrder("o_acct", OrderStatus::onAccount, 40, 8),
};

TEST(OrdersHistoryTest, SearchMatchesTheServerOrTheTillsNumber)
{
    struct Case {
        const char* query;
        QStringList found;
    };
    // A query is trimmed and compared as a whole number: "0" must not find o_acct through its 40.
    // "3" finds o_paid although that order already has server number 12, so the till's number
    // stays searchable. "+12" and "-7" find nothing, though Qt's own integer parsing would accept
    // a sign.
    const Case cases[] = {
        {"", {"o_open", "o_paid", "o_part", "o_void", "o_acct"}},
        {"12", {"o_paid"}},
        {" 12 ", {"o_paid"}},
        {"7", {"o_open"}},  // no server number yet: found by the number on its receipt
        {"8", {"o_acct"}},
        {"3", {"o_paid"}},
        {"0", {}},  // every row's unused localId is 0: it must not list them all
        {"abc", {}},
        {"1a", {}},
        {"+12", {}},
        {"-7", {}},
        {"99", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(historyIds(filterOrders(kShiftOrders, QString::fromLatin1(c.query))), c.found) << c.query;
    }
}

TEST(OrdersHistoryTest, WithoutTheHistoryPermissionOnlyOpenOrdersEvenWhenSearched)
{
    // The flag is the history permission; with it the list comes back complete and in its given
    // order.
    EXPECT_EQ(historyIds(visibleOrders(kShiftOrders, true)),
              (QStringList{"o_open", "o_paid", "o_part", "o_void", "o_acct"}));
    const std::vector<OrderRow> open = visibleOrders(kShiftOrders, false);
    // An order on account counts as open here, just like one sent to the kitchen; paid, partly
    // refunded and voided ones drop out.
    EXPECT_EQ(historyIds(open), (QStringList{"o_open", "o_acct"}));
    // 12 and 5 are the server numbers of o_paid and o_part. The search gets the narrowed list, so
    // it can't bring back what the permission took away; filtering the full list first would find
    // both.
    EXPECT_TRUE(filterOrders(open, QStringLiteral("12")).empty());
    EXPECT_TRUE(filterOrders(open, QStringLiteral("5")).empty());
}

TEST(OrdersHistoryTest, MenuPerStatus)
{
    using A = OrderAction;
    struct Case {
        QString status;
        QList<OrderAction> actions;
    };
    // The lists are compared with their order, so moving an entry in a menu fails here as well.
    // Reprint is in every menu, while refund appears only for paid and partly refunded orders.
    const Case cases[] = {
        {OrderStatus::voided, {A::reprint}},
        {OrderStatus::refunded, {A::reprint}},
        {OrderStatus::paid, {A::reprint, A::voidOrder, A::refund}},
        // Voiding it would take the whole order out of the takings while its refund still lowers them.
        {OrderStatus::partiallyRefunded, {A::reprint, A::refund}},
        {OrderStatus::onAccount, {A::reprint, A::voidOrder}},
        {OrderStatus::sentToKitchen, {A::reprint, A::voidOrder}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderActionsFor(historyOrder("o", c.status, 1, 1)), c.actions) << c.status.toStdString();
    }
}

// The audit test looks for this user id and this reason in the queued payload, so a change here
// has to be made there too.
const ManagerOverrideResult kHistoryVoidApproval{
    .approval = {.userId = QStringLiteral("u_mgr")}, .reason = QStringLiteral("customer left"), .pin = {}};

// GoogleTest builds a new fixture object for each test, so every test starts with its own m_till.
class OrderVoidTest : public ::testing::Test {
protected:
    // Tenant t1 and branch br1 are also what storeOrder, storeTable and storeTab write into their
    // rows; change them together.
    void SetUp() override
    {
        test::useLocalActiveShift(container());
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    }

    Container& container() { return m_till.container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // Returns the row as read back from the database, so the void starts from what is really
    // stored. The total of 4,250 piastres turns up again in the expected audit entry.
    OrderRow storeOrder(const char* id, std::optional<QString> tableId, const QString& status = OrderStatus::paid)
    {
        const auto insert = newOrderInsert(QString::fromLatin1(id), QStringLiteral("t1"), QStringLiteral("br1"), status,
                                           QStringLiteral("u_cashier"), QStringLiteral("s1"), 1000, 1000)
                                .set(&OrderRow::totalPiastres, Piastres{4'250})
                                .set(&OrderRow::tableId, tableId);
        test::await(db().run([insert](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, {}); }));
        return *test::await(db().run(&OrdersDao::findById, QString::fromLatin1(id)));
    }
    // The status follows from the order id, so a stored table is never occupied without an order
    // or free with one.
    void storeTable(const char* id, std::optional<QString> currentOrderId)
    {
        TableRow table;
        table.id = QString::fromLatin1(id);
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = QStringLiteral("T1");
        table.status = currentOrderId ? QStringLiteral("occupied") : QStringLiteral("free");
        table.currentOrderId = std::move(currentOrderId);
        test::await(db().run(&TablesDao::upsert, table));
    }
    // The tab's id is derived from the table's id, and hasTab derives it the same way; that is the
    // only link between a table and its tab in these tests.
    void storeTab(const char* tableId)
    {
        HeldCartRow tab;
        tab.id = tableTabId(QString::fromLatin1(tableId));
        tab.tenantId = QStringLiteral("t1");
        tab.branchId = QStringLiteral("br1");
        tab.cashierId = QStringLiteral("u_cashier");
        tab.label = QStringLiteral("T1");
        tab.cartJson = QStringLiteral("{}");
        test::await(db().run(&HeldCartsDao::insert, tab));
    }
    bool hasTab(const char* tableId)
    {
        return test::await(db().run(&HeldCartsDao::findById, tableTabId(QString::fromLatin1(tableId)))).has_value();
    }
    // Only for a table that was stored: the result is dereferenced without a check. TableOutcomes
    // therefore skips this call for its unknown table.
    TableRow tableOf(const char* id) { return *test::await(db().run(&TablesDao::findById, QString::fromLatin1(id))); }
    QString statusOf(const char* orderId)
    {
        return test::await(db().run(&OrdersDao::findById, QString::fromLatin1(orderId)))->status;
    }
    // Counts every row of the operation in the whole queue, oldest first, so a test with several
    // voids sees the sum of them.
    std::vector<SyncQueueRow> queued(const QString& operation)
    {
        return test::await(db().run([operation](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        }));
    }
    // The lambda captures the pointer and not the text, so the statement must live until the await
    // returns; the callers pass string literals.
    void execute(const char* statement)
    {
        test::await(db().run([statement](Sql& sql) { sql.execute(statement); }));
    }
    // Waits for the whole void, audit included, so the rows can be read straight afterwards.
    OrderVoidOutcome::Kind voidNow(const OrderRow& order)
    {
        OrderVoid voiding(OrderVoid::Parts::of(container()));
        return test::await(voiding.run(order, kHistoryVoidApproval)).kind;
    }

    test::TestContainer m_till;
};

TEST_F(OrderVoidTest, DineInOrderStillOnItsTableFreesTheTableDropsTheTabAndIsAudited)
{
    storeTable("tb1", QStringLiteral("o1"));
    storeTab("tb1");
    const OrderRow order = storeOrder("o1", QStringLiteral("tb1"));
    EXPECT_EQ(voidNow(order), OrderVoidOutcome::Kind::voided);
    EXPECT_EQ(statusOf("o1"), OrderStatus::voided);
    EXPECT_EQ(tableOf("tb1").status, QStringLiteral("free"));
    EXPECT_FALSE(tableOf("tb1").currentOrderId.has_value());
    EXPECT_FALSE(hasTab("tb1"));
    // The count takes in storeTable's write as well, so a table queued twice would fail here.
    EXPECT_EQ(queued(QStringLiteral("table.upsert")).size(), 1U);
    const std::vector<SyncQueueRow> audits = queued(QStringLiteral("audit.log"));
    ASSERT_EQ(audits.size(), 1U);
    const nlohmann::json audit = nlohmann::json::parse(audits.front().payload.toStdString());
    EXPECT_NE(audit.dump().find("\"order.void\""), std::string::npos) << audit.dump();
    // dump() writes no spaces and sorts the keys, so "reason" comes before "total_piastres"
    // however the entry was built. The match also needs the details to be a nested object with
    // just these two keys: inside a JSON string the quotes would be escaped.
    EXPECT_NE(audit.dump().find(R"({"reason":"customer left","total_piastres":4250})"), std::string::npos)
        << audit.dump();
    EXPECT_NE(audit.dump().find("u_mgr"), std::string::npos) << audit.dump();
}

TEST_F(OrderVoidTest, TableOutcomes)
{
    struct Case {
        const char* what;
        std::optional<QString> holder;  // the table's current order; none: the table is not stored
        bool tableStored;
        bool tabKept;
        QString tableStatus;
    };
    // In the first case the voided o1 still names tb1, but tb1 has passed to o_new. Freeing the
    // table or dropping its tab would hit the order now running there, so the void has to compare
    // the table's current order with its own.
    const Case cases[] = {
        {"a table holding another order keeps it and its tab", QStringLiteral("o_new"), true, true,
         QStringLiteral("occupied")},
        {"a table holding nothing is freed", std::nullopt, true, false, QStringLiteral("free")},
        {"an unknown table: its tab goes", std::nullopt, false, false, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The three cases share one database, so each gets ids of its own: o1 with tb1, then o2
        // with tb2, then o3 with tb3.
        const QByteArray orderId = "o" + QByteArray::number(++n);
        const QByteArray tableId = "tb" + QByteArray::number(n);
        if (c.tableStored) {
            storeTable(tableId.constData(), c.holder);
        }
        storeTab(tableId.constData());
        const OrderRow order = storeOrder(orderId.constData(), QString::fromLatin1(tableId));
        EXPECT_EQ(voidNow(order), OrderVoidOutcome::Kind::voided) << c.what;
        EXPECT_EQ(hasTab(tableId.constData()), c.tabKept) << c.what;
        if (c.tableStored) {
            EXPECT_EQ(tableOf(tableId.constData()).status, c.tableStatus) << c.what;
            EXPECT_EQ(tableOf(tableId.constData()).currentOrderId, c.holder) << c.what;
        }
    }
    // One entry per void over the whole loop: the audit doesn't depend on what became of the
    // table.
    EXPECT_EQ(queued(QStringLiteral("audit.log")).size(), 3U);
}

TEST_F(OrderVoidTest, FailedVoidChangesNothingAndIsNotAudited)
{
    storeTable("tb1", QStringLiteral("o1"));
    storeTab("tb1");
    const OrderRow order = storeOrder("o1", QStringLiteral("tb1"));
    // Inserts still pass, but any update of an order row is refused, which makes the void's own
    // write fail. 'disk full' is only the message of the error.
    execute("CREATE TRIGGER unvoidable BEFORE UPDATE ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(voidNow(order), OrderVoidOutcome::Kind::voidFailed);
    EXPECT_EQ(statusOf("o1"), OrderStatus::paid);
    // Table and tab must still be as stored: freeing them for an order that stays paid would lose
    // the link between the two.
    EXPECT_EQ(tableOf("tb1").currentOrderId, QStringLiteral("o1"));
    EXPECT_TRUE(hasTab("tb1"));
    EXPECT_TRUE(queued(QStringLiteral("audit.log")).empty());
}

TEST_F(OrderVoidTest, FailedAuditIsReportedWhileTheOrderStaysVoided)
{
    const OrderRow order = storeOrder("o1", std::nullopt);
    // The condition stops only audit rows, so other queue entries still go in and the void itself
    // succeeds. The order staying voided shows that the audit isn't part of the same
    // all-or-nothing write.
    execute(
        "CREATE TRIGGER unaudited BEFORE INSERT ON sync_queue WHEN NEW.operation = 'audit.log' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(voidNow(order), OrderVoidOutcome::Kind::auditFailed);
    EXPECT_EQ(statusOf("o1"), OrderStatus::voided);
}

TEST_F(OrderVoidTest, AVoidedOrderIsLeftAlone)
{
    // Both the row handed over and the one in the database are voided, so this doesn't tell which
    // of them the check reads.
    const OrderRow order = storeOrder("o1", std::nullopt, OrderStatus::voided);
    EXPECT_EQ(voidNow(order), OrderVoidOutcome::Kind::alreadyVoided);
    EXPECT_TRUE(queued(QStringLiteral("order.update")).empty());
}

TEST_F(OrderVoidTest, ShiftOrdersFollowTheActiveShift)
{
    auto orders = watchShiftOrders(container());
    test::settle();
    // No open shift: an empty list at once.
    ASSERT_TRUE(orders->value().isReady());
    EXPECT_TRUE(orders->value().data->empty());
    // Stored before the shift opens, and still expected in the list afterwards: the list has to be
    // read anew when the active shift changes.
    storeOrder("o1", std::nullopt);
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    // Updates arrive through the event loop and the value may not be ready in between, so
    // readiness is tested before the data is touched.
    ASSERT_TRUE(test::waitUntil([&] { return orders->value().isReady() && orders->value().data->size() == 1; }));
    // The shift stays the same this time, so the second order shows that the watch also follows
    // new rows.
    storeOrder("o2", std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return orders->value().isReady() && orders->value().data->size() == 2; }));
}

}  // namespace
}  // namespace velbay
