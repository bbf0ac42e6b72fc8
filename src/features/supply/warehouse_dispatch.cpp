#include "features/supply/warehouse_dispatch.h"

namespace velbay {

QCoro::Task<QList<WarehouseRecord>> readWarehouses(SupplyRepository& supply, QString tenantId)
{
    if (tenantId.isEmpty()) {
        co_return QList<WarehouseRecord>{};
    }
    co_return co_await supply.listWarehouses(std::move(tenantId));
}

QCoro::Task<std::map<QString, WarehouseLevel>> readWarehouseLevels(SupplyRepository& supply, QString tenantId,
                                                                   QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return std::map<QString, WarehouseLevel>{};
    }
    co_return co_await supply.getWarehouseLevels(std::move(tenantId), std::move(warehouseId));
}

QCoro::Task<ConsolidatedOrderRequests> readConsolidation(SupplyRepository& supply, QString tenantId,
                                                         QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return ConsolidatedOrderRequests{};
    }
    co_return co_await supply.getConsolidatedOrderRequests(std::move(tenantId), std::move(warehouseId));
}

WarehouseDispatchNotifier::WarehouseDispatchNotifier(PosSessionNotifier& session, SupplyRepository& supply,
                                                     SupplyChanges& changes)
    : m_session(session), m_supply(supply), m_changes(changes)
{
}

QCoro::Task<SupplyOutcome<WarehouseDispatchResult>> WarehouseDispatchNotifier::confirm(
    QString warehouseId, QList<ProductionOrderLineModel> productionLines, QList<PurchaseOrderLineModel> purchaseLines,
    QList<CountedRequest> sourceRequests)
{
    const PosSession session = m_session.value();
    auto dispatching =
        m_supply.confirmWarehouseDispatch(session.tenantId, warehouseId, session.cashierId, std::move(purchaseLines),
                                          std::move(productionLines), std::move(sourceRequests));
    SupplyOutcome<WarehouseDispatchResult> made = co_await track(std::move(dispatching));
    if (made.done()) {
        emit m_changes.warehouseDispatched(warehouseId);
    }
    co_return made;
}

}  // namespace velbay
