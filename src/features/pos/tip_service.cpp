/*
 * Records a tip for the signed-in cashier under a freshly generated id and turns a std::exception
 * from building or awaiting the write into the failed outcome, so callers look at the kind instead
 * of catching.
 */
#include "features/pos/tip_service.h"

namespace velbay {

QCoro::Task<TipOutcome> TipService::addTip(QString shiftId, Piastres amount)
{
    const PosSession session = m_session.value();
    try {
        auto adding = m_finance.addTip({.amountPiastres = amount,
                                        .byName = session.cashierName,
                                        .id = cloud::newAutoId(),
                                        .shiftId = shiftId,
                                        .tenantId = session.tenantId});
        co_await std::move(adding);
    } catch (const std::exception&) {
        co_return TipOutcome{.kind = TipOutcome::Kind::failed};
    }
    co_return TipOutcome{.kind = TipOutcome::Kind::added};
}

}  // namespace velbay
