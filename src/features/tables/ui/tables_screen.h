#pragma once

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// Stand-in until it is built: the floor plan of the session's branch. In pick mode it only lets the
// cashier choose a table; otherwise it offers the tables' own actions.
class TablesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    TablesScreen(Container& container, bool pickMode);

    bool pickMode() const { return m_pickMode; }

private:
    bool m_pickMode;
};

}  // namespace velbay
