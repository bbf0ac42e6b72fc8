#include "features/auth/sign_in_refusal_text.h"

#include <QHash>

namespace velbay {

QString signInRefusalText(const AppLocalizations& text, const PinSignInException& refusal)
{
    // The till speaks its own language: the transport's or the service's words (often English, often
    // technical) are in the diagnostics log already.
    static const QHash<QString, const TextPair*> byStatus = {
        {QStringLiteral("permission-denied"), &texts::pinWrong},
        {QStringLiteral("not-found"), &texts::pinUnknownRestaurant},
        {QStringLiteral("unavailable"), &texts::pinCloudUnreachable},
        {QStringLiteral("deadline-exceeded"), &texts::pinTimedOut},
        {QStringLiteral("resource-exhausted"), &texts::pinTooManyAttempts},
    };
    return text(*byStatus.value(refusal.status(), &texts::pinSignInFailed));
}

}  // namespace velbay
