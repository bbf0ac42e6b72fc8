#pragma once

#include "shared/widgets/placeholder_screen.h"

class QGridLayout;

namespace velbay {

// Stand-in until it is built: the floor plan of the session's branch. In pick mode it already lets the
// cashier choose a table for the cart: a free, reserved or cleaning table leaves the screen answering its
// TableRow (Navigator::pushForAnswer); a busy one (occupied, bill requested) is refused with a snack bar;
// going back answers nothing.
class TablesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    TablesScreen(Container& container, bool pickMode);

    bool pickMode() const { return m_pickMode; }

private:
    void showTables();

    bool m_pickMode;
    QWidget* m_tables = nullptr;
    QGridLayout* m_grid = nullptr;
};

}  // namespace velbay
