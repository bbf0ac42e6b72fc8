#include "features/kitchen/ui/kitchen_relay.h"

#include "features/kitchen/kitchen_relay_controller.h"

namespace velbay {

KitchenRelay::KitchenRelay(Container& container, QWidget* child, QWidget* parent)
    : ChildWrapper(QStringLiteral("KitchenRelay"), child, parent),
      m_controller(new KitchenRelayController(PrintingRelay::Parts::of(container), this))
{
    // What the last run's sends left marked prints at the first delivery after the start.
    m_controller->printMarksOf(
        [&container]() -> KitchenFireService& { return container.read(kitchenFireServiceProvider); });
}

}  // namespace velbay
