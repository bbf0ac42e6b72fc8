#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_providers.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velbay {

// The last cloud session of this device, kept so that a cashier who signed in offline can be brought back
// online without a new sign-in once the network returns: the refresh token of the last cloud user, with
// whom and for which restaurant it was issued.
//
// The token is a secret. It is kept where the device keeps its other secrets (the cached staff and their
// PIN hashes): in the owner-only preferences file, and nowhere else; it never reaches the diagnostics log.
// It follows every sign-in and every replacement of the token, survives a sign-out (only the same cashier,
// having given the PIN offline, may use it again) and is forgotten when the auth service refuses it.
class KeptCloudSession : public QObject {
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("velbay.cloud_session");

    KeptCloudSession(Preferences& preferences, cloud::AuthClient& auth, PosSessionNotifier& session);

    // The kept refresh token when it was issued to `uid` of `tenantId`; otherwise nothing.
    std::optional<QString> tokenFor(const QString& tenantId, const QString& uid) const;

    // Drops the kept token (the service refused it). Never fails.
    void forget() noexcept;

private:
    void keep();

    Preferences& m_preferences;
    cloud::AuthClient& m_auth;
    PosSessionNotifier& m_session;
};

inline const Provider<KeptCloudSession> keptCloudSessionProvider{
    "keptCloudSessionProvider", [](Container& c) {
        return std::make_unique<KeptCloudSession>(c.read(preferencesProvider), c.read(authClientProvider),
                                                  c.read(posSessionProvider));
    }};

}  // namespace velbay
