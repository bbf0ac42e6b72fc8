/*
 * Runs the factory's actions under the session's tenant: each starts a repository call, awaits it
 * through track, which holds the running state and turns exceptions into an outcome, and returns
 * that outcome. Approving and reporting also announce the order's new status, but only once done.
 */
#include "features/supply/production_orders.h"

namespace velbay {

FactoryActionNotifier::FactoryActionNotifier(PosSessionNotifier& session, SupplyRepository& supply,
                                             SupplyChanges& changes)
    : m_session(session), m_supply(supply), m_changes(changes)
{
}

QCoro::Task<SupplyOutcome<>> FactoryActionNotifier::approve(QString orderId, QList<BomExplosionLineModel> shortLines)
{
    // A copy, so tenant and approver come from one session even if it changes while the call is
    // awaited.
    const PosSession session = m_session.value();
    auto approving =
        m_supply.approveProductionOrder(session.tenantId, orderId, session.cashierId, std::move(shortLines));
    SupplyOutcome<> approved = co_await track(std::move(approving));
    if (approved.done()) {
        emit m_changes.productionOrderMoved(orderId, ProductionOrderStatus::inProgress);
    }
    co_return approved;
}

QCoro::Task<SupplyOutcome<>> FactoryActionNotifier::recalculate(QString orderId, QList<ProductionOrderLineModel> lines)
{
    const QString tenantId = m_session.value().tenantId;
    auto saving = m_supply.updateProductionOrderLines(tenantId, std::move(orderId), std::move(lines));
    // No announcement follows, since only lines are saved and productionOrderMoved carries a
    // status; hence orderId can be moved away above.
    co_return co_await track(std::move(saving));
}

QCoro::Task<SupplyOutcome<QString>> FactoryActionNotifier::submitReport(ProductionReportModel report)
{
    const QString tenantId = m_session.value().tenantId;
    // Taken before the report is moved into the call, because the announcement below still needs
    // it.
    const QString orderId = report.productionOrderId;
    auto submitting = m_supply.submitProductionReport(tenantId, std::move(report));
    SupplyOutcome<QString> submitted = co_await track(std::move(submitting));
    if (submitted.done()) {
        emit m_changes.productionOrderMoved(orderId, ProductionOrderStatus::completed);
    }
    co_return submitted;
}

}  // namespace velbay
