#pragma once

// The tenant's active promotions, read live from the cloud, and the list the cart prices with.
// The cart's holder watches activePromotionsProvider and re-runs the promotions engine on every new list:
//     auto& promotions = container.read(activePromotionsProvider);
//     connect(&promotions, &StateHolderBase::changed, this, &CartNotifier::repriceAll);
//     ... PromotionsEngine::evaluate(..., promotions.value());
#include "core/cloud/cloud_providers.h"
#include "core/models/promotion.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/device_copy.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

#include <chrono>
#include <memory>

namespace velbay {

using PromotionList = QList<Promotion>;

// The live query of tenants/{tenantId}/promotions whose "active" is true, started again on every change
// of the session. Without a tenant there is no query, only one empty list. Each snapshot gives the
// documents in id order, each read with its document id as "id"; a document that cannot be read is
// left out and the others stay. A new session of the same tenant keeps the list it had until the new
// query answers.
//
// Every list the cloud gives is also kept on the device ("velbay.promotions_v1.<tenant>", the array of
// promotion documents), so that a till started while the cloud cannot be read prices as the tills that
// can: when no list has come for the tenant within the short wait of the device's copies, or the query
// is refused or fails first, the device's list is the value until the cloud's comes. A failure after a
// list has come makes the value failed; a refused query asks again by itself and its next list is the
// value again (the cloud session of a till signed in offline comes back without a new sign-in).
class PromotionsFeed : public StateHolder<AsyncValue<PromotionList>> {
    Q_OBJECT
public:
    static inline const QString kCopyKeyPrefix = QStringLiteral("velbay.promotions_v1");

    PromotionsFeed(PosSessionNotifier& session, cloud::DocumentStore& store, Preferences& preferences, Clock& clock,
                   std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);
    void delivered(const QString& tenantId, PromotionList promotions);
    void failed(const QString& tenantId, const QString& message);

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    std::chrono::milliseconds m_pollInterval;
    DeviceCopy<PromotionList> m_copy;
    QString m_tenantId;
    std::unique_ptr<ClockTimer> m_copyWait;
    Rebuilder m_builds;
};

// The promotions the cart applies: the feed's latest list (the cloud's, or the device's copy while the
// cloud does not answer), empty until one of them has arrived for the tenant. A failed feed keeps the last
// good list, never half of one.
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
                                                c.read(preferencesProvider), c.read(clockProvider),
                                                c.read(cloudSettingsProvider).pollIntervals.standard);
    }};

inline const Provider<ActivePromotions> activePromotionsProvider{
    "activePromotionsProvider",
    [](Container& c) { return std::make_unique<ActivePromotions>(c.read(promotionsStreamProvider)); }};

}  // namespace velbay
