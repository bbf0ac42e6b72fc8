/*
 * Looks a role id up in a fixed table of permission keys and hands back a copy of its list. The
 * table is built on the first call and never changes afterwards.
 */
#include "local-backend/built_in_roles.h"

#include <QHash>

namespace velbay::backend {

std::optional<QStringList> builtInRolePermissions(const QString& roleId)
{
    // The "*" entry is not expanded here; holdsPermission reads it as a grant of everything. The
    // other lists hold exact keys, so each new permission must be added by hand. The cashier list,
    // for example, has "finance.expenses.create" but neither "finance.expenses.item_create" nor a
    // wildcard above it, so createExpenseItem refuses a caller with just these keys.
    static const QHash<QString, QStringList> roles{
        {QStringLiteral("owner"), {QStringLiteral("*")}},
        {QStringLiteral("platform_admin"), {QStringLiteral("*")}},
        {QStringLiteral("manager"), {QStringLiteral("*")}},
        {QStringLiteral("cashier"),
         {QStringLiteral("pos.access"),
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
          QStringLiteral("reports.sales.own_branch")}},
        {QStringLiteral("captain"),
         {QStringLiteral("pos.access"), QStringLiteral("pos.order.create"),
          QStringLiteral("pos.order.send_to_kitchen")}},
    };
    const auto found = roles.constFind(roleId);
    // An unknown id gives nullopt, not an empty list, so callers can tell it from a role without
    // permissions.
    if (found == roles.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace velbay::backend
