#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the branch's pending call-centre orders and their acceptance.
class IncomingOrdersScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit IncomingOrdersScreen(Container& container);
};

}  // namespace velbay
