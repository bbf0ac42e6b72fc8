#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the branch's printer configuration.
class PrinterSetupScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PrinterSetupScreen(Container& container);
};

}  // namespace velbay
