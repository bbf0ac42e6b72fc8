#include "features/pos/ui/pos_menu_screen.h"

namespace velbay {

PosMenuScreen::PosMenuScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("PosMenuScreen"), texts::sellingTitle)
{
}

}  // namespace velbay
