#include "core/db/tables/refunds_table.h"

#include <nlohmann/json.hpp>

namespace velbay {

const Table<Refund>& Refund::table()
{
    static const Table<Refund> table{
        "refunds",
        QStringLiteral("Refund"),
        QStringLiteral("RefundsCompanion"),
        {
            column("id", &Refund::id),
            column("tenant_id", &Refund::tenantId),
            column("branch_id", &Refund::branchId),
            column("order_id", &Refund::orderId),
            column("shift_id", &Refund::shiftId),
            column("cashier_id", &Refund::cashierId),
            column("amount_piastres", &Refund::amountPiastres),
            column("method", &Refund::method),
            column("cash_like", &Refund::cashLike, {.defaultSql = "0"}),
            column("original_methods_json", &Refund::originalMethodsJson, {.defaultSql = "'[]'"}),
            column("by_user_id", &Refund::byUserId),
            column("approver_user_id", &Refund::approverUserId),
            column("reason", &Refund::reason),
            column("created_at_utc_ms", &Refund::createdAtUtcMs),
            column("sync_status", &Refund::syncStatus, {.defaultSql = "'pending'"}),
        },
        // The refund sheet sums an order's refunds; the close-shift summary lists a shift's.
        {
            {"refunds_order", {"order_id"}},
            {"refunds_shift", {"shift_id"}},
        },
    };
    return table;
}

QString originalMethodsJsonFor(const QString& paymentsJson, const std::optional<QString>& paymentMethod)
{
    using nlohmann::json;
    const json single = json::array({paymentMethod.value_or(QStringLiteral("cash")).toStdString()});
    if (paymentsJson.isEmpty()) {
        return QString::fromStdString(single.dump());
    }
    const json tenders = json::parse(paymentsJson.toStdString(), nullptr, false);
    if (!tenders.is_array()) {
        return QStringLiteral("[]");
    }
    // The column defaults to "[]", so an order without tenders (house account, kitchen) lands here, not above.
    bool anyTender = false;
    json methods = json::array();
    for (const auto& tender : tenders) {
        if (!tender.is_object()) {
            continue;
        }
        anyTender = true;
        const auto method = tender.find("method");
        if (method != tender.end() && method->is_string()) {
            methods.push_back(*method);
        }
    }
    if (!anyTender) {
        return QString::fromStdString(single.dump());
    }
    if (methods.empty()) {
        methods.push_back("cash");
    }
    return QString::fromStdString(methods.dump());
}

}  // namespace velbay
