#pragma once

#include "features/inventory/production_order_model.h"
#include "shared/widgets/placeholder_screen.h"

namespace velbay {

// The factory's view of one production order, opened from the warehouse's production orders with the
// order as it was listed there.
class FactoryScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    FactoryScreen(Container& container, ProductionOrderModel order, QWidget* parent = nullptr);

    const ProductionOrderModel& order() const { return m_order; }

private:
    ProductionOrderModel m_order;
};

}  // namespace velbay
