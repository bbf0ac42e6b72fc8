#include "core/db/tables/sync_queue_table.h"

namespace velbay {

const Table<SyncQueueRow>& SyncQueueRow::table()
{
    static const Table<SyncQueueRow> table{
        "sync_queue",
        QStringLiteral("SyncQueueRow"),
        QStringLiteral("SyncQueueCompanion"),
        {
            column("id", &SyncQueueRow::id),
            column("operation", &SyncQueueRow::operation),
            column("payload", &SyncQueueRow::payload),
            column("retries", &SyncQueueRow::retries, {.defaultSql = "0"}),
            column("max_retries", &SyncQueueRow::maxRetries, {.defaultSql = "9"}),
            column("status", &SyncQueueRow::status),
            column("last_error", &SyncQueueRow::lastError),
            column("created_at_utc_ms", &SyncQueueRow::createdAtUtcMs),
            column("last_attempt_utc_ms", &SyncQueueRow::lastAttemptUtcMs),
            column("next_attempt_utc_ms", &SyncQueueRow::nextAttemptUtcMs),
            column("target_document", &SyncQueueRow::targetDocument, {.defaultSql = "''"}),
        },
        // Every flush and every count filters by status; "done" rows pile up for the life of the file, so
        // the flush pages through the unfinished rows alone in queue order (rowid follows the column).
        {{"sync_queue_status_due", {"status", "next_attempt_utc_ms", "created_at_utc_ms"}},
         {"sync_queue_unfinished", {"created_at_utc_ms"}, "\"status\" <> 'done'"},
         // Asked inside every delivery's transaction whether the document still has rows to deliver.
         {"sync_queue_unfinished_target", {"target_document"}, "\"status\" <> 'done'"}},
    };
    return table;
}

}  // namespace velbay
