/*
 * Builds and checks tokens of the form header.payload.signature, each part in unpadded base64url.
 * sign() and verify() share signature(), which runs over the encoded text of the first two parts.
 * verify() tests the part count, the header's algorithm and the signature, in that order, before
 * it reads the payload.
 */
#include "local-backend/token_signer.h"

#include "local-backend/json_depth.h"

#include "core/utils/constant_time.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace velbay::backend {
namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const std::string& json)
{
    return QByteArray::fromStdString(json).toBase64(kBase64Url);
}

std::optional<nlohmann::json> decodePart(const QByteArray& part)
{
    // Without the abort flag Qt skips characters outside the alphabet, so different texts could
    // decode to the same part.
    const auto decoded = QByteArray::fromBase64Encoding(part, kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !jsonNestsWithin(decoded.decoded)) {
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    auto json = nlohmann::json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}
}  // namespace

TokenSigner::TokenSigner(QByteArray key) : m_key(std::move(key)) {}

QByteArray TokenSigner::signature(const QByteArray& signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

QString TokenSigner::sign(const nlohmann::ordered_json& claims) const
{
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signingInput = encodePart(header.dump()) + '.' + encodePart(claims.dump());
    return QString::fromLatin1(signingInput + '.' + signature(signingInput));
}

std::optional<nlohmann::json> TokenSigner::verify(const QString& token) const
{
    const QByteArray raw = token.toLatin1();
    const auto parts = raw.split('.');
    if (parts.size() != 3 || parts[2].isEmpty()) {
        return std::nullopt;
    }
    const auto header = decodePart(parts[0]);
    if (!header) {
        return std::nullopt;
    }
    const auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256") {
        return std::nullopt;
    }
    // Signs the parts as received, not JSON written out again, since another key order or spacing
    // would give a different signature.
    if (!equalInConstantTime(signature(parts[0] + '.' + parts[1]), parts[2])) {
        return std::nullopt;
    }
    // The claims are decoded only here, after the signature has matched.
    return decodePart(parts[1]);
}

}  // namespace velbay::backend
