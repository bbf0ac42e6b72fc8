/*
 * Turns a signed custom token into a session, and a session into fresh ID tokens for as long as
 * its user stays active. The exchange checks signature, audience and expiry, stores a session in
 * m_sessions under a new random refresh token and answers with both tokens; refresh finds that
 * session again and builds the claims anew from the user's document. Times come from the project's
 * own clock, so a shifted clock moves expiry with it. Sessions live in memory only, so they end
 * with the process.
 */
#include "local-backend/auth_service.h"

#include "core/cloud/cloud_error.h"
#include "local-backend/json_depth.h"
#include "local-backend/project_clock.h"
#include "local-backend/project_stores.h"
#include "local-backend/token_signer.h"

#include <QDebug>
#include <QRandomGenerator>

#include <array>

namespace velbay::backend {
namespace {

// ID tokens carry the project id as audience instead. The same signer makes both kinds, so this
// difference keeps a custom token from passing verifyIdToken and an ID token from passing the
// exchange.
const char* const kCustomTokenAudience =
    "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";
const char* const kCustomTokenIssuer = "velbay-local-backend";

// The error shape of the hosted auth REST API; the clients read "message" as the reason.
HttpReply authError(int httpStatus, const char* reason)
{
    // The callers pass 400 for a refused request and 500 for a failed read; whatever is not 400
    // reads as INTERNAL.
    const char* status = httpStatus == 400 ? "INVALID_ARGUMENT" : "INTERNAL";
    return HttpReply::json(httpStatus,
                           {{"error",
                             {{"code", httpStatus},
                              {"message", reason},
                              {"errors", {{{"message", reason}, {"domain", "global"}, {"reason", "invalid"}}}},
                              {"status", status}}}});
}

// The token is the key of m_sessions and all that refresh asks for, so it has to be unguessable:
// ten 32-bit words of the system generator make 40 bytes, written as 80 hex digits.
QString newRefreshToken()
{
    std::array<quint32, 10> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

std::string text(const QString& value)
{
    return value.toStdString();
}

}  // namespace

// All three are kept by reference and must outlive the service.
AuthService::AuthService(const TokenSigner& signer, const ProjectClock& clock, ProjectStores& stores)
    : m_signer(signer), m_clock(clock), m_stores(stores)
{
}

// The whole identity travels inside the token, under "claims" beside "uid" and "projectId", so the
// exchange can rebuild it without reading a document.
QString AuthService::mintCustomToken(const QString& projectId, const Identity& identity) const
{
    // Token times are whole seconds while the clock gives milliseconds: 1,700,000,000,500 becomes
    // "iat" 1,700,000,000 and "exp" 1,700,003,600.
    const std::int64_t now = m_clock.nowMs(projectId) / 1000;
    return m_signer.sign({{"iss", kCustomTokenIssuer},
                          {"sub", kCustomTokenIssuer},
                          {"aud", kCustomTokenAudience},
                          {"iat", now},
                          {"exp", now + kTokenLifetimeSeconds},
                          {"uid", text(identity.uid)},
                          {"projectId", text(projectId)},
                          {"claims", identity.claims()}});
}

// The time of the sign-in is passed in rather than read here, so "auth_time" stays the same over
// refreshes while "iat" and "exp" move on.
QString AuthService::mintIdToken(const QString& projectId, const Identity& identity, std::int64_t authTimeSeconds) const
{
    const std::int64_t now = m_clock.nowMs(projectId) / 1000;
    nlohmann::ordered_json claims = {
        {"iss", "https://securetoken.google.com/" + text(projectId)},
        {"aud", text(projectId)},
        {"auth_time", authTimeSeconds},
        {"user_id", text(identity.uid)},
        {"sub", text(identity.uid)},
        {"iat", now},
        {"exp", now + kTokenLifetimeSeconds},
        {"firebase", {{"identities", nlohmann::ordered_json::object()}, {"sign_in_provider", "custom"}}},
    };
    // The rules read the tenant and the role from the top level, where custom claims live.
    const auto customClaims = identity.claims();
    // These are written last and would replace a claim of the same name set above, so an identity
    // must not bring its own "sub", "aud" or "exp". The loop walks a named copy because items()
    // only refers to its object.
    for (const auto& [key, value] : customClaims.items()) {
        claims[key] = value;
    }
    return m_signer.sign(claims);
}

std::optional<Identity> AuthService::verifyIdToken(const QString& token, const QString& projectId) const
{
    const auto claims = m_signer.verify(token);
    if (!claims) {
        return std::nullopt;
    }
    // One signer serves every project, so a good signature does not say which project a token is
    // for; audience and issuer do.
    const std::string project = text(projectId);
    if (claims->value("aud", "") != project ||
        claims->value("iss", "") != "https://securetoken.google.com/" + project) {
        return std::nullopt;
    }
    // "exp" must be an integer and still ahead of the project's clock: 1,700,003,600 is refused
    // from 1,700,003,600,000 ms on, that very millisecond included.
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number_integer() ||
        exp->get<std::int64_t>() * 1000 <= m_clock.nowMs(projectId)) {
        return std::nullopt;
    }
    const QString uid = QString::fromStdString(claims->value("sub", ""));
    if (uid.isEmpty()) {
        return std::nullopt;
    }
    return Identity::fromClaims(uid, *claims);
}

QCoro::Task<HttpReply> AuthService::signInWithCustomToken(HttpRequest request)
{
    if (!jsonNestsWithin(request.body)) {
        co_return authError(400, "INVALID_ARGUMENT");
    }
    // With exceptions off, malformed JSON yields a discarded value, which is no object and so is
    // refused by the next check.
    const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("token") || !body["token"].is_string()) {
        co_return authError(400, "INVALID_CUSTOM_TOKEN");
    }
    const auto claims = m_signer.verify(QString::fromStdString(body["token"].get<std::string>()));
    if (!claims || claims->value("aud", "") != kCustomTokenAudience || !claims->contains("uid") ||
        !(*claims)["uid"].is_string() || !claims->contains("projectId") || !(*claims)["projectId"].is_string()) {
        co_return authError(400, "INVALID_CUSTOM_TOKEN");
    }
    // The request itself names no project. The one in the signed token decides whose clock judges
    // the expiry and which project the session belongs to.
    const QString projectId = QString::fromStdString((*claims)["projectId"].get<std::string>());
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number_integer() ||
        exp->get<std::int64_t>() * 1000 <= m_clock.nowMs(projectId)) {
        co_return authError(400, "INVALID_CUSTOM_TOKEN");
    }
    const Identity identity = Identity::fromClaims(QString::fromStdString((*claims)["uid"].get<std::string>()),
                                                   claims->value("claims", nlohmann::json()));
    // Only what names the user, the till and the sign-in time is kept. Role and permissions are
    // left out of the session, since refresh reads them again.
    const std::int64_t authTime = m_clock.nowMs(projectId) / 1000;
    const QString refreshToken = newRefreshToken();
    m_sessions.insert(refreshToken, {projectId, identity.tenantId, identity.uid, authTime, identity.deviceId});
    co_return HttpReply::json(200, {{"kind", "identitytoolkit#VerifyCustomTokenResponse"},
                                    {"idToken", text(mintIdToken(projectId, identity, authTime))},
                                    {"refreshToken", text(refreshToken)},
                                    {"expiresIn", std::to_string(kTokenLifetimeSeconds)},
                                    {"isNewUser", false}});
}

