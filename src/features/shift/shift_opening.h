#pragma once

// The rules of the open-shift screen that need no window.
#include "core/session/branch_user.h"
#include "shared/l10n/app_localizations.h"

#include <QString>

namespace velbay {

// A cashier who may take neither cash nor card payments counts no cash: their shifts open with 0.
bool isCashless(const BranchUser& actor);

// What the open-shift screen says when the cloud refuses an opening, by the refusal's code.
const TextPair& shiftErrorMessage(const QString& code);

}  // namespace velbay
