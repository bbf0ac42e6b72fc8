#pragma once

#include "features/auth/pin_sign_in.h"
#include "shared/l10n/texts.h"

#include <QString>

namespace velbay {

// What a refused PIN sign-in says to the cashier, in the language of `text`, by the refusal's status: the
// PIN screen under the keypad, and the till when the cloud's late answer signs out a cashier it had let in
// offline.
QString signInRefusalText(const AppLocalizations& text, const PinSignInException& refusal);

}  // namespace velbay
