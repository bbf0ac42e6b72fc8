/*
 * Passes the container and a fixed name to the placeholder base.
 */
#include "features/auth/pin_login_screen.h"

namespace velbay {

PinLoginScreen::PinLoginScreen(Container& container) : PlaceholderScreen(container, QStringLiteral("PinLoginScreen"))
{
}

}  // namespace velbay
