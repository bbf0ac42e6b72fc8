/*
 * Checks the wiring a program start relies on, first piece by piece and then running against the
 * local cloud. The first tests need no cloud: one reads each service out of a freshly wired
 * container, the other maps command lines to a window mode. The fixture then wires a second
 * container the same way, swaps in files of its own and a fake connectivity, and follows one
 * customer row from the local queue to the emulator. There the order matters: the tenant is set
 * and the row queued, the engine starts, and the sign-in comes last.
 */
#include "app/startup.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_providers.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace velbay {
namespace {

TEST(StartupTest, WiringSuppliesEveryServiceTheStartNeeds)
{
    // Declared before the container, so it is destroyed after it and the preferences file's folder
    // outlasts the Preferences object using it.
    QTemporaryDir folder;
    Container container;
    wireProductionServices(container,
                           cloud::CloudSettings::local("127.0.0.1:9", "127.0.0.1:9", QStringLiteral("demo-test")));
    // The real preferences would be the user's own file: this test keeps to a temporary one.
    container.overrideProvider(preferencesProvider, [&folder](Container&) {
        return std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
    });
    // A cast of the address yields null for another type, so a wrong service shows up as a failed
    // expectation instead of a thrown bad_cast.
    EXPECT_NE(dynamic_cast<SystemClock*>(&container.read(clockProvider)), nullptr);
    EXPECT_NE(dynamic_cast<cloud::FirestoreDocumentStore*>(&container.read(firestoreProvider)), nullptr);
    EXPECT_FALSE(container.read(authClientProvider).currentUid().has_value());
    // There is no value to compare here: the read itself is the check, since an exception from it
    // fails the test.
    container.read(functionsClientProvider);
    EXPECT_EQ(container.read(cloudSettingsProvider).projectId, QStringLiteral("demo-test"));
    EXPECT_NE(dynamic_cast<SystemLocation*>(&container.read(locationProvider)), nullptr);
    EXPECT_NE(dynamic_cast<SystemConnectivity*>(&container.read(connectivityProvider)), nullptr);
    container.read(preferencesProvider);
}

TEST(StartupTest, TheTillRunsFullScreenUnlessAWindowIsAskedFor)
{
    struct Case {
        QStringList arguments;
        WindowMode mode;
    };
    // The switch counts at any place after the first argument and only with its dashes: "--other"
    // before it changes nothing, while a bare "windowed" leaves the till full screen.
    const Case cases[] = {
        {{"velbay"}, WindowMode::fullScreen},
        {{"velbay", "--windowed"}, WindowMode::windowed},
        {{"velbay", "--other", "--windowed"}, WindowMode::windowed},
        {{"--windowed"}, WindowMode::fullScreen},  // the program's own name is no switch
        {{"velbay", "windowed"}, WindowMode::fullScreen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowModeFrom(c.arguments), c.mode) << c.arguments.join(' ').toStdString();
    }
}

// The running wiring against the local cloud: what the till queued reaches the emulator through the
// cloud operation writer once the engine has been started and a cashier is signed in.
class StartupSyncTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked about
        // here before anything is wired.
        if (IsSkipped()) {
            return;
        }
        wireProductionServices(m_container, settings());
        m_container.overrideProvider(preferencesProvider, [this](Container&) {
            return std::make_unique<Preferences>(m_folder.filePath(QStringLiteral("preferences.ini")));
        });
        m_container.overrideProvider(appDatabaseProvider,
                                     [this](Container&) { return std::make_unique<AppDatabase>(m_folder.path()); });
        // The machine's own network state is no business of a test.
        m_container.overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
            return std::make_unique<test::FakeConnectivity>();
        });
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, and reading the provider would create an
        // engine just to end it. A running engine is awaited to its end while the container and
        // its database still exist.
        if (m_container.isCreated(syncEngineProvider)) {
            test::await(m_container.read(syncEngineProvider).dispose());
        }
    }

    // Stores one customer upsert as the till would queue it. The returned row's id names the queue
    // entry, which statusOf looks up; the customer's own id names the cloud document.
    SyncQueueRow queueCustomer(const QString& id)
    {
        nlohmann::ordered_json payload;
        payload["tenantId"] = "demo";
        payload["customer"] = {{"id", id.toStdString()}, {"name", "Guest"}, {"phone", "0100"}};
        const SyncQueueRow row =
            syncop::queueRow(syncop::customerUpsert, payload, m_container.read(clockProvider).nowMs());
        test::await(m_container.read(appDatabaseProvider).run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); }));
        return row;
    }

    QString statusOf(const QString& id)
    {
        return test::await(m_container.read(appDatabaseProvider).run([id](Sql& sql) {
            // A missing row gives an empty status, so front() is never called on an empty result.
            const auto rows = sql.select<SyncQueueRow>("WHERE \"id\" = ?", id);
            return rows.empty() ? QString() : rows.front().status;
        }));
    }

    // The folder must stay above the container: members are destroyed in reverse order, so the
    // database and preferences go before their files do.
    QTemporaryDir m_folder;
    Container m_container;
};

TEST_F(StartupSyncTest, TheStartedEngineDeliversQueuedRowsThroughTheCloudWriter)
{
    m_container.read(posSessionProvider).setTenant(QStringLiteral("demo"));
    const SyncQueueRow before = queueCustomer(QStringLiteral("c_before_sign_in"));
    startSyncEngine(m_container);
    // Waiting for the count proves the engine has seen the row; without it, the pending status
    // below could merely mean that nothing had run yet.
    ASSERT_TRUE(test::waitUntil([&] { return m_container.read(syncStatusProvider).value().pendingCount == 1; }));
    EXPECT_EQ(statusOf(before.id), SyncStatusText::pending);  // no cloud user yet

    // Signing in the application's own auth client starts a flush.
    const auto signedIn = pinSignIn(QStringLiteral("demo"), QStringLiteral("222222"));
    test::await(m_container.read(authClientProvider)
                    .signInWithCustomToken(QString::fromStdString(signedIn.value("token", ""))));
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(before.id) == SyncStatusText::done; }));
    const auto document = test::await(
        adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/customers/c_before_sign_in"))));
    // Fatal on purpose, as the lines below dereference the document's fields.
    ASSERT_TRUE(document.exists);
    EXPECT_EQ(document.field(QStringLiteral("name"))->stringValue(), QStringLiteral("Guest"));
    EXPECT_EQ(document.field(QStringLiteral("tenantId"))->stringValue(), QStringLiteral("demo"));
    EXPECT_EQ(m_container.read(syncStatusProvider).value().state, SyncEngineState::idle);
}

}  // namespace
}  // namespace velbay
