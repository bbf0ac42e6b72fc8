#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the list and editor of the branch's kitchen stations.
class KitchenStationsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit KitchenStationsScreen(Container& container);
};

}  // namespace velbay
