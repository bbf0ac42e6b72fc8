/*
 * Creates the kitchen relay's controller as a child of the wrapper widget, which ties their
 * lifetimes, and then gives it access to the fire service.
 */
#include "features/kitchen/ui/kitchen_relay.h"

#include "features/kitchen/kitchen_relay_controller.h"

namespace velbay {

KitchenRelay::KitchenRelay(PrintingRelay::Parts parts, std::function<KitchenFireService&()> sends, QWidget* child,
                           QWidget* parent)
    : ChildWrapper(QStringLiteral("KitchenRelay"), child, parent), m_controller(new KitchenRelayController(parts, this))
{
    // The function is handed on uncalled.
    m_controller->printMarksOf(std::move(sends));
}

}  // namespace velbay
