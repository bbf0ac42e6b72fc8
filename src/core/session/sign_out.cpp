#include "core/session/sign_out.h"

namespace velbay {

void signOutTill(cloud::AuthClient& auth, PosSessionNotifier& session) noexcept
{
    auth.signOut();
    try {
        session.signOut();
    } catch (...) {
        // A watcher of the session failed; the session itself is signed out by then.
    }
}

}  // namespace velbay
