/*
 * Names the screen for its PlaceholderScreen base and adds nothing else.
 */
#include "features/shift/open_shift_screen.h"

namespace velbay {

OpenShiftScreen::OpenShiftScreen(Container& container) : PlaceholderScreen(container, QStringLiteral("OpenShiftScreen")) {}

}  // namespace velbay
