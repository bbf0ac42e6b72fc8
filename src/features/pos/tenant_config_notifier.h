#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "features/pos/tenant_config.h"

#include <chrono>
#include <optional>

namespace velbay {

// The tenant configuration, kept live from the tenant's receipt document and the session branch's
// configuration document. Every change of the session starts again from the defaults with the new
// tenant and branch; errors of either listener are ignored and the last configuration stays.
class TenantConfigNotifier : public StateHolder<TenantConfig> {
    Q_OBJECT
public:
    TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store,
                         std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);
    void listen(BuildScope& scope, const QString& tenantId, const QString& branchId);
    TenantConfig merged() const;

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    std::chrono::milliseconds m_pollInterval;
    TenantConfig m_initial;
    TenantConfig m_base;
    std::optional<cloud::Map> m_branchDoc;
    Rebuilder m_builds;
};

inline const Provider<TenantConfigNotifier> tenantConfigProvider{
    "tenantConfigProvider", [](Container& c) {
        return std::make_unique<TenantConfigNotifier>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                      c.read(cloudSettingsProvider).pollIntervals.configDocument);
    }};

}  // namespace velbay
