#pragma once

#include "core/cloud/status_exception.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace velbay {

// Who the "pinSignIn" function signed in, from its answer and the claims it minted.
struct PinSignInResult {
    QString uid;
    QString tenantId;  // the claims' tenant, or the tenant asked for when the claims name none
    QString roleId;
    QStringList branchIds;
    QStringList permissions;
    QString name;

    friend bool operator==(const PinSignInResult&, const PinSignInResult&) = default;
};

// The one failure of a PIN sign-in: a lower-cased status code and a message fit to show. Neither ever
// holds the PIN or a token.
class PinSignInException : public StatusException {
public:
    PinSignInException(QString status, QString message)
        : StatusException(QLatin1String("PinSignInException"), std::move(status), std::move(message))
    {
    }
};

namespace pin_sign_in {

inline const QString kMalformedResponse = QStringLiteral("malformed-response");
// The PIN of someone other than the cashier it was asked for.
inline const QString kOtherCashier = QStringLiteral("other-cashier");
inline const QString kIncompleteMessage = QStringLiteral("pinSignIn returned an incomplete response.");

struct Answer {
    QString customToken;  // held in memory only, for the one exchange with the auth service
    PinSignInResult result;
};

// The "result" member of a 200 answer. "token", "uid" (texts) and "claims" (an object) must be there;
// a member of the wrong JSON type counts as missing rather than being guessed at. Throws
// PinSignInException("malformed-response", "pinSignIn returned an incomplete response.").
Answer parseResult(const nlohmann::json& result, const QString& tenantAsked);

}  // namespace pin_sign_in
}  // namespace velbay
