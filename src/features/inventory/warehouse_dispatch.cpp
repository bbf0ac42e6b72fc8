/*
 * Reads warehouse data and confirms a dispatch, passing the work to the inventory repository. The
 * read functions answer an empty id with an empty result and make no repository call. The
 * repository is taken by reference, so it must outlive any task still running.
 */
#include "features/inventory/warehouse_dispatch.h"

namespace velbay {

QCoro::Task<QList<WarehouseRecord>> readWarehouses(InventoryRepository& inventory, QString tenantId)
{
    if (tenantId.isEmpty()) {
        co_return QList<WarehouseRecord>{};
    }
    co_return co_await inventory.listWarehouses(std::move(tenantId));
}

QCoro::Task<std::map<QString, WarehouseLevel>> readWarehouseLevels(InventoryRepository& inventory, QString tenantId,
                                                                   QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return std::map<QString, WarehouseLevel>{};
    }
    co_return co_await inventory.getWarehouseLevels(std::move(tenantId), std::move(warehouseId));
}

// Both ids are needed: a tenant with no warehouse chosen yet gets an empty consolidation, not an
// error.
QCoro::Task<ConsolidatedOrderRequests> readConsolidation(InventoryRepository& inventory, QString tenantId,
                                                         QString warehouseId)
{
    if (tenantId.isEmpty() || warehouseId.isEmpty()) {
        co_return ConsolidatedOrderRequests{};
    }
    co_return co_await inventory.getConsolidatedOrderRequests(std::move(tenantId), std::move(warehouseId));
}

WarehouseDispatchNotifier::WarehouseDispatchNotifier(PosSessionNotifier& session, InventoryRepository& inventory)
    : m_session(session), m_inventory(inventory)
{
}

// Tenant and cashier come from a copy of the session taken when the task runs, so a later session
// change doesn't alter this dispatch. Purchase lines go to the repository ahead of production
// lines, the reverse of this method's own parameters.
QCoro::Task<WarehouseDispatchResult> WarehouseDispatchNotifier::confirm(QString warehouseId,
                                                                        QList<ProductionOrderLineModel> productionLines,
                                                                        QList<PurchaseOrderLineModel> purchaseLines,
                                                                        QList<CountedRequest> sourceRequests)
{
    const PosSession session = m_session.value();
    co_return co_await track(m_inventory.confirmWarehouseDispatch(
        session.tenantId, std::move(warehouseId), session.cashierId, std::move(purchaseLines),
        std::move(productionLines), std::move(sourceRequests)));
}

}  // namespace velbay
