/*
 * Stores an approved action as a sync queue row that carries the whole audit record as JSON. log()
 * takes the time, has queueRowFor() build the row and enqueues it; a caller with a transaction of
 * its own uses queueRowFor() alone.
 */
#include "core/sync/audit_log_writer.h"

#include "core/db/app_database.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/clock.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

namespace velbay {

AuditLogWriter::AuditLogWriter(AppDatabase& db, Clock& clock) : m_db(db), m_clock(clock) {}

SyncQueueRow AuditLogWriter::queueRowFor(const AuditEntry& entry, std::int64_t nowMs)
{
    nlohmann::ordered_json record;
    // The id is made with the row, so a row sent twice carries the same id, while a second call
    // for one entry makes a second record.
    record["id"] = newId().toStdString();
    record["tenantId"] = entry.tenantId.toStdString();
    record["branchId"] = entry.branchId.toStdString();
    record["actorUserId"] = entry.actorUserId.toStdString();
    record["action"] = entry.action.toStdString();
    record["targetType"] = entry.targetType.toStdString();
    record["targetId"] = entry.targetId ? nlohmann::ordered_json(entry.targetId->toStdString()) : nullptr;
    // Anything but an object, such as an array or null, is stored as {}.
    record["payload"] = entry.payload.is_object() ? entry.payload : nlohmann::ordered_json::object();
    record["requiredManagerOverride"] = true;
    record["overrideByUserId"] = entry.overrideByUserId.toStdString();
    record["createdAt"] = nowMs;

    nlohmann::ordered_json envelope;
    envelope["tenantId"] = entry.tenantId.toStdString();
    envelope["entry"] = std::move(record);
    return syncop::queueRow(syncop::auditLog, envelope, nowMs);
}

QCoro::Task<void> AuditLogWriter::log(AuditEntry entry)
{
    const auto store = [row = queueRowFor(entry, m_clock.nowMs())](Sql& sql) { SyncQueueDao(sql).enqueue(row); };
    co_await m_db.run(store);
}

}  // namespace velbay
