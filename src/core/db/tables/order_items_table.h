#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// One line of an order, written with its order (or by a later kitchen send); never deleted.
struct OrderItemRow {
    QString id;  // the cart line's id
    QString orderId;
    QString productId;
    std::int64_t qty = 0;
    std::int64_t unitPricePiastres = 0;
    std::int64_t discountPiastres = 0;  // on the whole line
    std::optional<QString> notes;
    QString itemStatus = QStringLiteral("pending");
    std::optional<std::int64_t> markedAtUtcMs;
    QString kitchenPrinterIdsJson = QStringLiteral("[]");
    bool kitchenPrinted = false;
    std::optional<QString> modifierSummaryAr;
    std::optional<QString> modifierSummaryEn;
    std::optional<QString> categoryId;
    std::optional<QString> nameSnapshotAr;
    std::optional<QString> nameSnapshotEn;
    QString modifierIdsJson = QStringLiteral("[]");

    bool operator==(const OrderItemRow&) const = default;
    static const Table<OrderItemRow>& table();
};

// The insert form of a line: the five required values; set the rest as needed.
Partial<OrderItemRow> newOrderItemInsert(const QString& id, const QString& orderId, const QString& productId,
                                         std::int64_t qty, std::int64_t unitPricePiastres);

}  // namespace velbay
