#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <chrono>
#include <optional>

namespace velbay {

// The tenant configuration, kept live from the tenant's receipt document and the session branch's
// configuration document. Every change of the session starts again from the defaults with the new
// tenant and branch, then from the device's copies of both documents as last read, so that a till started
// offline sells with the taxes and receipt header it last knew; every reading from the cloud renews its
// copy. Errors of either listener are ignored and the last configuration stays.
class TenantConfigNotifier : public StateHolder<TenantConfig> {
    Q_OBJECT
public:
    TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store, Preferences& copies,
                         std::chrono::milliseconds pollInterval);

    // Where the copies live: "velbay.config_copy_v1.<tenant>.receipt" and ".branch.<branch>".
    static QString receiptCopyKey(const QString& tenantId);
    static QString branchCopyKey(const QString& tenantId, const QString& branchId);

private:
    void build(BuildScope& scope);
    void restoreCopies(const QString& tenantId, const QString& branchId);
    void listen(BuildScope& scope, const QString& tenantId, const QString& branchId);
    // Best effort: a copy that cannot be written leaves the live configuration as it is.
    void keepCopy(const QString& key, const std::optional<cloud::Map>& doc);
    TenantConfig merged() const;

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    Preferences& m_copies;
    std::chrono::milliseconds m_pollInterval;
    TenantConfig m_initial;
    TenantConfig m_base;
    std::optional<cloud::Map> m_branchDoc;
    bool m_branchRead = false;
    Rebuilder m_builds;
};

inline const Provider<TenantConfigNotifier> tenantConfigProvider{
    "tenantConfigProvider", [](Container& c) {
        return std::make_unique<TenantConfigNotifier>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                      c.read(preferencesProvider),
                                                      c.read(cloudSettingsProvider).pollIntervals.configDocument);
    }};

}  // namespace velbay
