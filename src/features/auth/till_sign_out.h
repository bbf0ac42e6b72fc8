#pragma once

// Signing the till out from a screen, which is handed no cloud client: signOutTill wired to the till's
// cloud identity and session.
//     container.read(tillSignOutProvider).signOut();
#include "core/cloud/cloud_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/sign_out.h"
#include "core/state/container.h"

namespace velbay {

class TillSignOut {
public:
    TillSignOut(cloud::AuthClient& identity, PosSessionNotifier& session) : m_identity(identity), m_session(session) {}

    void signOut() noexcept { signOutTill(m_identity, m_session); }

private:
    cloud::AuthClient& m_identity;
    PosSessionNotifier& m_session;
};

inline const Provider<TillSignOut> tillSignOutProvider{
    "tillSignOutProvider",
    [](Container& c) { return std::make_unique<TillSignOut>(c.read(authClientProvider), c.read(posSessionProvider)); }};

}  // namespace velbay
