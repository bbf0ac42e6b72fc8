/*
 * Mirrors the auth client's refresh token into one JSON preference entry and gives it back only
 * for the tenant and user it was stored with. Writing is driven by the client's token signal,
 * reading by tokenFor. Neither side caches, so that entry is all they share.
 */
#include "features/auth/kept_cloud_session.h"

#include "core/diag/diag_log.h"

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

// An absent key and a value of another type both give an empty string, so a damaged entry fails
// the checks in tokenFor instead of throwing.
QString keptText(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

KeptCloudSession::KeptCloudSession(Preferences& preferences, cloud::AuthClient& auth, PosSessionNotifier& session)
    : m_preferences(preferences), m_auth(auth), m_session(session)
{
    connect(&m_auth, &cloud::AuthClient::refreshTokenChanged, this, &KeptCloudSession::keep);
    // The client may already hold a token announced before the connection existed, so it is picked
    // up once by hand.
    keep();
}

std::optional<QString> KeptCloudSession::tokenFor(const QString& tenantId, const QString& uid) const
{
    const std::optional<QString> stored = m_preferences.string(kPreferenceKey);
    if (!stored || tenantId.isEmpty() || uid.isEmpty()) {
        return std::nullopt;
    }
    const std::string bytes = stored->toStdString();
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and ends in nullopt below.
    const nlohmann::json kept = nlohmann::json::parse(bytes, nullptr, false);
    if (!kept.is_object() || keptText(kept, "tenantId") != tenantId || keptText(kept, "uid") != uid) {
        return std::nullopt;
    }
    const QString token = keptText(kept, "refreshToken");
    return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
}

void KeptCloudSession::forget() noexcept
{
    try {
        m_preferences.remove(kPreferenceKey);
    } catch (const std::exception&) {
        diagLog(QStringLiteral("kept cloud session could not be forgotten"));
    }
}

void KeptCloudSession::keep()
{
    // A sign-out leaves the last token where it is: it is what an offline sign-in needs later.
    const std::optional<QString> uid = m_auth.currentUid();
    const QString token = m_auth.refreshToken();
    const QString tenantId = m_session.value().tenantId;
    if (!uid || token.isEmpty() || tenantId.isEmpty()) {
        return;
    }
    const nlohmann::json kept{
        {"tenantId", tenantId.toStdString()}, {"uid", uid->toStdString()}, {"refreshToken", token.toStdString()}};
    try {
        m_preferences.setString(kPreferenceKey, QString::fromStdString(kept.dump()));
    } catch (const PreferencesError&) {
        // The session goes on; only a later renewal without a PIN is lost.
        diagLog(QStringLiteral("kept cloud session could not be written"));
    }
}

}  // namespace velbay
