/*
 * Turns a custom token or a kept refresh token into a session held in memory, and hands out its ID
 * token, renewed when due. Both sign-ins post to the auth service, read the answer through
 * issuedTokens() and replace the session whole, while refresh() updates it in place. A request
 * suspends its coroutine, so the code after it first checks that the client still lives, and
 * refresh() also compares m_generation to learn whether the session is still the one it asked for.
 * The session changes before the signals go out, so listeners read the new state.
 */
#include "core/cloud/auth_client.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace velbay::cloud {
namespace {

// An ID token is renewed once this much or less of its life is left: one issued at 0 for 3,600,000
// ms is renewed from 3,300,000 on.
constexpr std::int64_t kRefreshMarginMs = 5 * 60 * 1000;

// Gives "" for a non-object, a missing key or a value that is not a string, so callers test for
// emptiness instead of catching JSON exceptions.
QString text(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

nlohmann::json parseObject(const QByteArray& body)
{
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value,
    // which is no object and becomes null, as an array or a bare number does.
    nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return json.is_object() ? json : nlohmann::json();
}

// The uid named by an ID token ("user_id", else "sub"). The token's signature is the services' business.
QString uidOfIdToken(const QString& idToken)
{
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() < 2) {
        return {};
    }
    // A JSON web token is header.payload.signature in unpadded base64url, so the claims are in the
    // second part.
    const QByteArray payload =
        QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const nlohmann::json claims = parseObject(payload);
    const QString userId = text(claims, "user_id");
    return userId.isEmpty() ? text(claims, "sub") : userId;
}

// The lifetime is read as a string of seconds: "3600" gives 3,600,000 ms. A missing, unreadable,
// zero or negative one counts as one hour.
std::int64_t lifetimeMs(const nlohmann::json& answer, const char* key)
{
    bool ok = false;
    const qint64 seconds = text(answer, key).toLongLong(&ok);
    return ok && seconds > 0 ? seconds * 1000 : 3600 * 1000;
}

// The auth service's refusal: its message names the reason ("INVALID_CUSTOM_TOKEN", sometimes followed
// by " : details"), which becomes the code in lower case with hyphens.
CloudError refusal(const HttpAnswer& answer, const QStringList& secrets)
{
    const nlohmann::json error = parseObject(answer.body).value("error", nlohmann::json());
    // Redacted before the reason is cut from it, because the message travels on in the CloudError
    // and could repeat a token that was sent.
    const QString message = redactSecrets(text(error, "message"), secrets);
    QString reason = message.section(QStringLiteral(" : "), 0, 0).trimmed();
    static const QRegularExpression reasonPattern(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // Only a bare upper-case name counts as a reason: "TOKEN_EXPIRED : details" gives
    // "token-expired", while "Bad request" fails the pattern and takes its code from the status
    // member or, without one, from the HTTP status.
    if (!reason.isEmpty() && reasonPattern.match(reason).hasMatch()) {
        return CloudError(reason.toLower().replace(QLatin1Char('_'), QLatin1Char('-')), message);
    }
    const QString status = text(error, "status");
    const QString code = status.isEmpty() ? codeFromHttpStatus(answer.status) : codeFromRestStatus(status);
    return CloudError(code, message.isEmpty()
                                ? QStringLiteral("The auth service refused the request (HTTP %1).").arg(answer.status)
                                : message);
}

// Refusals of a refresh after which the refresh token is worthless.
bool endsSession(const QString& code)
{
    // Compared in the form refusal() makes, hyphens and lower case. A code not listed here, such
    // as "unavailable", keeps the session for a later try.
    return code == QLatin1String("user-disabled") || code == QLatin1String("user-not-found") ||
           code == QLatin1String("invalid-refresh-token") || code == QLatin1String("token-expired") ||
           code == QLatin1String("invalid-grant-type") || code == QLatin1String("missing-refresh-token");
}

// The member names of a sign-in answer: the identity toolkit's, or the secure token service's.
struct TokenAnswerKeys {
    const char* idToken;
    const char* refreshToken;
    const char* uid;
    const char* expiresIn;
};
// The two services spell the same members differently; these tables let issuedTokens() read both
// answers.
constexpr TokenAnswerKeys kCustomTokenAnswer{"idToken", "refreshToken", "localId", "expiresIn"};
constexpr TokenAnswerKeys kRefreshTokenAnswer{"id_token", "refresh_token", "user_id", "expires_in"};

struct IssuedTokens {
    QString idToken;
    QString refreshToken;  // "" when the answer names none
    QString uid;
    // A span, not a point in time: the sign-ins add it to the clock's present time.
    std::int64_t lifetimeMs = 0;
};

// The tokens of a sign-in's answer; throws the refusal, or "internal" when no ID token or user is named.
IssuedTokens issuedTokens(const HttpAnswer& answer, const QStringList& secrets, const TokenAnswerKeys& keys)
{
    if (answer.status != 200) {
        throw refusal(answer, secrets);
    }
    const nlohmann::json body = parseObject(answer.body);
    IssuedTokens issued;
    issued.idToken = text(body, keys.idToken);
    issued.refreshToken = text(body, keys.refreshToken);
    issued.lifetimeMs = lifetimeMs(body, keys.expiresIn);
    issued.uid = text(body, keys.uid);
    // The token's own claims stand in for a missing uid member; an empty ID token gives "" here
    // too and is refused just below.
    if (issued.uid.isEmpty()) {
        issued.uid = uidOfIdToken(issued.idToken);
    }
    if (issued.idToken.isEmpty() || issued.uid.isEmpty()) {
        throw CloudError(codes::Internal, QStringLiteral("The auth service answered without an ID token."));
    }
    return issued;
}

// The exchange of a refresh token for a new ID token.
HttpRequest refreshTokenRequest(const CloudSettings& settings, const QString& refreshToken)
{
    HttpRequest request;
    request.verb = "POST";
    request.url = settings.refreshTokenUrl();
    request.contentType = "application/x-www-form-urlencoded";
    // Encoded because "+", "&" and "=" have a meaning in a form body: "a+b" goes out as "a%2Bb",
    // where a plain "+" would be read as a space.
    request.body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    return request;
}

}  // namespace

// Without a clock the reference binds to the client's own m_systemClock, which lives as long as
// the client.
AuthClient::AuthClient(CloudSettings settings, QNetworkAccessManager* network, Clock* clock, QObject* parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_network(network),
      m_clock(clock != nullptr ? *clock : m_systemClock)
{
}

AuthClient::~AuthClient() = default;

// The token is taken by value so that the coroutine owns it while suspended; a reference could
// outlive the caller's string.
QCoro::Task<QString> AuthClient::signInWithCustomToken(QString customToken)
{
    QPointer<AuthClient> self(this);
    HttpRequest request;
    request.verb = "POST";
    request.url = m_settings.signInWithCustomTokenUrl();
    request.contentType = "application/json";
    request.body = QByteArray::fromStdString(
        nlohmann::json{{"token", customToken.toStdString()}, {"returnSecureToken", true}}.dump());
    const QStringList secrets = {customToken, m_settings.apiKey};

    const HttpAnswer answer = co_await sendHttp(m_network, request, m_settings.defaultDeadline);
    if (!self) {
        throw CloudError(codes::Cancelled, QStringLiteral("Sign-in was cancelled."));
    }
    // Throws before m_session is touched, so a refused sign-in leaves an earlier session in place.
    const IssuedTokens issued = issuedTokens(answer, secrets, kCustomTokenAnswer);
    m_session = Session{.uid = issued.uid,
                        .idToken = issued.idToken,
                        .refreshToken = issued.refreshToken,
                        .expiresAtMs = m_clock.nowMs() + issued.lifetimeMs};
    // Makes a refresh still in flight for the previous session drop its answer instead of writing
    // it into this one.
    ++m_generation;
    emit userChanged();
    emit refreshTokenChanged();
    co_return issued.uid;
}

QCoro::Task<QString> AuthClient::signInWithRefreshToken(QString refreshToken)
{
    QPointer<AuthClient> self(this);
    const QStringList secrets = {refreshToken, m_settings.apiKey};
    const HttpAnswer answer =
        co_await sendHttp(m_network, refreshTokenRequest(m_settings, refreshToken), m_settings.defaultDeadline);
    if (!self) {
        throw CloudError(codes::Cancelled, QStringLiteral("Sign-in was cancelled."));
    }
    const IssuedTokens issued = issuedTokens(answer, secrets, kRefreshTokenAnswer);
    // The token passed in stays in use when the answer names no new one, so that later refreshes
    // still have something to exchange.
    m_session = Session{.uid = issued.uid,
                        .idToken = issued.idToken,
                        .refreshToken = issued.refreshToken.isEmpty() ? refreshToken : issued.refreshToken,
                        .expiresAtMs = m_clock.nowMs() + issued.lifetimeMs};
    ++m_generation;
    emit userChanged();
    emit refreshTokenChanged();
    co_return issued.uid;
}

QString AuthClient::refreshToken() const
{
    return m_session ? m_session->refreshToken : QString();
}

std::optional<QString> AuthClient::currentUid() const
{
    if (!m_session) {
        return std::nullopt;
    }
    return m_session->uid;
}

QCoro::Task<QString> AuthClient::idToken(bool forceRefresh)
{
    QPointer<AuthClient> self(this);
    if (!m_session) {
        co_return QString();
    }
    if (forceRefresh || m_session->stale || m_clock.nowMs() >= m_session->expiresAtMs - kRefreshMarginMs) {
        co_await refresh();
        if (!self) {
            throw CloudError(codes::Cancelled, QStringLiteral("The auth client was closed."));
        }
    }
    // Looked up again because the session may have changed during the refresh: a sign-out gives
    // "", a new sign-in gives that user's token.
    co_return m_session ? QString(m_session->idToken) : QString();
}

// Renews the ID token in place with a single request, however many callers wait. Only the caller
// that sent the request gets its exception.
QCoro::Task<void> AuthClient::refresh()
{
    QPointer<AuthClient> self(this);
    if (m_refreshing) {
        // One refresh at a time; the others take its outcome from the session.
        co_await qCoro(this, &AuthClient::refreshSettled);
        co_return;
    }
    if (!m_session) {
        co_return;
    }
    // Set before the first suspension, so a caller that arrives while the request runs waits
    // instead of sending a second one.
    m_refreshing = true;
    // Taken before the request and compared after it; the uid would not do, since the same user
    // may have signed out and in again meanwhile.
    const std::uint64_t generation = m_generation;
    const QString refreshToken = m_session->refreshToken;
    const HttpRequest request = refreshTokenRequest(m_settings, refreshToken);
    const QStringList secrets = {refreshToken, m_settings.apiKey};

    HttpAnswer answer;
    try {
        answer = co_await sendHttp(m_network, request, m_settings.defaultDeadline);
    } catch (const CloudError&) {
        // A destroyed client has no flag to lower and nobody to signal. Otherwise both must happen
        // before the rethrow, or the waiting callers would never go on.
        if (self) {
            m_refreshing = false;
            emit refreshSettled();
        }
        throw;
    }
    if (!self) {
        throw CloudError(codes::Cancelled, QStringLiteral("The auth client was closed."));
    }
    // Lowered before the signals below, so that a caller resumed by refreshSettled can start
    // another refresh instead of waiting for a signal already sent.
    m_refreshing = false;
    // A sign-in or sign-out while the request ran makes its answer meaningless.
    const bool sameSession = generation == m_generation && m_session;
    if (answer.status != 200) {
        const CloudError error = refusal(answer, secrets);
        // Signing out comes before refreshSettled, so the waiting callers find no session and get
        // "" rather than the dead token.
        if (sameSession && endsSession(error.code())) {
            signOut();
        }
        emit refreshSettled();
        throw error;
    }
    if (sameSession) {
        const nlohmann::json body = parseObject(answer.body);
        const QString idToken = text(body, "id_token");
        if (!idToken.isEmpty()) {
            const QString previousUid = m_session->uid;
            m_session->idToken = idToken;
            const QString newRefreshToken = text(body, "refresh_token");
            // Settled before userChanged goes out: a listener may sign out and empty m_session,
            // which must not be read after that signal.
            const bool tokenReplaced = !newRefreshToken.isEmpty() && newRefreshToken != m_session->refreshToken;
            if (tokenReplaced) {
                m_session->refreshToken = newRefreshToken;
            }
            m_session->expiresAtMs = m_clock.nowMs() + lifetimeMs(body, "expires_in");
            m_session->stale = false;
            const QString uid = text(body, "user_id");
            if (!uid.isEmpty() && uid != previousUid) {
                m_session->uid = uid;
                emit userChanged();
            }
            if (tokenReplaced) {
                emit refreshTokenChanged();
            }
        }
    }
    emit refreshSettled();
}

// Clears the session first, so listeners already see a signed-out client. The signals go out only
// if there was a user; a second call is silent. An exception that left this noexcept method would
// end the program.
void AuthClient::signOut() noexcept
{
    const bool hadUser = m_session.has_value();
    m_session.reset();
    ++m_generation;
    if (hadUser) {
        try {
            emit userChanged();
            emit refreshTokenChanged();
        } catch (...) {
            // Signing out must not fail because of a listener.
        }
    }
}

void AuthClient::bearerRejected()
{
    if (m_session) {
        // Sends nothing itself: the mark makes the next idToken() refresh whatever the expiry
        // says, and a successful refresh or a new sign-in clears it.
        m_session->stale = true;
    }
}

}  // namespace velbay::cloud
