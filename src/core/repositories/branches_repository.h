#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/models/branch.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/lifetime.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

#include <optional>

namespace velbay {

// tenants/{tenantId}/config/branches/items and its document for one branch.
cloud::CollectionPath branchConfigCollection(const QString& tenantId);
cloud::DocumentPath branchConfigDocument(const QString& tenantId, const QString& branchId);

// The tenant's active branches from the cloud, with the last list the cloud gave kept on the device so
// that the branch picker works offline.
class BranchesRepository {
public:
    // How long a list waits for the cloud when the device has a copy to show instead.
    static constexpr std::int64_t kCloudWaitMs = 1'500;

    BranchesRepository(cloud::DocumentStore& store, Preferences& preferences, Clock& clock)
        : m_store(store), m_preferences(preferences), m_clock(clock)
    {
    }

    // The cloud's list when it names at least one branch (and then kept as the device's copy); else the
    // device's copy, when there is one. A failed fetch falls back to a non-empty copy and otherwise
    // rethrows the fetch's error. With a copy on the device, a cloud that has not answered within
    // kCloudWaitMs (on the clock) is not waited for: the copy is the answer, and the cloud's list, when
    // it comes, is kept for the next time. A repository destroyed while the cloud answers ends the wait
    // with an error and touches nothing of itself.
    QCoro::Task<QList<Branch>> listActive(QString tenantId);

    // "velbay.branches_cache_v1.{tenantId}"
    static QString cacheKey(const QString& tenantId);

private:
    QCoro::Task<QList<Branch>> fetchActive(QString tenantId);
    // fetchActive, its non-empty answer kept as the device's copy.
    QCoro::Task<QList<Branch>> fetchAndKeep(QString tenantId);
    std::optional<QList<Branch>> loadCache(const QString& tenantId) const;
    void cache(const QString& tenantId, const QList<Branch>& branches);

    cloud::DocumentStore& m_store;
    Preferences& m_preferences;
    Clock& m_clock;
    // Last, so that it ends first: the coroutines above check it after each wait for the cloud.
    Lifetime m_lifetime;
};

inline const Provider<BranchesRepository> branchesRepositoryProvider{
    "branchesRepositoryProvider", [](Container& c) {
        return std::make_unique<BranchesRepository>(c.read(firestoreProvider), c.read(preferencesProvider),
                                                    c.read(clockProvider));
    }};

// The branch of the signed-in session, looked up again on every change of the session. Ready with
// nothing when the session has no branch, when no active branch has its id, or when the list cannot be
// had; it never fails.
class ActiveBranchNotifier : public StateHolder<AsyncValue<std::optional<Branch>>> {
    Q_OBJECT
public:
    ActiveBranchNotifier(PosSessionNotifier& session, BranchesRepository& branches);

private:
    void build(BuildScope& scope);
    QCoro::Task<void> lookUp(QString tenantId, QString branchId);

    PosSessionNotifier& m_session;
    BranchesRepository& m_branches;
    Rebuilder m_builds;
};

inline const Provider<ActiveBranchNotifier> activeBranchProvider{
    "activeBranchProvider", [](Container& c) {
        return std::make_unique<ActiveBranchNotifier>(c.read(posSessionProvider), c.read(branchesRepositoryProvider));
    }};

}  // namespace velbay
