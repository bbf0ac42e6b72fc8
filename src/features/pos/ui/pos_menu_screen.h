#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the selling screen of the session's branch.
class PosMenuScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PosMenuScreen(Container& container);
};

}  // namespace velbay
