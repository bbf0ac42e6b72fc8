#pragma once

#include "features/kitchen/printing_relay.h"
#include "shared/widgets/child_wrapper.h"

namespace velbay {

class BillRelayController;

// Shows its child unchanged and, for as long as it exists, prints the branch's bill requests on this till
// when the designated printing device rule lets it (BillRelayController does the work, with `parts`). The
// root window places it innermost, around the navigator.
class BillRelay : public ChildWrapper {
    Q_OBJECT
public:
    BillRelay(PrintingRelay::Parts parts, QWidget* child, QWidget* parent = nullptr);

    BillRelayController& controller() const { return *m_controller; }

private:
    BillRelayController* m_controller;
};

}  // namespace velbay
