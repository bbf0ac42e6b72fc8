#include "features/auth/ui/session_blocked_dialog.h"

#include "features/auth/session_blocked_texts.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"

namespace velbay {

QCoro::Task<void> showSessionBlockedDialog(QWidget* anchor, SessionCheck check, bool isAr)
{
    const SessionBlockedCopy copy = sessionBlockedCopy(check, isAr);
    // Only its button closes it: the cashier must read why.
    const MessageDialogOptions refusal{
        .icon = icons::lock, .iconName = "sessionBlockedLock", .dismissible = false, .action = true};
    co_await showMessageDialog(anchor, copy.title, copy.body, copy.button, refusal);
}

}  // namespace velbay
