#include "features/inventory/ui/inventory_screen.h"

namespace velbay {

InventoryScreen::InventoryScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("InventoryScreen"), texts::hubInventory)
{
}

}  // namespace velbay
