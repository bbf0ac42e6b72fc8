#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

namespace CashMovementType {
inline const QString paidIn = QStringLiteral("paid_in");
inline const QString expense = QStringLiteral("expense");
}  // namespace CashMovementType

// Cash brought into the drawer or paid out of it during a shift; the amount carries no sign.
struct CashMovementRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString shiftId;
    QString cashierId;
    QString type;
    std::int64_t amountPiastres = 0;
    std::optional<QString> categoryId;  // the expense category
    std::optional<QString> note;
    std::int64_t createdAtUtcMs = 0;

    bool operator==(const CashMovementRow&) const = default;
    static const Table<CashMovementRow>& table();
};

}  // namespace velbay
