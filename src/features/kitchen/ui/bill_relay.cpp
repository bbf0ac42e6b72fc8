#include "features/kitchen/ui/bill_relay.h"

#include "features/kitchen/bill_relay_controller.h"

namespace velbay {

BillRelay::BillRelay(Container& container, QWidget* child, QWidget* parent)
    : ChildWrapper(QStringLiteral("BillRelay"), child, parent),
      m_controller(new BillRelayController(PrintingRelay::Parts::of(container), this))
{
}

}  // namespace velbay
