#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the opening cash of a new shift, which then gives way to the selling screen.
class OpenShiftScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit OpenShiftScreen(Container& container);
};

}  // namespace velbay
