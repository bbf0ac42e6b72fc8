#pragma once

// The state the order-request screens watch and the two operations they call.
//
// orderRequestsProvider(branchId): the branch's requests of the session's tenant, newest first, live;
// an empty list without a tenant or branch. A document that cannot be read fails the list.
//
// OrderRequestNotifier: create and save for the signed-in session. Its state carries no value, only
// whether the last operation is running, done or failed; a failure is also rethrown to the caller:
//     try {
//         const OrderRequestModel made = co_await requests.create({.branchId = ..., .bufferPct = 20, ...});
//     } catch (const std::exception&) { /* the screen shows its failure text */ }
#include "core/cloud/cloud_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "features/supply/supply_repository.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <variant>

namespace velbay {

class OrderRequestsList : public StateHolder<AsyncValue<QList<OrderRequestModel>>> {
    Q_OBJECT
public:
    OrderRequestsList(PosSessionNotifier& session, SupplyRepository& supply, QString branchId,
                      std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
    QString m_branchId;
    std::chrono::milliseconds m_pollInterval;
    Rebuilder m_builds;
};

inline const FamilyProvider<OrderRequestsList, QString> orderRequestsProvider{
    "orderRequestsProvider", [](Container& c, const QString& branchId) {
        return std::make_unique<OrderRequestsList>(c.read(posSessionProvider), c.read(supplyRepositoryProvider),
                                                   branchId, c.read(cloudSettingsProvider).pollIntervals.standard);
    }};

// The request's window and suggestion settings; the tenant and creator come from the session.
struct OrderRequestParams {
    QString branchId = {};
    int bufferPct = 0;
    PurchaseCycle orderPeriod = PurchaseCycle::weekly;
    std::int64_t periodEndMs = 0;
    std::int64_t periodStartMs = 0;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
};

class OrderRequestNotifier : public StateHolder<AsyncValue<std::monostate>> {
    Q_OBJECT
public:
    OrderRequestNotifier(PosSessionNotifier& session, SupplyRepository& supply);

    QCoro::Task<OrderRequestModel> create(OrderRequestParams params);
    QCoro::Task<void> save(QString requestId, QList<OrderRequestLineModel> lines, OrderRequestStatus status);

private:
    void fail(const std::exception_ptr& error);

    PosSessionNotifier& m_session;
    SupplyRepository& m_supply;
};

inline const Provider<OrderRequestNotifier> orderRequestNotifierProvider{
    "orderRequestNotifierProvider", [](Container& c) {
        return std::make_unique<OrderRequestNotifier>(c.read(posSessionProvider), c.read(supplyRepositoryProvider));
    }};

}  // namespace velbay
