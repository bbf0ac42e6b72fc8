/*
 * Creates the bill relay's controller as a child of the wrapper widget, so Qt deletes it together
 * with the wrapper.
 */
#include "features/kitchen/ui/bill_relay.h"

#include "features/kitchen/bill_relay_controller.h"

namespace velbay {

BillRelay::BillRelay(PrintingRelay::Parts parts, QWidget* child, QWidget* parent)
    : ChildWrapper(QStringLiteral("BillRelay"), child, parent), m_controller(new BillRelayController(parts, this))
{
}

}  // namespace velbay
