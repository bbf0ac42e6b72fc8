#include "features/supply/production_orders.h"

namespace velbay {

FactoryActionNotifier::FactoryActionNotifier(PosSessionNotifier& session, SupplyRepository& supply)
    : m_session(session), m_supply(supply)
{
}

QCoro::Task<SupplyOutcome<>> FactoryActionNotifier::approve(QString orderId, QList<BomExplosionLineModel> shortLines)
{
    const PosSession session = m_session.value();
    auto approving =
        m_supply.approveProductionOrder(session.tenantId, std::move(orderId), session.cashierId, std::move(shortLines));
    co_return co_await track(std::move(approving));
}

QCoro::Task<SupplyOutcome<>> FactoryActionNotifier::recalculate(QString orderId, QList<ProductionOrderLineModel> lines)
{
    const QString tenantId = m_session.value().tenantId;
    auto saving = m_supply.updateProductionOrderLines(tenantId, std::move(orderId), std::move(lines));
    co_return co_await track(std::move(saving));
}

QCoro::Task<SupplyOutcome<QString>> FactoryActionNotifier::submitReport(ProductionReportModel report)
{
    const QString tenantId = m_session.value().tenantId;
    auto submitting = m_supply.submitProductionReport(tenantId, std::move(report));
    co_return co_await track(std::move(submitting));
}

}  // namespace velbay
