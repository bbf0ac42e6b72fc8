#include "features/supply/order_requests.h"

namespace velbay {

OrderRequestsList::OrderRequestsList(PosSessionNotifier& session, SupplyRepository& supply, QString branchId,
                                     std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_supply(supply),
      m_branchId(std::move(branchId)),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void OrderRequestsList::build(BuildScope& scope)
{
    using Value = AsyncValue<QList<OrderRequestModel>>;
    const QString tenantId = m_session.value().tenantId;
    if (tenantId.isEmpty() || m_branchId.isEmpty()) {
        setValue(Value::ready({}));
        return;
    }
    setValue(Value::loading());
    const Guard alive(&scope);
    const auto delivered = [this, alive](QList<OrderRequestModel> requests) {
        if (alive) {
            setValue(Value::ready(std::move(requests)));
        }
    };
    const auto failed = [this, alive](const QString& message) {
        if (alive) {
            setValue(Value::failed(message));
        }
    };
    try {
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_supply.watchOrderRequests(tenantId, m_branchId, m_pollInterval, delivered, failed)));
    } catch (const std::exception& error) {
        // No cloud on this till, or a tenant id that cannot name a document.
        setValue(Value::failed(QString::fromUtf8(error.what())));
    }
}

OrderRequestWindow orderRequestWindow(PurchaseCycle orderPeriod, std::int64_t nowMs)
{
    constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;
    std::int64_t days = 7;
    switch (orderPeriod) {
    case PurchaseCycle::daily:
        days = 1;
        break;
    case PurchaseCycle::monthly:
        days = 30;
        break;
    case PurchaseCycle::weekly:
        break;
    }
    return {.startMs = nowMs - days * dayMs, .endMs = nowMs};
}

OrderRequestNotifier::OrderRequestNotifier(PosSessionNotifier& session, SupplyRepository& supply, Clock& clock)
    : m_session(session), m_supply(supply), m_clock(clock)
{
}

QCoro::Task<SupplyOutcome<OrderRequestModel>> OrderRequestNotifier::create(OrderRequestParams params)
{
    const PosSession session = m_session.value();
    const OrderRequestWindow window = orderRequestWindow(params.orderPeriod, m_clock.nowMs());
    // Named first: GCC 12 destroys a braced temporary written inside a co_await twice.
    NewOrderRequest request{.tenantId = session.tenantId,
                            .branchId = params.branchId,
                            .createdBy = session.cashierId,
                            .bufferPct = params.bufferPct,
                            .orderPeriod = params.orderPeriod,
                            .periodEndMs = window.endMs,
                            .periodStartMs = window.startMs,
                            .suggestionBasis = params.suggestionBasis};
    auto creating = m_supply.createOrderRequest(std::move(request));
    co_return co_await track(std::move(creating));
}

QCoro::Task<SupplyOutcome<>> OrderRequestNotifier::save(QString requestId, QList<OrderRequestLineModel> lines,
                                                        OrderRequestStatus status)
{
    const QString tenantId = m_session.value().tenantId;
    auto saving = m_supply.updateOrderRequest(tenantId, std::move(requestId), std::move(lines), status);
    co_return co_await track(std::move(saving));
}

}  // namespace velbay
