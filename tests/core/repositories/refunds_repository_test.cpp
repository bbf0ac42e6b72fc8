// Refunds on a real database file: the refund row, its order's new status and both queue rows, all or
// nothing.
#include "core/repositories/refunds_repository.h"

#include "core/db/daos/orders_dao.h"
#include "core/db/daos/refunds_dao.h"
#include "core/sync/sync_operation.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using test::await;

// Fills every field the tests look at, so a test changes only what it is about. The two lines, 2
// of p1 and 1 of p2, and the two original methods come back as JSON arrays in the checks.
RefundInput refundOf(const QString& orderId, Piastres amount)
{
    RefundInput in;
    in.amountPiastres = amount;
    in.approverUserId = QStringLiteral("mgr");
    in.branchId = QStringLiteral("b1");
    in.byUserId = QStringLiteral("u1");
    in.cashLike = true;
    in.cashierId = QStringLiteral("u1");
    in.lines = {{QStringLiteral("p1"), 2}, {QStringLiteral("p2"), 1}};
    in.method = QStringLiteral("cash");
    in.orderId = orderId;
    in.originalMethods = {QStringLiteral("cash"), QStringLiteral("visa")};
    in.reason = QStringLiteral("cold food");
    in.restock = true;
    in.shiftId = QStringLiteral("s2");
    in.tenantId = QStringLiteral("t1");
    return in;
}

class RefundsRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The total of 10'000 is what refunds are measured against: 3'000 is part of it, 3'000 +
        // 7'000 reaches it exactly. The order starts as paid, the status a failed refund must
        // leave in place.
        const auto order = newOrderInsert(QStringLiteral("o1"), QStringLiteral("t1"), QStringLiteral("b1"),
                                          OrderStatus::paid, QStringLiteral("u1"), QStringLiteral("s1"), 1, 1)
                               .set(&OrderRow::totalPiastres, 10'000);
        m_db.run([order](Sql& sql) { OrdersDao(sql).insertOrderWithItems(order, {}); });
        m_db.run([](Sql& sql) { OrdersDao(sql).setServerNumber(QStringLiteral("o1"), 4); });
    }
    std::vector<SyncQueueRow> queued()
    {
        // Sorted by rowid so that the index of a row is its place in the order of insertion; the
        // tests rely on this when they read rows[0], rows[1] and rows[3].
        return m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); });
    }
    // Dereferences the lookup unchecked, so it may only be called while o1 is stored.
    OrderRow order() { return *m_db.run(&OrdersDao::findById, QStringLiteral("o1")); }

    test::TempDatabase m_db;
    test::FakeClock m_clock{50'000};
    RefundsRepository m_refunds{m_db.db, m_clock};
};

