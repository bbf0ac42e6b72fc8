/*
 * Shows one message dialog in Arabic or English, as isAr says, and finishes when that dialog does.
 */
#include "features/auth/ui/wrong_app_dialog.h"

#include "shared/l10n/app_localizations.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"

namespace velbay {

QCoro::Task<void> showWrongAppDialog(QWidget* anchor, bool isAr)
{
    const AppLocalizations& text = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    // .dismissible is left at its default here, unlike in the session refusal, which sets it to
    // false.
    const MessageDialogOptions refusal{.icon = icons::deviceOff, .iconName = "wrongAppIcon", .action = true};
    co_await showMessageDialog(anchor, text(texts::captainTitle), text(texts::captainBody), text(texts::captainOk),
                               refusal);
}

}  // namespace velbay
