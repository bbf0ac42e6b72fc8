/*
 * Checks the queue of operations waiting to be sent to the server: which rows are due, how each
 * outcome changes a row, and how rows are found by the document they write. A row starts as
 * pending, goes in flight for an attempt, and from there ends as done, returns to pending with a
 * later time, or becomes a terminal error that can be queued again. Most tests call one DAO method
 * per t.run by passing a member function pointer and its arguments, then read the row back with a
 * plain select.
 */
#include "core/db/daos/sync_queue_dao.h"
#include "support/temp_database.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::TempDatabase;

// The next attempt is set to the creation time, so a pending row is due from the moment it was
// created. The target document is left empty, for enqueue to fill in if the payload names one.
SyncQueueRow queueRow(const QString& id, std::int64_t createdAt, const QString& status = SyncStatusText::pending)
{
    SyncQueueRow row;
    row.id = id;
    row.operation = QStringLiteral("order.commit");
    row.payload = QStringLiteral(R"({"tenantId":"t1"})");
    row.status = status;
    row.createdAtUtcMs = createdAt;
    row.nextAttemptUtcMs = createdAt;
    return row;
}

// Reads the row with a direct select instead of a SyncQueueDao method, so the check does not lean
// on the code under test. An unknown id gives an empty optional.
std::optional<SyncQueueRow> stored(TempDatabase& t, const QString& id)
{
    return t.run([id](Sql& sql) { return sql.selectOne<SyncQueueRow>("WHERE id = ?", id); });
}

QStringList idsOf(const std::vector<SyncQueueRow>& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        out << row.id;
    }
    return out;
}

TEST(SyncQueueDao, DueOpsGivesTheTwentyOldestDuePendingRows)
{
    TempDatabase t;
    t.transaction([](Sql& sql) {
        SyncQueueDao queue(sql);
        for (int i = 25; i >= 1; --i) {  // inserted newest first: the order must come from the times
            // The times run from 101 for p01 to 125 for p25. The padded number keeps the ids
            // readable in the order of their times.
            queue.enqueue(queueRow(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), 100 + i));
        }
        for (const auto& status : {SyncStatusText::inFlight, SyncStatusText::done, SyncStatusText::terminalError}) {
            // The status text also serves as the id. At time 0 these rows would come first if the
            // status were not looked at.
            queue.enqueue(queueRow(status, 0, status));  // oldest of all, but never due
        }
    });
    // At 1000 all 25 pending rows are due, so only the limit of twenty cuts the list, leaving out
    // the newest, p21 to p25.
    const auto due = t.run(&SyncQueueDao::dueOps, std::int64_t{1000});
    QStringList expected;
    for (int i = 1; i <= 20; ++i) {
        expected << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(idsOf(due), expected);
}

// The limit is inclusive: a row set for 500 is not due at 499 but is due at 500.
TEST(SyncQueueDao, ARowIsDueFromItsNextAttemptTimeOn)
{
    TempDatabase t;
    t.run(&SyncQueueDao::enqueue, queueRow(QStringLiteral("a"), 500));
    EXPECT_TRUE(t.run(&SyncQueueDao::dueOps, std::int64_t{499}).empty());
    EXPECT_EQ(idsOf(t.run(&SyncQueueDao::dueOps, std::int64_t{500})), QStringList{QStringLiteral("a")});
}

TEST(SyncQueueDao, EnqueueOfAProducerRowStoresItWhole)
{
    TempDatabase t;
    const SyncQueueRow row = queueRow(QStringLiteral("a"), 7);
    t.run(&SyncQueueDao::enqueue, row);
    // The payload holds a tenant but no order, so enqueue finds no target to fill in and the
    // stored row equals the one passed in, field by field.
    EXPECT_EQ(stored(t, QStringLiteral("a")), row);
}

