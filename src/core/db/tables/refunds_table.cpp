/*
 * Describes the "refunds" table and derives, from a refunded order's tender JSON and its payment
 * method, the list of method ids kept with the refund. The derivation only reads its two
 * arguments, so it can run before the refund row is built.
 */
#include "core/db/tables/refunds_table.h"

#include <nlohmann/json.hpp>

namespace velbay {

const Table<RefundRow>& RefundRow::table()
{
    static const Table<RefundRow> table{
        "refunds",
        QStringLiteral("RefundRow"),
        QStringLiteral("RefundsCompanion"),
        {
            column("id", &RefundRow::id),
            column("tenant_id", &RefundRow::tenantId),
            column("branch_id", &RefundRow::branchId),
            column("order_id", &RefundRow::orderId),
            column("shift_id", &RefundRow::shiftId),
            column("cashier_id", &RefundRow::cashierId),
            column("amount_piastres", &RefundRow::amountPiastres),
            column("method", &RefundRow::method),
            column("cash_like", &RefundRow::cashLike, {.defaultSql = "0"}),
            column("original_methods_json", &RefundRow::originalMethodsJson, {.defaultSql = "'[]'"}),
            column("by_user_id", &RefundRow::byUserId),
            column("approver_user_id", &RefundRow::approverUserId),
            column("reason", &RefundRow::reason),
            column("created_at_utc_ms", &RefundRow::createdAtUtcMs),
            column("sync_status", &RefundRow::syncStatus, {.defaultSql = "'pending'"}),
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
    // The fallback list, always an array even for one method: "card" gives ["card"], no method
    // gives ["cash"].
    const json single = json::array({paymentMethod.value_or(QStringLiteral("cash")).toStdString()});
    if (paymentsJson.isEmpty()) {
        return QString::fromStdString(single.dump());
    }
    // With exceptions switched off, malformed text yields a discarded value instead of throwing;
    // that is no array either, so the next test catches both cases.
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
        // Set before the method is looked at: an object without a usable method still counts as a
        // tender, whereas [5] holds none and takes the fallback.
        anyTender = true;
        const auto method = tender.find("method");
        if (method != tender.end() && method->is_string()) {
            methods.push_back(*method);
        }
    }
    if (!anyTender) {
        return QString::fromStdString(single.dump());
    }
    // Tenders exist but none names a method, so the order's payment method is not consulted: [{}]
    // with "card" gives ["cash"].
    if (methods.empty()) {
        methods.push_back("cash");
    }
    return QString::fromStdString(methods.dump());
}

}  // namespace velbay