TEST_F(RefundsRepositoryTest, PartlyThenWhollyRefunded)
{
    const RefundRow first = await(m_refunds.recordRefund(refundOf(QStringLiteral("o1"), 3'000)));
    EXPECT_EQ(first.amountPiastres, 3'000);
    EXPECT_EQ(first.originalMethodsJson, QStringLiteral(R"(["cash","visa"])"));
    EXPECT_EQ(first.approverUserId, QStringLiteral("mgr"));
    EXPECT_EQ(first.createdAtUtcMs, 50'000);
    EXPECT_EQ(first.syncStatus, QStringLiteral("pending"));
    EXPECT_EQ(order().status, OrderStatus::partiallyRefunded);
    EXPECT_EQ(order().syncStatus, OrderSyncStatus::pending);
    EXPECT_EQ(await(m_refunds.totalRefundedFor(QStringLiteral("o1"))), 3'000);

    auto rows = queued();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].operation, syncop::refundCreate);
    // Both sides are parsed, so spacing does not matter. The refund id is made by the repository,
    // hence the placeholder filled from the returned row.
    EXPECT_EQ(
        Json::parse(rows[0].payload.toStdString()),
        Json::parse(QStringLiteral(R"({"tenantId":"t1","refund":{"id":"%1","tenantId":"t1","branchId":"b1",)"
                                   R"("orderId":"o1","shiftId":"s2","cashierId":"u1","amount_piastres":3000,)"
                                   R"("method":"cash","cashLike":true,"originalMethods":["cash","visa"],)"
                                   R"("byUserId":"u1","approverUserId":"mgr","reason":"cold food","restock":true,)"
                                   R"("lines":[{"productId":"p1","qty":2},{"productId":"p2","qty":1}],)"
                                   R"("stockRestored":false,"createdAt":50000}})")
                        .arg(first.id)
                        .toStdString()));
    // The refund is queued ahead of the order's patch, and both carry the same clock reading,
    // 50'000.
    EXPECT_EQ(rows[1].operation, syncop::orderUpdate);
    EXPECT_EQ(Json::parse(rows[1].payload.toStdString()),
              Json::parse(R"({"tenantId":"t1","orderId":"o1","patch":{"tenantId":"t1","status":"partially_refunded",)"
                          R"("refundedAt":50000,"updatedAt":50000}})"));
    for (const SyncQueueRow& row : rows) {
        EXPECT_EQ(row.createdAtUtcMs, 50'000);
        EXPECT_EQ(row.nextAttemptUtcMs, 50'000);
    }

    m_clock.advance(1'000);
    await(m_refunds.recordRefund(refundOf(QStringLiteral("o1"), 7'000)));
    EXPECT_EQ(order().status, OrderStatus::refunded);
    rows = queued();
    // Each refund of a stored order adds two rows, so the second refund owns rows[2] and rows[3],
    // and the order patch is the latter.
    EXPECT_EQ(Json::parse(rows[3].payload.toStdString())["patch"]["status"], "refunded");

    m_clock.advance(1'000);
    // With 10'000 already refunded, 500 more brings the sum to 10'500. The repository does not cap
    // or refuse it, and the status must not fall back to partially refunded.
    await(m_refunds.recordRefund(refundOf(QStringLiteral("o1"), 500)));
    EXPECT_EQ(order().status, OrderStatus::refunded) << "above the total is still refunded";
    EXPECT_EQ(await(m_refunds.totalRefundedFor(QStringLiteral("o1"))), 10'500);
}

TEST_F(RefundsRepositoryTest, WhatTheBodyKeepsAsGiven)
{
    // No order with this id was inserted, so there is no status to change and no order patch to
    // queue, yet the refund itself is still recorded.
    RefundInput bare = refundOf(QStringLiteral("gone"), 100);
    bare.lines.clear();
    bare.restock = false;
    bare.approverUserId.reset();
    bare.reason.reset();
    const RefundRow stored = await(m_refunds.recordRefund(bare));
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1U) << "an order not stored here: only the refund is queued";
    const Json body = Json::parse(rows[0].payload.toStdString())["refund"];
    // Missing values keep their JSON shape: no lines is an empty array and not null, while an
    // absent approver or reason is sent as null.
    EXPECT_EQ(body["lines"], Json::array());
    EXPECT_EQ(body["stockRestored"], false);
    EXPECT_EQ(body["approverUserId"], nullptr);
    EXPECT_EQ(body["reason"], nullptr);
    EXPECT_EQ(stored.reason, std::nullopt);
    // The sum over no refunds is 0, not an error.
    EXPECT_EQ(await(m_refunds.totalRefundedFor(QStringLiteral("none"))), 0);
}

TEST_F(RefundsRepositoryTest, AFailureLeavesNeitherRefundNorStatusNorQueueRows)
{
    // The first pass fails on the first queue row. The second lets the refund's row in and fails
    // on the order's, so a row already inserted has to be undone too.
    for (const char* operation : {"refund.create", "order.update"}) {
        m_db.run([operation](Sql& sql) {
            // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
            // the earlier writes vanish only if the repository rolls back the whole transaction.
            sql.execute(std::string("CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue WHEN NEW.operation = '") +
                        operation + "' BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END");
        });
        EXPECT_THROW(await(m_refunds.recordRefund(refundOf(QStringLiteral("o1"), 3'000))), std::exception) << operation;
        EXPECT_EQ(order().status, OrderStatus::paid) << operation;
        EXPECT_EQ(order().syncStatus, OrderSyncStatus::synced) << operation;
        EXPECT_EQ(await(m_refunds.totalRefundedFor(QStringLiteral("o1"))), 0) << operation;
        EXPECT_TRUE(queued().empty()) << operation;
        // The trigger must go before the next pass, which creates another one under the same name.
        // The checks above are EXPECTs, so a failed one still reaches this line.
        m_db.run([](Sql& sql) { sql.execute("DROP TRIGGER broken_queue"); });
    }
}

}  // namespace
}  // namespace velbay
