#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velbay {

// Products a branch has marked as temporarily unavailable ("sold out"), kept in the cloud as one
// override document per branch and product: tenants/{tenantId}/availability_overrides/{branchId}__{productId}.
// The documents are never deleted; making a product available again writes "available" true.
class AvailabilityRepository {
public:
    AvailabilityRepository(cloud::DocumentStore& store, Clock& clock) : m_store(store), m_clock(clock) {}

    using OnUnavailable = std::function<void(const QSet<QString>& productIds)>;

    // The ids of the branch's unavailable products: delivered once at once and again whenever the
    // overrides change, until the handle is stopped. Without a tenant or a branch, one empty set. A
    // lasting error of the listener reaches onError and ends it.
    cloud::ListenerHandle watchUnavailable(const QString& branchId, const QString& tenantId,
                                           std::chrono::milliseconds interval, OnUnavailable onUnavailable,
                                           cloud::DocumentStore::ErrorCallback onError = {});

    // Merges the product's override ("available", who approved it, when) and completes when the cloud
    // has acknowledged it; fails with the write's error. Nothing is kept locally.
    QCoro::Task<void> setAvailable(bool available, QString branchId, std::optional<QString> approvedByUserId,
                                   QString productId, QString tenantId);

    // The override document of one product of one branch; an id that cannot name one document fails
    // "invalid-argument" here, before any request.
    static cloud::DocumentPath overrideDocument(const QString& branchId, const QString& productId,
                                                const QString& tenantId);

private:
    cloud::DocumentStore& m_store;
    Clock& m_clock;
};

inline const Provider<AvailabilityRepository> availabilityRepositoryProvider{
    "availabilityRepositoryProvider", [](Container& c) {
        return std::make_unique<AvailabilityRepository>(c.read(firestoreProvider), c.read(clockProvider));
    }};

// The session branch's unavailable products, live, for the menu. Loading until the first set arrives;
// a lasting error of the listener leaves it failed. It starts again at every change of the session, and
// when the menu opens (reload()).
class BranchUnavailableNotifier : public StateHolder<AsyncValue<QSet<QString>>> {
    Q_OBJECT
public:
    BranchUnavailableNotifier(PosSessionNotifier& session, AvailabilityRepository& availability,
                              std::chrono::milliseconds pollInterval);

    void reload() { m_builds.rebuild(); }

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    AvailabilityRepository& m_availability;
    std::chrono::milliseconds m_pollInterval;
    Rebuilder m_builds;
};

inline const Provider<BranchUnavailableNotifier> branchUnavailableProvider{
    "branchUnavailableProvider", [](Container& c) {
        return std::make_unique<BranchUnavailableNotifier>(c.read(posSessionProvider),
                                                           c.read(availabilityRepositoryProvider),
                                                           c.read(cloudSettingsProvider).pollIntervals.standard);
    }};

}  // namespace velbay
