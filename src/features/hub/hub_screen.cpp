/*
 * Passes its container and a fixed name to PlaceholderScreen, nothing more.
 */
#include "features/hub/hub_screen.h"

namespace velbay {

HubScreen::HubScreen(Container& container) : PlaceholderScreen(container, QStringLiteral("HubScreen")) {}

}  // namespace velbay
