#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// Statuses of a queue row.
namespace SyncStatusText {
inline const QString pending = QStringLiteral("pending");
inline const QString inFlight = QStringLiteral("in_flight");
inline const QString done = QStringLiteral("done");
inline const QString terminalError = QStringLiteral("terminal_error");
}  // namespace SyncStatusText

// One operation waiting for (or past) delivery to the cloud. The payload is JSON whose first member is
// "tenantId". Rows are never deleted: delivered ones stay as "done".
struct SyncQueueRow {
    QString id;
    QString operation;
    QString payload;
    std::int64_t retries = 0;
    std::int64_t maxRetries = 9;
    QString status;
    std::optional<QString> lastError;
    std::int64_t createdAtUtcMs = 0;
    std::optional<std::int64_t> lastAttemptUtcMs;
    std::int64_t nextAttemptUtcMs = 0;
    // The cloud document the row writes ("tenants/t1/orders/o1"), empty when it names none: kept beside
    // the payload so that a document's other unfinished rows are found by index, not by reading payloads.
    QString targetDocument;

    bool operator==(const SyncQueueRow&) const = default;
    static const Table<SyncQueueRow>& table();
};

}  // namespace velbay
