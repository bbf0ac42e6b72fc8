#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// A dining table of a branch's floor plan. Always written whole, nulls included, so that freeing a
// table clears its order and seating time.
struct TableRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString label;
    std::optional<QString> section;
    std::int64_t capacity = 4;
    QString status = QStringLiteral("free");  // wire text of the table status
    std::optional<QString> currentOrderId;
    std::optional<std::int64_t> seatedAtUtcMs;
    double posX = 0.0;  // fractions 0..1 of the floor
    double posY = 0.0;
    double width = 0.12;
    double height = 0.12;
    std::int64_t sortOrder = 0;
    std::int64_t updatedAtUtcMs = 0;  // the version that decides between this till and the cloud

    bool operator==(const TableRow&) const = default;
    static const Table<TableRow>& table();
};

}  // namespace velbay
