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

#include <memory>
#include <vector>

namespace velbay {

class SyncQueueDao {
public:
    static constexpr int dueBatchSize = 20;

    explicit SyncQueueDao(Sql& sql) : m_sql(sql) {}

    // Plain insert of the row's non-null fields; a duplicate id fails. Returns the row number.
    std::int64_t enqueue(const SyncQueueRow& row);
    // Pending rows due at `nowMs`, oldest first, at most dueBatchSize.
    std::vector<SyncQueueRow> dueOps(std::int64_t nowMs);
    // Every row not yet delivered ("pending", "in_flight", "terminal_error"), oldest first (creation time,
    // then insertion order): the sync engine keeps the rows of one cloud document in this order.
    std::vector<SyncQueueRow> unfinishedOps();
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
