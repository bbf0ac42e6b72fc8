/*
 * A placeholder screen that keeps its own production order for order() to hand out.
 */
#include "features/inventory/ui/factory_screen.h"

namespace velbay {

FactoryScreen::FactoryScreen(Container& container, ProductionOrderModel order, QWidget* parent)
    : PlaceholderScreen(container, QStringLiteral("FactoryScreen"), std::nullopt, parent), m_order(std::move(order))
{
}

}  // namespace velbay
