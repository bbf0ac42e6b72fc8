#pragma once

// The sync queue as the sync engine and every producer use it. Each operation is one statement; call it
// through AppDatabase::run on its own, or inside a transaction so that a record and its queue row
// commit together:
//
//   const auto commitOrder = [=](Sql& sql) { OrdersDao(sql).insert(...); SyncQueueDao(sql).enqueue(row); };
//   co_await db.transaction(commitOrder);

#include "core/db/sql.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/db/watched_query.h"

#include <limits>
#include <memory>
#include <vector>

namespace velbay {

// A place in the queue's order: after the row created at `createdAtUtcMs` with this row number.
struct SyncQueueCursor {
    std::int64_t createdAtUtcMs = std::numeric_limits<std::int64_t>::min();
    std::int64_t rowId = std::numeric_limits<std::int64_t>::min();
};

struct SyncQueuePage {
    std::vector<SyncQueueRow> rows;
    SyncQueueCursor next;  // after the last row of the page
};

class SyncQueueDao {
public:
    static constexpr int dueBatchSize = 20;

    explicit SyncQueueDao(Sql& sql) : m_sql(sql) {}

    // Plain insert of the row's non-null fields; a duplicate id fails. Returns the row number. A row
    // without its target document gets the one its payload names.
    std::int64_t enqueue(const SyncQueueRow& row);
    // Pending rows due at `nowMs`, oldest first, at most dueBatchSize.
    std::vector<SyncQueueRow> dueOps(std::int64_t nowMs);
    // Rows not yet delivered ("pending", "in_flight", "terminal_error") after `after`, oldest first
    // (creation time, then insertion order), at most `limit`: the sync engine keeps the rows of one cloud
    // document in this order and reads a long backlog a page at a time.
    SyncQueuePage unfinishedPage(const SyncQueueCursor& after, int limit);
    // Whether a row not yet delivered writes the cloud document `target` ("tenants/t1/orders/o1").
    bool hasUnfinishedFor(const QString& target);
    // Gives the unfinished rows stored before their target was kept the target their payload names: run
    // once by the upgrade that added the column.
    void fillMissingTargets();
    int markInFlight(const QString& id, std::int64_t nowMs);
    int markDone(const QString& id);
    int markFailure(const QString& id, const QString& error, std::int64_t nextAttemptUtcMs);
    int markTerminal(const QString& id, const QString& error);
    // Raw on purpose: it never changes a status, so the watched counts need not re-run.
    void incrementRetries(const QString& id);
    int recoverInFlight(std::int64_t nowMs);
    int requeueTerminal(std::int64_t nowMs);

    std::int64_t pendingCount();
    std::int64_t terminalCount();

    static std::unique_ptr<Watched<std::int64_t>> watchPendingCount(AppDatabase& db);
    static std::unique_ptr<Watched<std::int64_t>> watchTerminalCount(AppDatabase& db);

private:
    std::int64_t countWithStatus(const QString& status);

    Sql& m_sql;
};

}  // namespace velbay
