#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the inventory home of the session's branch.
class InventoryScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InventoryScreen(Container& container);
};

}  // namespace velbay
