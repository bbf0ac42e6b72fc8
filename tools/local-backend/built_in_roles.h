#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velbay::backend {

// The permissions the cloud functions give a role that has no role document in its tenant: "owner",
// "platform_admin", "manager", "cashier" and "captain" (exact, case-sensitive ids). The back end keeps
// its own table, as the real cloud does, instead of reading the till's: a till that drifts from the
// cloud then shows up in the tests that compare the two.
std::optional<QStringList> builtInRolePermissions(const QString& roleId);

}  // namespace velbay::backend
