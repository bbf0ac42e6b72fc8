#pragma once

#include "features/kitchen/kitchen_fire_service.h"
#include "features/kitchen/printing_relay.h"
#include "shared/widgets/child_wrapper.h"

#include <functional>

namespace velbay {

class KitchenRelayController;

// Shows its child unchanged and, for as long as it exists, prints the branch's unprinted kitchen items on
// this till when the designated printing device rule lets it (KitchenRelayController does the work, with
// `parts`). The tickets the last run's sends left marked print with the first delivery after the start,
// through the service `sends` answers. The root window places it around the bill relay.
class KitchenRelay : public ChildWrapper {
    Q_OBJECT
public:
    KitchenRelay(PrintingRelay::Parts parts, std::function<KitchenFireService&()> sends, QWidget* child,
                 QWidget* parent = nullptr);

    KitchenRelayController& controller() const { return *m_controller; }

private:
    KitchenRelayController* m_controller;
};

}  // namespace velbay
