#pragma once

#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/repositories/orders_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/test_container.h"

#include <memory>

namespace velbay::test {

// A till of the demo restaurant whose queue goes to the cloud as the demo cashier (222222) through the
// local back end, with the rules applied: its own database and clock, and a sync engine that starts
// offline (connectivity empty) and marks delivered orders synced as the till does.
class CashierSyncTest : public LocalBackendTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new engine over the same queue, as after the till restarted: it knows no document's update time.
    void startEngine();

    Container& container() { return m_test.container(); }
    FakeClock& clock() { return m_test.clock(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    OrdersRepository& orders() { return container().read(ordersRepositoryProvider); }

    SignedInUser m_user;
    TestContainer m_test;
    std::unique_ptr<cloud::FunctionsClient> m_functions;
    std::unique_ptr<FirestoreOpWriter> m_writer;
    SyncStatusNotifier m_status;
    FakeConnectivity m_connectivity{QStringList{}};
    std::unique_ptr<SyncEngine> m_engine;
};

}  // namespace velbay::test
