#include "features/kitchen/ui/kitchen_relay.h"

#include "features/kitchen/kitchen_relay_controller.h"

namespace velbay {

KitchenRelay::KitchenRelay(Container& container, QWidget* child, QWidget* parent)
    : ChildWrapper(QStringLiteral("KitchenRelay"), child, parent),
      m_controller(new KitchenRelayController(PrintingRelay::Parts::of(container), this))
{
    // The till's start prints what its last run's sends left marked.
    m_controller->printMarksOf(container.read(kitchenFireServiceProvider));
}

}  // namespace velbay
