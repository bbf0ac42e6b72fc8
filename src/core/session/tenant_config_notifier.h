#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>

#include <QHash>

#include <chrono>
#include <optional>

namespace velbay {

// The tenant configuration, kept live from the tenant's receipt document and the session branch's
// configuration document. Every change of the session starts again from the defaults with the new
// tenant and branch, then from the local database's copies of both documents as last read (the
// config_copies table), so that a till started offline sells with the taxes and receipt header it last
// knew; a copy read after the cloud already answered is not used. Every reading from the cloud renews its
// copy. Errors of either listener are ignored and the last configuration stays.
//
// Earlier releases kept the copies in the device's preferences: a session's copies found there are moved
// into the database the first time that session starts, and taken out of the preferences.
class TenantConfigNotifier : public StateHolder<TenantConfig> {
    Q_OBJECT
public:
    TenantConfigNotifier(PosSessionNotifier& session, cloud::DocumentStore& store, AppDatabase& db,
                         Preferences& olderCopies, std::chrono::milliseconds pollInterval);

    // Where earlier releases kept the copies: "velbay.config_copy_v1.<tenant>.receipt" and ".branch.<branch>".
    static QString receiptCopyKey(const QString& tenantId);
    static QString branchCopyKey(const QString& tenantId, const QString& branchId);

private:
    void build(BuildScope& scope);
    QCoro::Task<void> restoreCopies(Guard alive, QString tenantId, QString branchId);
    void listen(BuildScope& scope, const QString& tenantId, const QString& branchId);
    // Best effort: a copy that cannot be written leaves the live configuration as it is.
    void keepCopy(const QString& documentPath, const QString& tenantId, const std::optional<cloud::Map>& doc);
    TenantConfig merged() const;

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    AppDatabase& m_db;
    Preferences& m_olderCopies;
    std::chrono::milliseconds m_pollInterval;
    TenantConfig m_initial;
    TenantConfig m_base;
    std::optional<cloud::Map> m_branchDoc;
    bool m_branchRead = false;
    // Whether the cloud answered for the document in the current build: its copy is then older news.
    bool m_receiptLive = false;
    bool m_branchLive = false;
    // The copy last written per document, so that polls answering the same document write nothing.
    QHash<QString, QString> m_written;
    Rebuilder m_builds;
};

inline const Provider<TenantConfigNotifier> tenantConfigProvider{
    "tenantConfigProvider", [](Container& c) {
        return std::make_unique<TenantConfigNotifier>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                      c.read(appDatabaseProvider), c.read(preferencesProvider),
                                                      c.read(cloudSettingsProvider).pollIntervals.configDocument);
    }};

}  // namespace velbay
