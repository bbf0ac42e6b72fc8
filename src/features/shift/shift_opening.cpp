/*
 * Answers two questions for opening a shift from its arguments alone, keeping no state.
 */
#include "features/shift/shift_opening.h"

#include "shared/l10n/texts.h"

namespace velbay {

bool isCashless(const BranchUser& actor)
{
    // Either permission alone makes the result false, so a cashier with only the card permission
    // is not cashless.
    return !actor.hasPermission(QStringLiteral("pos.payment.cash")) &&
           !actor.hasPermission(QStringLiteral("pos.payment.card"));
}

const TextPair& shiftErrorMessage(const QString& code)
{
    if (code == QLatin1String("already_open")) {
        return texts::shiftAlreadyOpen;
    }
    if (code == QLatin1String("branch_full")) {
        return texts::shiftBranchFull;
    }
    if (code == QLatin1String("offline")) {
        return texts::shiftNeedsInternet;
    }
    if (code == QLatin1String("unauthenticated")) {
        return texts::shiftSessionExpired;
    }
    // Any other code, an empty one included, gets the general text.
    return texts::shiftOpenFailed;
}

}  // namespace velbay
