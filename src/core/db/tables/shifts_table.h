#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

namespace ShiftStatus {
inline const QString open = QStringLiteral("open");
inline const QString closed = QStringLiteral("closed");
}  // namespace ShiftStatus

// One cashier shift opened on this till; "open" until closed once, never reopened or deleted.
struct ShiftRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString cashierId;
    std::int64_t openedAtUtcMs = 0;
    std::optional<std::int64_t> closedAtUtcMs;
    std::int64_t openingCashPiastres = 0;
    std::optional<std::int64_t> closingCashPiastres;
    QString status;
    std::int64_t updatedAtUtcMs = 0;

    bool operator==(const ShiftRow&) const = default;
    static const Table<ShiftRow>& table();
};

}  // namespace velbay
