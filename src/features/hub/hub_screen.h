#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in for the hub until it is built; choosing a branch leads here.
class HubScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit HubScreen(Container& container);
};

}  // namespace velbay
