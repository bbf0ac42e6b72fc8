#include "app/startup.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/platform/platform_providers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace velbay {
namespace {

TEST(StartupTest, WiringSuppliesEveryServiceTheStartNeeds)
{
    QTemporaryDir folder;
    Container container;
    wireProductionServices(container,
                           cloud::CloudSettings::local("127.0.0.1:9", "127.0.0.1:9", QStringLiteral("demo-test")));
    // The real preferences would be the user's own file: this test keeps to a temporary one.
    container.overrideProvider(preferencesProvider, [&folder](Container&) {
        return std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
    });
    EXPECT_NE(dynamic_cast<SystemClock*>(&container.read(clockProvider)), nullptr);
    EXPECT_NE(dynamic_cast<cloud::FirestoreDocumentStore*>(&container.read(firestoreProvider)), nullptr);
    EXPECT_FALSE(container.read(authClientProvider).currentUid().has_value());
    container.read(functionsClientProvider);
    EXPECT_EQ(container.read(cloudSettingsProvider).projectId, QStringLiteral("demo-test"));
    EXPECT_NE(dynamic_cast<SystemLocation*>(&container.read(locationProvider)), nullptr);
    EXPECT_NE(dynamic_cast<SystemConnectivity*>(&container.read(connectivityProvider)), nullptr);
    container.read(preferencesProvider);

}

}  // namespace
}  // namespace velbay
