/*
 * Builds the sync engine from the container's services and ties it to sign-in changes and order
 * bookkeeping, without starting it.
 */
#include "core/sync/sync_providers.h"

#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/orders_repository.h"

namespace velbay {

const Provider<SyncEngine> syncEngineProvider{
    "syncEngineProvider", [](Container& c) {
        // Nothing is delivered while no cloud user is signed in; a sign-in starts a flush.
        cloud::AuthClient& auth = c.read(authClientProvider);
        // The sign-in check keeps a reference to `auth`, so the auth client must outlive the
        // engine.
        auto engine = std::make_unique<SyncEngine>(
            c.read(appDatabaseProvider), c.read(syncStatusProvider), c.read(syncOpWriterProvider),
            c.read(connectivityProvider), c.read(clockProvider), [&auth] { return auth.currentUid().has_value(); });
        // As the engine is the receiver, Qt drops this connection when it is destroyed.
        QObject::connect(&auth, &cloud::AuthClient::userChanged, engine.get(), &SyncEngine::cloudUserChanged);
        engine->setDeliveryHook(&OrdersRepository::markSyncedAfterDelivery);
        return engine;
    }};

}  // namespace velbay
