#pragma once

// Calls that move money or stock are applied once per action of the user. The till sends a "requestId"
// made once for the action; the first call that carries it is applied and its answer kept, and every
// repeat of it (Qt sends a request again on a new connection when the peer reset the one it went out on
// before answering; a till that never saw the answer tries again) gets that answer back without being
// applied again. A refused call keeps nothing: it applied nothing, so a repeat is judged anew. A call
// without a request id (an older till) is applied as it comes.
//     registry.add(QStringLiteral("recordPurchase"), Caller::SignedInUser,
//                  appliedOnce(QStringLiteral("recordPurchase"), &recordPurchase));
#include "local-backend/callable_functions.h"

namespace velbay::backend {

CallableRegistry::Handler appliedOnce(QString functionName, CallableRegistry::Handler handler);

}  // namespace velbay::backend
