#pragma once

// The state the order-request screens watch and the two operations they call.
//
// orderRequestsProvider(branchId): the branch's requests of the session's tenant, newest first, live;
// an empty list without a tenant or branch. A document that cannot be read fails the list. A request this
// till creates or saves shows at once (SupplyChanges), then the list is read again.
//
// OrderRequestNotifier: create and save for the signed-in session, each answering its outcome
// (supply_action.h); a save is refused when the request is no longer a draft. A new request covers the
// order period that ends now (orderRequestWindow):
//     const OrderRequestParams params{.branchId = ..., .bufferPct = 20, .orderPeriod = PurchaseCycle::weekly};
//     const SupplyOutcome<OrderRequestModel> made = co_await requests.create(params);
#include "core/cloud/cloud_providers.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "features/supply/supply_action.h"
#include "features/supply/supply_changes.h"
#include "features/supply/supply_repository.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <variant>

namespace velbay {

class OrderRequestsList : public StateHolder<AsyncValue<QList<OrderRequestModel>>> {
    Q_OBJECT
public:
    OrderRequestsList(PosSessionNotifier& session, SupplyRepository& supply, QString branchId,
                      std::chrono::milliseconds pollInterval, SupplyChanges& changes);

private:
    void build(BuildScope& scope);
    // Applies `change` to the requests shown, then reads them again without showing a load.
    void showChanged(const std::function<void(QList<OrderRequestModel>&)>& change);

    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
    QString m_branchId;
    std::chrono::milliseconds m_pollInterval;
    bool m_readingAgain = false;
    Rebuilder m_builds;
};

inline const FamilyProvider<OrderRequestsList, QString> orderRequestsProvider{
    "orderRequestsProvider", [](Container& c, const QString& branchId) {
        return std::make_unique<OrderRequestsList>(c.read(posSessionProvider), c.read(supplyRepositoryProvider),
                                                   branchId, c.read(cloudSettingsProvider).pollIntervals.standard,
                                                   c.read(supplyChangesProvider));
    }};

// The request's suggestion settings; the tenant and creator come from the session, the window from the
// order period.
struct OrderRequestParams {
    QString branchId = {};
    int bufferPct = 0;
    PurchaseCycle orderPeriod = PurchaseCycle::weekly;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
};

// The consumption window of a request made at `nowMs`: the order period that ends then, one day, seven
// days or thirty days long.
struct OrderRequestWindow {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;

    bool operator==(const OrderRequestWindow&) const = default;
};
OrderRequestWindow orderRequestWindow(PurchaseCycle orderPeriod, std::int64_t nowMs);

class OrderRequestNotifier : public SupplyActionState {
    Q_OBJECT
public:
    OrderRequestNotifier(PosSessionNotifier& session, SupplyRepository& supply, Clock& clock, SupplyChanges& changes);

    // Done with the new draft.
    QCoro::Task<SupplyOutcome<OrderRequestModel>> create(OrderRequestParams params);
    QCoro::Task<SupplyOutcome<>> save(QString requestId, QList<OrderRequestLineModel> lines, OrderRequestStatus status);

private:
    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
    Clock& m_clock;
    SupplyChanges& m_changes;
};

inline const Provider<OrderRequestNotifier> orderRequestNotifierProvider{
    "orderRequestNotifierProvider", [](Container& c) {
        return std::make_unique<OrderRequestNotifier>(c.read(posSessionProvider), c.read(supplyRepositoryProvider),
                                                      c.read(clockProvider), c.read(supplyChangesProvider));
    }};

}  // namespace velbay
