#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in for the branch picker until it is built; a successful PIN sign-in leads here.
class BranchPickerScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit BranchPickerScreen(Container& container);
};

}  // namespace velbay
