#pragma once

#include "core/state/container.h"
#include "shared/widgets/child_wrapper.h"

namespace velbay {

class KitchenRelayController;

// Shows its child unchanged and, for as long as it exists, prints the branch's unprinted kitchen items on
// this till when the designated printing device rule lets it (KitchenRelayController does the work). The
// root window places it around the bill relay.
class KitchenRelay : public ChildWrapper {
    Q_OBJECT
public:
    KitchenRelay(Container& container, QWidget* child, QWidget* parent = nullptr);

    KitchenRelayController& controller() const { return *m_controller; }

private:
    KitchenRelayController* m_controller;
};

}  // namespace velbay
