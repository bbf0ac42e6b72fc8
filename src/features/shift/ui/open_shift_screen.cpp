#include "features/shift/ui/open_shift_screen.h"

namespace velbay {

OpenShiftScreen::OpenShiftScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("OpenShiftScreen"), texts::hubOpenShift)
{
}

}  // namespace velbay