// A row is found by the document it writes, whichever operation writes it, until it is delivered; the
// target comes from the payload when the producer left it out.
TEST(SyncQueueDao, UnfinishedRowsAreFoundByTheirTargetDocument)
{
    TempDatabase t;
    t.transaction([](Sql& sql) {
        SyncQueueDao queue(sql);
        // No row in this test sets its target, so each lookup below depends on what enqueue
        // derives from the operation and payload.
        auto commit = queueRow(QStringLiteral("commit"), 1);
        commit.payload = QStringLiteral(R"({"tenantId":"t1","order":{"id":"o1"}})");
        queue.enqueue(commit);
        auto update = queueRow(QStringLiteral("update"), 2, SyncStatusText::terminalError);
        update.operation = QStringLiteral("order.update");
        update.payload = QStringLiteral(R"({"tenantId":"t1","orderId":"o2","patch":{}})");
        queue.enqueue(update);
        auto delivered = queueRow(QStringLiteral("delivered"), 3, SyncStatusText::done);
        delivered.payload = QStringLiteral(R"({"tenantId":"t1","order":{"id":"o3"}})");
        queue.enqueue(delivered);
        // A payment names its order inside; it is not a row of the order's document.
        auto payment = queueRow(QStringLiteral("payment"), 4);
        payment.operation = QStringLiteral("payment.capture");
        payment.payload = QStringLiteral(R"({"tenantId":"t1","payment":{"id":"pay1","orderId":"o4"}})");
        queue.enqueue(payment);
    });
    EXPECT_EQ(stored(t, QStringLiteral("update"))->targetDocument, QStringLiteral("tenants/t1/orders/o2"));
    // The same order id under another tenant must not match, since the tenant is part of the path.
    // The payment row counts for its own document but not for the order it mentions.
    const struct {
        const char* target;
        bool unfinished;
    } cases[] = {
        {"tenants/t1/orders/o1", true},
        {"tenants/t1/orders/o2", true},   // failed for good, still not delivered
        {"tenants/t1/orders/o3", false},  // delivered
        {"tenants/t1/orders/o4", false},  // only mentioned by a payment
        {"tenants/t1/payments/pay1", true},
        {"tenants/t2/orders/o1", false},  // another tenant's document of the same id
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.run(&SyncQueueDao::hasUnfinishedFor, QString::fromLatin1(c.target)), c.unfinished) << c.target;
    }
}

// Takes one row through its whole life. The expected row is carried along and gets only the
// changes each step may make, and the whole row is compared, so a method that touched another
// column would be caught.
TEST(SyncQueueDao, OutcomesWriteOnlyTheirColumns)
{
    TempDatabase t;
    const QString id = QStringLiteral("a");
    t.run(&SyncQueueDao::enqueue, queueRow(id, 10));

    EXPECT_EQ(t.run(&SyncQueueDao::markInFlight, id, std::int64_t{20}), 1);
    SyncQueueRow expected = queueRow(id, 10);
    expected.status = SyncStatusText::inFlight;
    expected.lastAttemptUtcMs = 20;
    EXPECT_EQ(stored(t, id), expected);

    // Counting a retry is a call of its own, and the caller has to make it in addition to
    // markFailure.
    t.run(&SyncQueueDao::incrementRetries, id);
    t.run(&SyncQueueDao::incrementRetries, id);
    // The row goes back to pending for time 90, while the last attempt stays at 20, where
    // markInFlight put it.
    EXPECT_EQ(t.run(&SyncQueueDao::markFailure, id, QStringLiteral("offline"), std::int64_t{90}), 1);
    expected.status = SyncStatusText::pending;
    expected.retries = 2;  // markFailure itself leaves the count alone
    expected.lastError = QStringLiteral("offline");
    expected.nextAttemptUtcMs = 90;
    EXPECT_EQ(stored(t, id), expected);

    // A new attempt moves the last attempt to 95. The terminal error that follows leaves the
    // retries at 2 and the next attempt at 90.
    t.run(&SyncQueueDao::markInFlight, id, std::int64_t{95});
    EXPECT_EQ(t.run(&SyncQueueDao::markTerminal, id, QStringLiteral("rejected")), 1);
    expected.status = SyncStatusText::terminalError;
    expected.lastAttemptUtcMs = 95;
    expected.lastError = QStringLiteral("rejected");
    EXPECT_EQ(stored(t, id), expected);

    // Takes no id: it works on rows by their status, and the result of 1 is the number of rows put
    // back. The retries start again from 0.
    EXPECT_EQ(t.run(&SyncQueueDao::requeueTerminal, std::int64_t{200}), 1);
    expected.status = SyncStatusText::pending;
    expected.retries = 0;
    expected.nextAttemptUtcMs = 200;  // the error and the last attempt stay
    EXPECT_EQ(stored(t, id), expected);

    // Finishing the row does not clear its history: the text "rejected" and the next attempt of
    // 200 are still there when it is done.
    t.run(&SyncQueueDao::markInFlight, id, std::int64_t{210});
    EXPECT_EQ(t.run(&SyncQueueDao::markDone, id), 1);
    expected.status = SyncStatusText::done;
    expected.lastAttemptUtcMs = 210;
    EXPECT_EQ(stored(t, id), expected);
}

