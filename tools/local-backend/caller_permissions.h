#pragma once

#include <QString>
#include <QStringList>

namespace velbay::backend {

struct CallContext;

// Whether the permission keys of a token grant `key`: "*" grants everything, the key itself grants it,
// and "prefix.*" grants every key below that prefix ("finance.*" grants "finance.deliveries.create").
// The tills apply the same rule to the same keys, so a refusal here matches what their screens offer.
bool holdsPermission(const QStringList& permissions, const QString& key);

// Refuses the call with 403 "permission-denied" and `message` unless the caller's token grants `key`.
void requirePermission(const CallContext& call, const QString& key, const QString& message);

}  // namespace velbay::backend
