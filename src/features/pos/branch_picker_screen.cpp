/*
 * Passes the container and a fixed screen name to the base.
 */
#include "features/pos/branch_picker_screen.h"

namespace velbay {

BranchPickerScreen::BranchPickerScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("BranchPickerScreen"))
{
}

}  // namespace velbay
