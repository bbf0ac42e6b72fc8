#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay::backend {

// Signs and checks JSON Web Tokens with HMAC-SHA256 under the back end's own key. Only tokens this back
// end signed pass: any other algorithm (including an unsigned "none") is refused.
class TokenSigner {
public:
    // The key comes from a setting; an empty key is refused by the settings before this is built.
    explicit TokenSigner(QByteArray key);

    QString sign(const nlohmann::ordered_json& claims) const;
    // The claims of a well-formed token with a valid signature, or nothing. Expiry, audience and
    // issuer are the caller's to check.
    std::optional<nlohmann::json> verify(const QString& token) const;

private:
    QByteArray signature(const QByteArray& signingInput) const;

    QByteArray m_key;
};

}  // namespace velbay::backend
