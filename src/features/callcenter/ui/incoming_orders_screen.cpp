#include "features/callcenter/ui/incoming_orders_screen.h"

namespace velbay {

IncomingOrdersScreen::IncomingOrdersScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("IncomingOrdersScreen"), texts::hubIncomingOrders)
{
}

}  // namespace velbay
