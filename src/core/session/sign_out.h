#pragma once

#include "core/cloud/auth_client.h"
#include "core/session/pos_session_notifier.h"

namespace velbay {

// The one way to sign the till out: forgets the cloud identity and signs the session out, keeping the
// restaurant the device is bound to. Local only and never fails, so leaving the till never hangs on the
// cloud.
void signOutTill(cloud::AuthClient& auth, PosSessionNotifier& session) noexcept;

}  // namespace velbay
