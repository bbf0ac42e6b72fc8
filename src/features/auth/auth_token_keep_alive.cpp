/*
 * Ties a repeating token refresh to the session: each change of the session runs start again,
 * which arms a new timer if tenant and cashier are both set.
 */
#include "features/auth/auth_token_keep_alive.h"

namespace velbay {

AuthTokenKeepAlive::AuthTokenKeepAlive(PosSessionNotifier& session, cloud::AuthClient& auth, Clock& clock)
    : m_session(session), m_auth(auth), m_clock(clock), m_builds(this, [this](BuildScope& scope) { start(scope); })
{
    m_builds.dependOn(session);
    // The first run covers a session that was already there at construction.
    m_builds.rebuild();
}

void AuthTokenKeepAlive::start(BuildScope& scope)
{
    const PosSession& session = m_session.value();
    if (session.tenantId.isEmpty() || session.cashierId.isEmpty()) {
        return;
    }
    scope.startTimer(m_clock, kIntervalMs, true, [this] { refresh(); });
}

QCoro::Task<void> AuthTokenKeepAlive::refresh()
{
    // Without a cloud user there is no token to refresh.
    if (!m_auth.currentUid()) {
        co_return;
    }
    try {
        co_await m_auth.idToken(true);
    } catch (...) {
        // The next tick, or the next request's own refresh, tries again.
    }
}

}  // namespace velbay
