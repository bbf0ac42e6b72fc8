#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in for the PIN sign-in screen until it is built; the splash and the device setup lead here.
class PinLoginScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PinLoginScreen(Container& container);
};

}  // namespace velbay
