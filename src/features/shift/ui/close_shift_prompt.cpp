#include "features/shift/ui/close_shift_prompt.h"

#include "shared/widgets/navigator.h"
#include "shared/widgets/placeholder_screen.h"

namespace velbay {

QCoro::Task<void> promptCloseShift(Screen* context, Container& container, ShiftRow shift)
{
    Q_UNUSED(shift);
    if (context == nullptr || !context->guard() || context->navigator() == nullptr) {
        co_return;
    }
    context->navigator()->push(new PlaceholderScreen(container, QStringLiteral("CloseShiftScreen")));
}

}  // namespace velbay
