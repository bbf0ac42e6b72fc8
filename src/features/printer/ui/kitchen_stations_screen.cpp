/*
 * Adds nothing to PlaceholderScreen beyond the name and title text it hands over.
 */
#include "features/printer/ui/kitchen_stations_screen.h"

namespace velbay {

KitchenStationsScreen::KitchenStationsScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("KitchenStationsScreen"), texts::hubKitchenStations)
{
}

}  // namespace velbay
