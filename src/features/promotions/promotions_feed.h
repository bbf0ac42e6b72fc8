#pragma once

// The tenant's active promotions, read live from the cloud, and the list the cart prices with.
// The cart's holder watches activePromotionsProvider and re-runs the promotions engine on every new list:
//     auto& promotions = container.read(activePromotionsProvider);
//     connect(&promotions, &StateHolderBase::changed, this, &CartNotifier::repriceAll);
//     ... PromotionsEngine::evaluate(..., promotions.value());
#include "core/cloud/cloud_providers.h"
#include "core/models/promotion.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

#include <chrono>

namespace velbay {

using PromotionList = QList<Promotion>;

// The live query of tenants/{tenantId}/promotions whose "active" is true, started again on every change
// of the session. Without a tenant there is no query, only one empty list. Each snapshot gives the
// documents in id order, each read with its document id as "id"; a document that cannot be read is
// left out and the others stay. A lasting failure of the query makes the value failed. A new session
// of the same tenant keeps the list it had until the new query answers.
class PromotionsFeed : public StateHolder<AsyncValue<PromotionList>> {
    Q_OBJECT
public:
    PromotionsFeed(PosSessionNotifier& session, cloud::DocumentStore& store, std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    std::chrono::milliseconds m_pollInterval;
    QString m_tenantId;
    Rebuilder m_builds;
};

// The promotions the cart applies: the feed's latest list, empty until one has arrived for the tenant.
// A failed feed keeps the last good list, never half of one.
class ActivePromotions : public StateHolder<PromotionList> {
    Q_OBJECT
public:
    explicit ActivePromotions(PromotionsFeed& feed);

private:
    void follow();

    PromotionsFeed& m_feed;
};

inline const Provider<PromotionsFeed> promotionsStreamProvider{
    "promotionsStreamProvider", [](Container& c) {
        return std::make_unique<PromotionsFeed>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                c.read(cloudSettingsProvider).pollIntervals.standard);
    }};

inline const Provider<ActivePromotions> activePromotionsProvider{
    "activePromotionsProvider",
    [](Container& c) { return std::make_unique<ActivePromotions>(c.read(promotionsStreamProvider)); }};

}  // namespace velbay