QCoro::Task<HttpReply> AuthService::refresh(HttpRequest request)
{
    // The hosted service takes a form body; JSON is accepted as well.
    QString grantType;
    QString refreshToken;
    // This runs on the raw bytes before any parsing, and so for form bodies too.
    if (!jsonNestsWithin(request.body)) {
        co_return authError(400, "INVALID_ARGUMENT");
    }
    // A form body does not parse as JSON and so takes the else branch. JSON that is no object goes
    // there as well, yields no fields and is refused for its grant type.
    const auto json = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    if (json.is_object()) {
        // A member that is not a text is as good as absent: the request is refused below, not failed.
        const auto member = [&json](const char* key) {
            const auto found = json.find(key);
            return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                             : QString();
        };
        grantType = member("grant_type");
        refreshToken = member("refresh_token");
    } else {
        const QUrlQuery form(QString::fromUtf8(request.body));
        grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
        refreshToken = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    }
    if (grantType != QLatin1String("refresh_token")) {
        co_return authError(400, "INVALID_GRANT_TYPE");
    }
    const auto found = m_sessions.constFind(refreshToken);
    if (refreshToken.isEmpty() || found == m_sessions.constEnd()) {
        co_return authError(400, "INVALID_REFRESH_TOKEN");
    }
    // Copied, not referred to: the reads below suspend, and a sign-in or a project reset meanwhile
    // can change m_sessions and invalidate the iterator.
    const Session session = *found;

    // Claims follow the documents: a changed role shows at the next refresh, a deactivated user is out.
    try {
        auto& store = m_stores.forProject(session.projectId);
        const auto user = co_await store.get(cloud::CollectionPath::root(QStringLiteral("tenants"))
                                                 .document(session.tenantId)
                                                 .collection(QStringLiteral("users"))
                                                 .document(session.uid));
        if (!user.exists) {
            co_return authError(400, "USER_NOT_FOUND");
        }
        const auto* active = user.field(QStringLiteral("active"));
        // Only a stored true lets the user in; a missing field counts as disabled. The refusal
        // leaves the session in place, so the same refresh token works again once the user is
        // active.
        if (active == nullptr || active->boolValue() != true) {
            co_return authError(400, "USER_DISABLED");
        }
        // The user's document does not tell which till signed in, so the device is put back from
        // the session.
        Identity identity = co_await identityOfUser(store, session.tenantId, user);
        identity.deviceId = session.deviceId;
        // One ID token is answered under both names, and the refresh token stays the same, so a
        // client that lost this answer can simply ask again.
        const QString idToken = mintIdToken(session.projectId, identity, session.authTimeSeconds);
        co_return HttpReply::json(200, {{"access_token", text(idToken)},
                                        {"expires_in", std::to_string(kTokenLifetimeSeconds)},
                                        {"token_type", "Bearer"},
                                        {"refresh_token", text(refreshToken)},
                                        {"id_token", text(idToken)},
                                        {"user_id", text(session.uid)},
                                        {"project_id", text(session.projectId)}});
    } catch (const cloud::CloudError& error) {
        // A failed read is answered with 500, not 400, because it says nothing about the token;
        // the session stays usable.
        qWarning().noquote() << "token refresh: reading the user failed:" << error.what();
        co_return authError(500, "INTERNAL_ERROR");
    }
}

void AuthService::forgetProject(const QString& projectId)
{
    // Sessions are keyed by token, not by project, so this looks through all of them.
    m_sessions.removeIf([&](const auto& entry) { return entry.value().projectId == projectId; });
}

}  // namespace velbay::backend
