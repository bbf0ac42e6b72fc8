/*
 * Keeps the queue of sync operations and moves each one between statuses. An operation is fetched
 * by dueOps while pending, marked in flight, and then ends as done, pending again with a later
 * attempt time, or in terminal error. In-flight and terminal rows come back to pending through
 * recoverInFlight and requeueTerminal. Done rows stay in the table, so the reads of unfinished
 * work filter them out. The target document ties a row to what it writes, and is worked out from
 * the operation and payload when it is empty.
 */
#include "core/db/daos/sync_queue_dao.h"

#include "core/sync/sync_operation.h"

namespace velbay {

std::int64_t SyncQueueDao::enqueue(const SyncQueueRow& row)
{
    // A target set by the caller is kept; an empty one is derived on a copy, as the row is const.
    // If none can be derived, the row is stored with an empty target.
    if (row.targetDocument.isEmpty()) {
        SyncQueueRow targeted = row;
        targeted.targetDocument = syncop::targetDocument(row.operation, row.payload);
        return m_sql.insert(targeted);
    }
    return m_sql.insert(row);
}

// An attempt time equal to nowMs counts as due. A pending row with a later time is passed over
// without holding back younger ones. Rowid settles the order of rows created in the same
// millisecond.
std::vector<SyncQueueRow> SyncQueueDao::dueOps(std::int64_t nowMs)
{
    return m_sql.select<SyncQueueRow>(
        "WHERE \"status\" = ? AND \"next_attempt_utc_ms\" <= ? ORDER BY \"created_at_utc_ms\" ASC, rowid ASC LIMIT ?",
        SyncStatusText::pending, nowMs, dueBatchSize);
}

// Pages by key rather than by offset, so rows finished between two calls don't shift the next
// page. The pair is compared as a whole: after cursor (500, 7) come (500, 8) and then (501, 3),
// even though 3 is below 7. The literal 'done' must not become a bound parameter, or SQLite could
// not match the condition to the partial index.
SyncQueuePage SyncQueueDao::unfinishedPage(const SyncQueueCursor& after, int limit)
{
    // The condition is the partial index's own text, so the index serves it and "done" rows are never read.
    static const std::string sql =
        "SELECT " + SyncQueueRow::table().selectList() +
        ", rowid AS \"queue_row_id\" FROM \"sync_queue\" WHERE \"status\" <> 'done' AND "
        "(\"created_at_utc_ms\", rowid) > (?, ?) ORDER BY \"created_at_utc_ms\", rowid LIMIT ?";
    SyncQueuePage page;
    // An empty page hands back the cursor it was given, so a later call resumes from the same
    // place.
    page.next = after;
    m_sql.query(sql, {toSqlValue(after.createdAtUtcMs), toSqlValue(after.rowId), toSqlValue(limit)},
                [&page](const SQLite::Statement& statement) {
                    page.rows.push_back(SyncQueueRow::table().read(statement));
                    // Overwritten for each row, so it ends at the last row of the page.
                    page.next = {page.rows.back().createdAtUtcMs, statement.getColumn("queue_row_id").getInt64()};
                    return true;
                });
    return page;
}

// In-flight and terminal rows count as unfinished too, not just pending ones.
bool SyncQueueDao::hasUnfinishedFor(const QString& target)
{
    // The condition is the partial index's own text, so the target index serves it.
    return m_sql.scalar<std::int64_t>(
               "SELECT 1 FROM \"sync_queue\" WHERE \"status\" <> 'done' AND \"target_document\" = ? LIMIT 1", 0,
               target) == 1;
}

void SyncQueueDao::fillMissingTargets()
{
    const std::vector<SyncQueueRow> rows =
        m_sql.select<SyncQueueRow>("WHERE \"status\" <> 'done' AND \"target_document\" = ''");
    // One transaction: a long backlog is filled in one write of the file, not one per row.
    m_sql.transaction([&rows](Sql& sql) {
        for (const SyncQueueRow& row : rows) {
            const QString target = syncop::targetDocument(row.operation, row.payload);
            // A row that yields no target keeps its empty one and is looked at again on the next
            // call.
            if (!target.isEmpty()) {
                sql.execute("UPDATE \"sync_queue\" SET \"target_document\" = ? WHERE \"id\" = ?", target, row.id);
            }
        }
    });
}

int SyncQueueDao::markInFlight(const QString& id, std::int64_t nowMs)
{
    return m_sql.update(Partial<SyncQueueRow>()
                            .set(&SyncQueueRow::status, SyncStatusText::inFlight)
                            .set(&SyncQueueRow::lastAttemptUtcMs, nowMs),
                        "\"id\" = ?", id);
}

int SyncQueueDao::markDone(const QString& id)
{
    return m_sql.update(Partial<SyncQueueRow>().set(&SyncQueueRow::status, SyncStatusText::done), "\"id\" = ?", id);
}

// Leaves the retry count alone; incrementRetries is the separate step that raises it.
int SyncQueueDao::markFailure(const QString& id, const QString& error, std::int64_t nextAttemptUtcMs)
{
    return m_sql.update(Partial<SyncQueueRow>()
                            .set(&SyncQueueRow::status, SyncStatusText::pending)
                            .set(&SyncQueueRow::lastError, error)
                            .set(&SyncQueueRow::nextAttemptUtcMs, nextAttemptUtcMs),
                        "\"id\" = ?", id);
}

int SyncQueueDao::markTerminal(const QString& id, const QString& error)
{
    return m_sql.update(Partial<SyncQueueRow>()
                            .set(&SyncQueueRow::status, SyncStatusText::terminalError)
                            .set(&SyncQueueRow::lastError, error),
                        "\"id\" = ?", id);
}

void SyncQueueDao::incrementRetries(const QString& id)
{
    // The addition is done in SQL, so the count needn't be read first.
    m_sql.execute("UPDATE sync_queue SET retries = retries + 1 WHERE id = ?", id);
}

// Takes every in-flight row, however recent its attempt, so it must not run while an operation is
// still being sent.
int SyncQueueDao::recoverInFlight(std::int64_t nowMs)
{
    return m_sql.update(Partial<SyncQueueRow>()
                            .set(&SyncQueueRow::status, SyncStatusText::pending)
                            .set(&SyncQueueRow::nextAttemptUtcMs, nowMs),
                        "\"status\" = ?", SyncStatusText::inFlight);
}

// Retries restart from 0 and the row is due at once, while its last error stays readable.
int SyncQueueDao::requeueTerminal(std::int64_t nowMs)
{
    return m_sql.update(Partial<SyncQueueRow>()
                            .set(&SyncQueueRow::status, SyncStatusText::pending)
                            .set(&SyncQueueRow::retries, 0)
                            .set(&SyncQueueRow::nextAttemptUtcMs, nowMs),
                        "\"status\" = ?", SyncStatusText::terminalError);
}

std::int64_t SyncQueueDao::countWithStatus(const QString& status)
{
    return m_sql.scalar<std::int64_t>("SELECT count(\"id\") FROM \"sync_queue\" WHERE \"status\" = ?", 0, status);
}

std::int64_t SyncQueueDao::pendingCount()
{
    return countWithStatus(SyncStatusText::pending);
}

std::int64_t SyncQueueDao::terminalCount()
{
    return countWithStatus(SyncStatusText::terminalError);
}

std::unique_ptr<Watched<std::int64_t>> SyncQueueDao::watchPendingCount(AppDatabase& db)
{
    return watch<std::int64_t>(db, {&SyncQueueRow::table()}, [](Sql& sql) { return SyncQueueDao(sql).pendingCount(); });
}

std::unique_ptr<Watched<std::int64_t>> SyncQueueDao::watchTerminalCount(AppDatabase& db)
{
    return watch<std::int64_t>(db, {&SyncQueueRow::table()},
                               [](Sql& sql) { return SyncQueueDao(sql).terminalCount(); });
}

}  // namespace velbay