// Covers rows that were in flight when the program stopped. They become pending at the given time,
// 300 instead of their old 10, and keep their 2 retries, so an interruption neither adds to the
// count nor resets it.
TEST(SyncQueueDao, RecoverInFlightMakesInterruptedRowsDueAgainKeepingTheirRetries)
{
    TempDatabase t;
    SyncQueueRow interrupted = queueRow(QStringLiteral("a"), 10, SyncStatusText::inFlight);
    interrupted.retries = 2;
    t.run(&SyncQueueDao::enqueue, interrupted);
    t.run(&SyncQueueDao::enqueue, queueRow(QStringLiteral("b"), 10, SyncStatusText::done));

    // The result of 1 shows that only the row in flight was changed and the delivered one was left
    // alone.
    EXPECT_EQ(t.run(&SyncQueueDao::recoverInFlight, std::int64_t{300}), 1);
    const auto row = stored(t, QStringLiteral("a"));
    EXPECT_EQ(row->status, SyncStatusText::pending);
    EXPECT_EQ(row->retries, 2);
    EXPECT_EQ(row->nextAttemptUtcMs, 300);
    EXPECT_EQ(stored(t, QStringLiteral("b"))->status, SyncStatusText::done);
}

// A missing row is reported by a count of 0, not by an exception. The retry count is checked only
// for not throwing.
TEST(SyncQueueDao, AnUnknownIdChangesNothing)
{
    TempDatabase t;
    const QString missing = QStringLiteral("missing");
    EXPECT_EQ(t.run(&SyncQueueDao::markInFlight, missing, std::int64_t{1}), 0);
    EXPECT_EQ(t.run(&SyncQueueDao::markDone, missing), 0);
    EXPECT_EQ(t.run(&SyncQueueDao::markFailure, missing, QStringLiteral("x"), std::int64_t{1}), 0);
    EXPECT_EQ(t.run(&SyncQueueDao::markTerminal, missing, QStringLiteral("x")), 0);
    EXPECT_NO_THROW(t.run(&SyncQueueDao::incrementRetries, missing));
}

TEST(SyncQueueDao, WatchedCountsFollowTheStatuses)
{
    TempDatabase t;
    auto pending = SyncQueueDao::watchPendingCount(t.db);
    auto terminal = SyncQueueDao::watchTerminalCount(t.db);
    // The watched counts arrive some time after the write, so this runs the event loop until both
    // match or ten seconds have passed. It asks for hasValue first because there is nothing to
    // read before the first result.
    const auto settledAt = [&](std::int64_t p, std::int64_t f) {
        return QTest::qWaitFor(
            [&] {
                return pending->hasValue() && terminal->hasValue() && pending->value() == p && terminal->value() == f;
            },
            10000);
    };
    EXPECT_TRUE(settledAt(0, 0));
    t.run(&SyncQueueDao::enqueue, queueRow(QStringLiteral("a"), 1));
    t.run(&SyncQueueDao::enqueue, queueRow(QStringLiteral("b"), 2));
    EXPECT_TRUE(settledAt(2, 0));
    // One row moves from one count to the other, so both watches have to react to a single write:
    // 2 and 0 become 1 and 1, and requeueing turns them back.
    t.run(&SyncQueueDao::markTerminal, QStringLiteral("a"), QStringLiteral("rejected"));
    EXPECT_TRUE(settledAt(1, 1));
    t.run(&SyncQueueDao::requeueTerminal, std::int64_t{5});
    EXPECT_TRUE(settledAt(2, 0));
}

}  // namespace
}  // namespace velbay
