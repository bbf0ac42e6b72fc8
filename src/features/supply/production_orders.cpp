#include "features/supply/production_orders.h"

namespace velbay {

FactoryActionNotifier::FactoryActionNotifier(PosSessionNotifier& session, SupplyRepository& supply)
    : m_session(session), m_supply(supply)
{
}

QCoro::Task<void> FactoryActionNotifier::approve(QString orderId, QList<BomExplosionLineModel> shortLines)
{
    const PosSession session = m_session.value();
    co_await track(m_supply.approveProductionOrder(session.tenantId, std::move(orderId), session.cashierId,
                                                   std::move(shortLines)));
}

QCoro::Task<void> FactoryActionNotifier::recalculate(QString orderId, QList<ProductionOrderLineModel> lines)
{
    const QString tenantId = m_session.value().tenantId;
    co_await track(m_supply.updateProductionOrderLines(tenantId, std::move(orderId), std::move(lines)));
}

QCoro::Task<QString> FactoryActionNotifier::submitReport(ProductionReportModel report)
{
    const QString tenantId = m_session.value().tenantId;
    co_return co_await track(m_supply.submitProductionReport(tenantId, std::move(report)));
}

}  // namespace velbay
