#include "features/cart/charge_gate.h"

#include "core/repositories/tables_repository.h"

#include <algorithm>

namespace velbay {

ChargeBlock chargeBlockOf(const CartState& cart, const std::vector<TableRow>& tables,
                          const std::optional<OrderRow>& order)
{
    if (!cart.fireOrderId) {
        return ChargeBlock::none;
    }
    if (order && (OrderStatus::isSettled(order->status) || order->status == OrderStatus::onAccount)) {
        return ChargeBlock::settledElsewhere;
    }
    if (!cart.tableId) {
        return ChargeBlock::none;
    }
    const auto table =
        std::find_if(tables.begin(), tables.end(), [&cart](const TableRow& row) { return row.id == *cart.tableId; });
    if (table == tables.end()) {
        return ChargeBlock::none;
    }
    if (table->currentOrderId) {
        return *table->currentOrderId == *cart.fireOrderId ? ChargeBlock::none : ChargeBlock::movedElsewhere;
    }
    // A table that holds no order and is not seated has lost it: freed once it was paid, or left to be
    // cleaned when its order moved on.
    switch (TableStatusWire::fromWire(table->status)) {
    case TableStatus::occupied:
    case TableStatus::billRequested:
        return ChargeBlock::none;
    case TableStatus::free:
        return ChargeBlock::settledElsewhere;
    case TableStatus::reserved:
    case TableStatus::cleaning:
        break;
    }
    return ChargeBlock::movedElsewhere;
}

}  // namespace velbay
