/*
 * Supplies a role's permissions and limits, either read from a role document or taken from the
 * table built into the till, and turns role ids into readable titles. The permission keys follow
 * the scheme that BranchUser::hasPermission matches.
 */
#include "core/session/role.h"

#include "core/session/branch_user.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace velbay {

Role Role::fromDocument(const nlohmann::json& data)
{
    Role role;
    role.permissions = json_read::stringEntries(data, "permissions");
    // Read as 64 bits and clamped before narrowing, so an oversized number ends at the int limit
    // instead of wrapping.
    role.discountLimitPercent =
        static_cast<int>(std::clamp<std::int64_t>(json_read::truncatedNumber(data, "discountLimitPercent"),
                                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    role.voidLimitPiastres = json_read::truncatedNumber(data, "voidLimit_piastres");
    return role;
}

std::optional<Role> Role::builtIn(const QString& roleId)
{
    // A large but finite limit, 1073741824 piastres, so it compares like any other amount.
    constexpr std::int64_t everything = std::int64_t{1} << 30;
    if (roleId == QLatin1String("owner") || roleId == QLatin1String("platform_admin") ||
        roleId == QLatin1String("manager")) {
        // The values follow the field order of Role: permissions, discount percent, void limit.
        // The single "*" makes hasPermission true for every key.
        return Role{{QStringLiteral("*")}, 100, everything};
    }
    if (roleId == QLatin1String("cashier")) {
        // The limits at the end, 10 and 5000, equal the fallbacks in currentActorFor; change them
        // together if they are to stay equal.
        return Role{{QStringLiteral("pos.access"),
                     QStringLiteral("pos.shift.open"),
                     QStringLiteral("pos.shift.close"),
                     QStringLiteral("pos.order.create"),
                     QStringLiteral("pos.order.send_to_kitchen"),
                     QStringLiteral("pos.order.void"),
                     QStringLiteral("pos.order.discount.up_to_limit"),
                     QStringLiteral("pos.order.view_open_orders"),
                     QStringLiteral("pos.payment.cash"),
                     QStringLiteral("pos.payment.card"),
                     QStringLiteral("pos.payment.on_account"),
                     QStringLiteral("pos.cash_drawer.open_no_sale"),
                     QStringLiteral("pos.cash.expense"),
                     QStringLiteral("pos.cash.paid_in"),
                     QStringLiteral("pos.tips.add"),
                     QStringLiteral("finance.expenses.create"),
                     QStringLiteral("finance.deliveries.create"),
                     QStringLiteral("finance.shift.financials.view"),
                     QStringLiteral("customer.read"),
                     QStringLiteral("customer.write"),
                     QStringLiteral("reports.sales.own_branch")},
                    10,
                    5000};
    }
    if (isCaptainRole(roleId)) {
        return Role{{QStringLiteral("pos.access"), QStringLiteral("pos.order.create"),
                     QStringLiteral("pos.order.send_to_kitchen")},
                    0,
                    0};
    }
    // An unknown id gives nothing rather than an empty role, so the caller can tell the two apart.
    return std::nullopt;
}

QString humanizeRoleId(const QString& roleId)
{
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s]+"));
    // Skipping empty parts drops leading and doubled separators, so "_night--shift" gives "Night
    // Shift". It also guarantees that every piece has a first character for the loop to index.
    QStringList pieces = roleId.split(separators, Qt::SkipEmptyParts);
    for (auto& piece : pieces) {
        // The rest of the piece keeps its case: "POS_lead" becomes "POS Lead".
        piece[0] = piece[0].toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

}  // namespace velbay
