#include "features/tables/ui/tables_screen.h"

namespace velbay {

TablesScreen::TablesScreen(Container& container, bool pickMode)
    : PlaceholderScreen(container, QStringLiteral("TablesScreen"), texts::hubTables), m_pickMode(pickMode)
{
}

}  // namespace velbay
