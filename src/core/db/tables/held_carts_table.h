#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>

namespace velbay {

namespace HeldCartStatus {
inline const QString held = QStringLiteral("held");
inline const QString recalled = QStringLiteral("recalled");
}  // namespace HeldCartStatus

// A parked cart: a held order (ULID id) or a dine-in table's tab (id "tbl_" + table id).
struct HeldCartRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString cashierId;
    QString label;
    QString cartJson;
    QString status = HeldCartStatus::held;
    std::int64_t createdAtUtcMs = 0;

    bool operator==(const HeldCartRow&) const = default;
    static const Table<HeldCartRow>& table();
};

// The id of the tab that holds a dine-in table's open cart.
QString tableTabId(const QString& tableId);

}  // namespace velbay
