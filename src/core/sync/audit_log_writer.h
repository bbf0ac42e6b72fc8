#pragma once

#include "core/db/app_database_provider.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/platform/platform_providers.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay {

// One action a manager approved with their PIN and a typed reason.
struct AuditEntry {
    QString action;       // dotted: "discount.apply", "order.item.void", ...
    QString actorUserId;  // the signed-in cashier
    QString branchId;
    QString overrideByUserId;                                           // the approving manager
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();  // the action's details
    QString targetType;                                                 // "cart", "cart_line", "product", "order"
    QString tenantId;
    std::optional<QString> targetId = std::nullopt;
};

// Records approved actions in the tenant's cloud audit log. There is no local audit table: the entry
// lives in its "audit.log" queue row until the sync engine has delivered it.
class AuditLogWriter {
public:
    AuditLogWriter(AppDatabase& db, Clock& clock);

    // Completes when the queue row is stored; a failure to store it is thrown to the caller.
    QCoro::Task<void> log(AuditEntry entry);

    // The queue row of an entry, for a caller that stores it inside its own transaction.
    static SyncQueueRow queueRowFor(const AuditEntry& entry, std::int64_t nowMs);

private:
    AppDatabase& m_db;
    Clock& m_clock;
};

inline const Provider<AuditLogWriter> auditLogWriterProvider{
    "auditLogWriterProvider",
    [](Container& c) { return std::make_unique<AuditLogWriter>(c.read(appDatabaseProvider), c.read(clockProvider)); }};

}  // namespace velbay
