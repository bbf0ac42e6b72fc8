#pragma once

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_settings.h"
#include "core/platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velbay::cloud {

// The signed-in cloud identity: custom-token sign-in and the ID token the other clients send.
// Tokens live in memory; every start is signed out until a sign-in, or a refresh token the device kept,
// makes a session.
//
// Failures throw CloudError. A refusal by the auth service keeps the service's own code, derived from
// its message ("INVALID_CUSTOM_TOKEN" -> code "invalid-custom-token", message "INVALID_CUSTOM_TOKEN");
// transport failures are "unavailable", time-outs "deadline-exceeded".
class AuthClient : public QObject, public BearerSource {
    Q_OBJECT
public:
    // `network` and `clock` must outlive the client; no clock = the system clock.
    AuthClient(CloudSettings settings, QNetworkAccessManager* network, Clock* clock = nullptr,
               QObject* parent = nullptr);
    ~AuthClient() override;

    // Exchanges a custom token for an ID token and a refresh token; answers the uid.
    QCoro::Task<QString> signInWithCustomToken(QString customToken);

    // Resumes the session of a refresh token kept from an earlier sign-in, without asking anyone: exchanges
    // it for an ID token and answers the uid. A refusal throws as a refresh does and changes nothing.
    QCoro::Task<QString> signInWithRefreshToken(QString refreshToken);

    // The refresh token of the signed-in user, "" when signed out. A secret, for the device's keeping only.
    QString refreshToken() const;

    // The signed-in uid, or nothing.
    std::optional<QString> currentUid() const;

    // The current ID token, or "" when signed out. Refreshed first when forced, when less than five
    // minutes of its life remain, or after a service refused it. A refusal of the refresh itself by
    // the service ("USER_DISABLED", "INVALID_REFRESH_TOKEN", …) signs out and throws.
    QCoro::Task<QString> idToken(bool forceRefresh = false);

    // Forgets the user and the tokens. Local only; cannot fail.
    void signOut() noexcept;

    QCoro::Task<QString> bearerToken(bool forceRefresh) override { return idToken(forceRefresh); }
    void bearerRejected() override;

Q_SIGNALS:
    // Sign-in, sign-out, or a refresh that named another user.
    void userChanged();
    // The refresh token changed: a sign-in, a refresh that replaced it, or a sign-out.
    void refreshTokenChanged();
    // Internal: a refresh in flight has ended (others waiting on it go on).
    void refreshSettled();

private:
    struct Session {
        QString uid;
        QString idToken;
        QString refreshToken;
        std::int64_t expiresAtMs = 0;
        bool stale = false;
    };

    QCoro::Task<void> refresh();

    CloudSettings m_settings;
    QPointer<QNetworkAccessManager> m_network;
    SystemClock m_systemClock;
    Clock& m_clock;
    std::optional<Session> m_session;
    std::uint64_t m_generation = 0;  // bumped by every sign-in and sign-out
    bool m_refreshing = false;
};

}  // namespace velbay::cloud
