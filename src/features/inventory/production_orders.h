#pragma once

// The state the factory screen watches and the two actions it calls, for the signed-in session's tenant.
//
// productionOrderDetailProvider({factoryLocationId, orderId}): the order with its bill of materials;
// productionReportDraftProvider(same key): the pre-filled report lines. Both read again at every change
// of the session and on reload().
//
// FactoryActionNotifier: recalculate, approve and submitReport, with the session's cashier as the approver:
//     co_await factory.recalculate(orderId, approval.recalculatedLines(order.lines));
//     co_await factory.approve(orderId, shortLines);
//     const QString reportId = co_await factory.submitReport(report);
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/loaded_value.h"
#include "features/inventory/inventory_repository.h"
#include "features/inventory/supply_action.h"

namespace velbay {

inline const FamilyProvider<LoadedValue<ProductionOrderDetailModel>, ProductionOrderKey> productionOrderDetailProvider{
    "productionOrderDetailProvider", [](Container& c, const ProductionOrderKey& key) {
        auto& session = c.read(posSessionProvider);
        auto& inventory = c.read(inventoryRepositoryProvider);
        return std::make_unique<LoadedValue<ProductionOrderDetailModel>>(
            [&session, &inventory, key] {
                return inventory.getProductionOrderDetail(session.value().tenantId, key.orderId);
            },
            session);
    }};

inline const FamilyProvider<LoadedValue<QList<ProductionReportLineModel>>, ProductionOrderKey>
    productionReportDraftProvider{"productionReportDraftProvider", [](Container& c, const ProductionOrderKey& key) {
                                      auto& session = c.read(posSessionProvider);
                                      auto& inventory = c.read(inventoryRepositoryProvider);
                                      return std::make_unique<LoadedValue<QList<ProductionReportLineModel>>>(
                                          [&session, &inventory, key] {
                                              return inventory.getProductionReportDraft(session.value().tenantId,
                                                                                        key.orderId);
                                          },
                                          session);
                                  }};

class FactoryActionNotifier : public SupplyActionState {
public:
    FactoryActionNotifier(PosSessionNotifier& session, InventoryRepository& inventory);

    QCoro::Task<void> approve(QString orderId, QList<BomExplosionLineModel> shortLines);
    // Saves the approval's recalculated lines of a still confirmed order, under the session's tenant
    // whatever tenant the order's document names.
    QCoro::Task<void> recalculate(QString orderId, QList<ProductionOrderLineModel> lines);
    // Answers the report's id.
    QCoro::Task<QString> submitReport(ProductionReportModel report);

private:
    PosSessionNotifier& m_session;
    InventoryRepository& m_inventory;
};

inline const Provider<FactoryActionNotifier> factoryActionNotifierProvider{
    "factoryActionNotifierProvider", [](Container& c) {
        return std::make_unique<FactoryActionNotifier>(c.read(posSessionProvider), c.read(inventoryRepositoryProvider));
    }};

}  // namespace velbay
