#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/rebuilder.h"

namespace velbay {

// Refreshes the ID token every 40 minutes while the session has a tenant and a cashier (the signed-out
// record counts once a tenant is set), so that a till left alone keeps a valid identity. The timer
// starts afresh on every change of the session; errors are ignored.
class AuthTokenKeepAlive : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kIntervalMs = 2'400'000;

    AuthTokenKeepAlive(PosSessionNotifier& session, cloud::AuthClient& auth, Clock& clock);

private:
    void start(BuildScope& scope);
    QCoro::Task<void> refresh();

    PosSessionNotifier& m_session;
    cloud::AuthClient& m_auth;
    Clock& m_clock;
    Rebuilder m_builds;
};

inline const Provider<AuthTokenKeepAlive> authTokenKeepAliveProvider{
    "authTokenKeepAliveProvider", [](Container& c) {
        return std::make_unique<AuthTokenKeepAlive>(c.read(posSessionProvider), c.read(authClientProvider),
                                                    c.read(clockProvider));
    }};

}  // namespace velbay
