#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// One change of a product's stock made on this till, written in the transaction that changes the stock.
struct StockMovementRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString productId;
    double deltaQty = 0.0;  // signed: positive adds stock
    QString reason;         // "adjustment", "count", "waste", "transfer_in", "transfer_out", "purchase"
    QString refType;
    std::optional<QString> refId;
    QString userId;
    std::optional<QString> notes;
    std::int64_t createdAtUtcMs = 0;

    bool operator==(const StockMovementRow&) const = default;
    static const Table<StockMovementRow>& table();
};

}  // namespace velbay
