#pragma once

#include "local-backend/http_exchange.h"
#include "local-backend/identity.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace velbay::backend {

class ProjectClock;
class ProjectStores;
class TokenSigner;

// The sign-in service of the local cloud, spoken like the hosted one: custom-token exchange at
// /identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken and refresh at
// /securetoken.googleapis.com/v1/token. It mints ID tokens that the Firestore emulator reads for its
// rules (issuer "https://securetoken.google.com/{project}", audience {project}, the custom claims at
// the top level) and checks every token it is handed itself.
class AuthService {
public:
    static constexpr std::int64_t kTokenLifetimeSeconds = 3600;

    AuthService(const TokenSigner& signer, const ProjectClock& clock, ProjectStores& stores);

    // The token "pinSignIn" answers; only accounts:signInWithCustomToken of this back end takes it.
    QString mintCustomToken(const QString& projectId, const Identity& identity) const;

    QCoro::Task<HttpReply> signInWithCustomToken(HttpRequest request);
    QCoro::Task<HttpReply> refresh(HttpRequest request);

    // The identity of a valid, unexpired ID token of the project (signature, "exp", "aud", "iss").
    std::optional<Identity> verifyIdToken(const QString& token, const QString& projectId) const;

    // A project was reset: its refresh tokens are void.
    void forgetProject(const QString& projectId);

private:
    struct Session {
        QString projectId;
        QString tenantId;
        QString uid;
        std::int64_t authTimeSeconds = 0;
        QString deviceId;  // the till of the sign-in: a refreshed token still speaks for it alone
    };

    QString mintIdToken(const QString& projectId, const Identity& identity, std::int64_t authTimeSeconds) const;

    const TokenSigner& m_signer;
    const ProjectClock& m_clock;
    ProjectStores& m_stores;
    QHash<QString, Session> m_sessions;  // by refresh token
};

}  // namespace velbay::backend
