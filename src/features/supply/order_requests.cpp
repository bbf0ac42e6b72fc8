/*
 * Keeps a live list of one branch's order requests and carries out creating and saving them. Each
 * build of the list starts a watch on the repository, whose callbacks set the shown value. Create
 * and save take the tenant from the session, wait for the repository, and announce a success
 * through the shared SupplyChanges. The list hears that signal, patches what it shows and builds
 * again, so the notifier and the list need no reference to each other.
 */
#include "features/supply/order_requests.h"

#include <algorithm>

namespace velbay {

OrderRequestsList::OrderRequestsList(PosSessionNotifier& session, SupplyRepository& supply, QString branchId,
                                     std::chrono::milliseconds pollInterval, SupplyChanges& changes)
    : m_session(session),
      m_supply(supply),
      m_branchId(std::move(branchId)),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    // m_builds is declared last, so it is constructed after, and destroyed before, the members
    // that build reads.
    m_builds.dependOn(session);
    m_builds.rebuild();
    connect(&changes, &SupplyChanges::orderRequestCreated, this, [this](const OrderRequestModel& request) {
        // The signal goes to the lists of all branches, so each one picks out its own.
        if (request.branchId != m_branchId) {
            return;
        }
        showChanged([&request](QList<OrderRequestModel>& requests) {
            // The watch may have brought the new request before this signal came; without the
            // check it would be shown twice.
            const bool listed =
                std::any_of(requests.begin(), requests.end(),
                            [&request](const OrderRequestModel& shown) { return shown.id == request.id; });
            if (!listed) {
                requests.prepend(request);
            }
        });
    });
    connect(&changes, &SupplyChanges::orderRequestSaved, this,
            [this](const QString& requestId, OrderRequestStatus status, const QList<OrderRequestLineModel>& lines) {
                showChanged([&](QList<OrderRequestModel>& requests) {
                    for (OrderRequestModel& shown : requests) {
                        if (shown.id == requestId) {
                            // Only status and lines are patched; updatedAtMs keeps its shown value
                            // until the new read arrives. The signal carries no branch, so a ready
                            // list without this id changes nothing but still reads again.
                            shown.status = status;
                            shown.lines = lines;
                        }
                    }
                });
            });
}

void OrderRequestsList::showChanged(const std::function<void(QList<OrderRequestModel>&)>& change)
{
    if (!value().isReady()) {
        return;  // a read is under way or failed: what it brings is newer than the change
    }
    QList<OrderRequestModel> requests = *value().data;
    change(requests);
    setValue(AsyncValue<QList<OrderRequestModel>>::ready(std::move(requests)));
    // The flag must be set before the rebuild and cleared after it, so that only a build run
    // inside this call keeps the patched list on screen. Later builds, such as one after a session
    // change, show loading again.
    m_readingAgain = true;
    m_builds.rebuild();
    m_readingAgain = false;
}

void OrderRequestsList::build(BuildScope& scope)
{
    using Value = AsyncValue<QList<OrderRequestModel>>;
    const QString tenantId = m_session.value().tenantId;
    if (tenantId.isEmpty() || m_branchId.isEmpty()) {
        // Ready and not loading, because no watch is started here that could end the loading.
        setValue(Value::ready({}));
        return;
    }
    if (!m_readingAgain) {
        setValue(Value::loading());
    }
    // Both callbacks hold a copy of this guard and drop their result once it no longer holds, so a
    // late answer to an earlier build cannot overwrite a newer one.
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
        // The scope takes over the handle; otherwise it would be destroyed at the end of this
        // statement.
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_supply.watchOrderRequests(tenantId, m_branchId, m_pollInterval, delivered, failed)));
    } catch (const std::exception& error) {
        // No cloud on this till, or a tenant id that cannot name a document.
        setValue(Value::failed(QString::fromUtf8(error.what())));
    }
}

OrderRequestWindow orderRequestWindow(PurchaseCycle orderPeriod, std::int64_t nowMs)
{
    // 86,400,000 ms. The 64-bit type matters: thirty days are 2,592,000,000 ms, more than a 32-bit
    // int holds. Windows are counted back in whole days from `nowMs`, not aligned to midnight or
    // to calendar months.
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

OrderRequestNotifier::OrderRequestNotifier(PosSessionNotifier& session, SupplyRepository& supply, Clock& clock,
                                           SupplyChanges& changes)
    : m_session(session), m_supply(supply), m_clock(clock), m_changes(changes)
{
}

// Parameters are taken by value because the coroutine may still use them after the caller's own
// variables are gone.
QCoro::Task<SupplyOutcome<OrderRequestModel>> OrderRequestNotifier::create(OrderRequestParams params)
{
    // One copy of the session supplies both tenant and creator, so the two belong together.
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
    SupplyOutcome<OrderRequestModel> made = co_await track(std::move(creating));
    // Announced only on success, so a refused or failed request does not appear in the lists.
    if (made.done()) {
        emit m_changes.orderRequestCreated(made.payload);
    }
    co_return made;
}

QCoro::Task<SupplyOutcome<>> OrderRequestNotifier::save(QString requestId, QList<OrderRequestLineModel> lines,
                                                        OrderRequestStatus status)
{
    const QString tenantId = m_session.value().tenantId;
    // The arguments are passed without moving them, since the signal below needs them again after
    // the wait.
    auto saving = m_supply.updateOrderRequest(tenantId, requestId, lines, status);
    SupplyOutcome<> saved = co_await track(std::move(saving));
    if (saved.done()) {
        emit m_changes.orderRequestSaved(requestId, status, lines);
    }
    co_return saved;
}

}  // namespace velbay
