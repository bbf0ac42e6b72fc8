#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// Money given back on a paid order, counted in the shift in which it was made; only ever inserted.
struct RefundRow {
    QString id;
    QString tenantId;
    QString branchId;
    QString orderId;
    QString shiftId;  // the refunding cashier's open shift, not the order's
    QString cashierId;
    std::int64_t amountPiastres = 0;
    QString method;
    bool cashLike = false;  // the money left the drawer
    QString originalMethodsJson = QStringLiteral("[]");
    QString byUserId;
    std::optional<QString> approverUserId;
    std::optional<QString> reason;
    std::int64_t createdAtUtcMs = 0;
    QString syncStatus = QStringLiteral("pending");

    bool operator==(const RefundRow&) const = default;
    static const Table<RefundRow>& table();
};

// The payment-method ids of a refunded order's tenders, as JSON text for originalMethodsJson:
// - empty tender text, or a tender list without a single tender: the order's payment method ("cash" when none);
// - text that is not a JSON list: an empty list;
// - otherwise every tender's method text, in order, duplicates kept; "cash" when no tender names one.
QString originalMethodsJsonFor(const QString& paymentsJson, const std::optional<QString>& paymentMethod);

}  // namespace velbay
