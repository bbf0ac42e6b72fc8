/*
 * Decides from a list of permission keys whether a call may go on.
 */
#include "local-backend/caller_permissions.h"

#include "local-backend/callable_functions.h"

namespace velbay::backend {

bool holdsPermission(const QStringList& permissions, const QString& key)
{
    if (permissions.contains(QStringLiteral("*")) || permissions.contains(key)) {
        return true;
    }
    // For "finance.deliveries.create" this tries "finance.*", then "finance.deliveries.*", and
    // stops when no dot is left.
    for (qsizetype dot = key.indexOf(QLatin1Char('.')); dot > 0; dot = key.indexOf(QLatin1Char('.'), dot + 1)) {
        if (permissions.contains(key.left(dot) + QStringLiteral(".*"))) {
            return true;
        }
    }
    return false;
}

void requirePermission(const CallContext& call, const QString& key, const QString& message)
{
    // A call without an identity is refused like one lacking the key.
    if (!call.caller || !holdsPermission(call.caller->permissions, key)) {
        throw CallableError(QStringLiteral("permission-denied"), message);
    }
}

}  // namespace velbay::backend
