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

OrderRequestNotifier::OrderRequestNotifier(PosSessionNotifier& session, SupplyRepository& supply)
    : StateHolder(AsyncValue<std::monostate>::ready({})), m_session(session), m_supply(supply)
{
}

QCoro::Task<OrderRequestModel> OrderRequestNotifier::create(OrderRequestParams params)
{
    setValue(AsyncValue<std::monostate>::loading());
    const PosSession session = m_session.value();
    try {
        // Named first: GCC 12 destroys a braced temporary written inside a co_await twice.
        NewOrderRequest request{.tenantId = session.tenantId,
                                .branchId = params.branchId,
                                .createdBy = session.cashierId,
                                .bufferPct = params.bufferPct,
                                .orderPeriod = params.orderPeriod,
                                .periodEndMs = params.periodEndMs,
                                .periodStartMs = params.periodStartMs,
                                .suggestionBasis = params.suggestionBasis};
        OrderRequestModel made = co_await m_supply.createOrderRequest(std::move(request));
        setValue(AsyncValue<std::monostate>::ready({}));
        co_return made;
    } catch (...) {
        fail(std::current_exception());
        throw;
    }
}

QCoro::Task<void> OrderRequestNotifier::save(QString requestId, QList<OrderRequestLineModel> lines,
                                             OrderRequestStatus status)
{
    setValue(AsyncValue<std::monostate>::loading());
    const QString tenantId = m_session.value().tenantId;
    try {
        co_await m_supply.updateOrderRequest(tenantId, requestId, std::move(lines), status);
        setValue(AsyncValue<std::monostate>::ready({}));
    } catch (...) {
        fail(std::current_exception());
        throw;
    }
}

void OrderRequestNotifier::fail(const std::exception_ptr& error)
{
    QString message = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        message = QString::fromUtf8(known.what());
    } catch (...) {
    }
    setValue(AsyncValue<std::monostate>::failed(message));
}

}  // namespace velbay
