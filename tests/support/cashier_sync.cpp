/*
 * Builds the chain from the till's queue to the local back end: the signed-in user's token source
 * feeds the store and functions client, the op writer uses both, and the engine delivers through
 * the writer. The engine is built last and disposed first.
 */
#include "support/cashier_sync.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/shift_remote.h"

namespace velbay::test {

void CashierSyncTest::SetUp()
{
    LocalBackendTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it is asked for again here.
    if (IsSkipped()) {
        return;
    }
    m_user = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    container().overrideProvider(firestoreProvider, [this](Container&) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(settings(), &network(), m_user.auth.get());
    });
    m_functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), m_user.auth.get());
    m_writer = std::make_unique<FirestoreOpWriter>(container().read(firestoreProvider),
                                                   ShiftRemote(*m_user.auth, *m_functions),
                                                   [] { return QStringLiteral("demo"); });
    startEngine();
}

void CashierSyncTest::TearDown()
{
    // Null when SetUp was skipped before an engine existed.
    if (m_engine) {
        await(m_engine->dispose());
    }
    LocalBackendTest::TearDown();
}

void CashierSyncTest::startEngine()
{
    // The old engine is disposed first, so that two never work on the same queue.
    if (m_engine) {
        await(m_engine->dispose());
    }
    m_engine = std::make_unique<SyncEngine>(db(), m_status, *m_writer, m_connectivity, clock(), [] { return true; });
    m_engine->setDeliveryHook(&OrdersRepository::markSyncedAfterDelivery);
    await(m_engine->start());
}

}  // namespace velbay::test
