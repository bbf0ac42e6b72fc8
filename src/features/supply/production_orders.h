#pragma once

// The state the factory screen watches and the two actions it calls, for the signed-in session's tenant.
//
// productionOrderDetailProvider({factoryLocationId, orderId}): the order with its bill of materials;
// productionReportDraftProvider(same key): the pre-filled report lines. Both read again at every change
// of the session and on reload().
//
// FactoryActionNotifier: recalculate, approve and submitReport, with the session's cashier as the approver,
// each answering its outcome (supply_action.h): refused when the order is no longer confirmed (or in
// progress, for a report), failed for anything else:
//     co_await factory.recalculate(orderId, approval.recalculatedLines(order.lines));
//     co_await factory.approve(orderId, shortLines);
//     const SupplyOutcome<QString> report = co_await factory.submitReport(report);  // the report's id
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/loaded_value.h"
#include "features/supply/supply_action.h"
#include "features/supply/supply_changes.h"
#include "features/supply/supply_repository.h"

namespace velbay {

inline const FamilyProvider<LoadedValue<ProductionOrderDetailModel>, ProductionOrderKey> productionOrderDetailProvider{
    "productionOrderDetailProvider", [](Container& c, const ProductionOrderKey& key) {
        auto& session = c.read(posSessionProvider);
        auto& supply = c.read(supplyRepositoryProvider);
        return std::make_unique<LoadedValue<ProductionOrderDetailModel>>(
            [&session, &supply, key] { return supply.getProductionOrderDetail(session.value().tenantId, key.orderId); },
            session);
    }};

inline const FamilyProvider<LoadedValue<QList<ProductionReportLineModel>>, ProductionOrderKey>
    productionReportDraftProvider{"productionReportDraftProvider", [](Container& c, const ProductionOrderKey& key) {
                                      auto& session = c.read(posSessionProvider);
                                      auto& supply = c.read(supplyRepositoryProvider);
                                      return std::make_unique<LoadedValue<QList<ProductionReportLineModel>>>(
                                          [&session, &supply, key] {
                                              return supply.getProductionReportDraft(session.value().tenantId,
                                                                                     key.orderId);
                                          },
                                          session);
                                  }};

class FactoryActionNotifier : public SupplyActionState {
public:
    FactoryActionNotifier(PosSessionNotifier& session, SupplyRepository& supply, SupplyChanges& changes);

    QCoro::Task<SupplyOutcome<>> approve(QString orderId, QList<BomExplosionLineModel> shortLines);
    // Saves the approval's recalculated lines of a still confirmed order, under the session's tenant
    // whatever tenant the order's document names.
    QCoro::Task<SupplyOutcome<>> recalculate(QString orderId, QList<ProductionOrderLineModel> lines);
    // Done with the report's id.
    QCoro::Task<SupplyOutcome<QString>> submitReport(ProductionReportModel report);

private:
    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
    SupplyChanges& m_changes;
};

inline const Provider<FactoryActionNotifier> factoryActionNotifierProvider{
    "factoryActionNotifierProvider", [](Container& c) {
        return std::make_unique<FactoryActionNotifier>(c.read(posSessionProvider), c.read(supplyRepositoryProvider),
                                                       c.read(supplyChangesProvider));
    }};

}  // namespace velbay
