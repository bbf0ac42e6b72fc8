#include "support/cloud_fixture_support.h"

namespace velbay::test {

cloud::CloudSettings localCloudSettings(const LocalCloud& cloud, const QString& projectId)
{
    const QString firestore = QStringLiteral("%1:%2").arg(cloud.firestoreHost).arg(cloud.firestorePort);
    const QString backend =
        cloud.backendPort > 0 ? QStringLiteral("%1:%2").arg(cloud.backendHost).arg(cloud.backendPort) : firestore;
    cloud::CloudSettings settings = cloud::CloudSettings::local(firestore, backend, projectId);
    // The emulator on a loaded two-core machine has paused for 20-25 s at a time, longer than the till's
    // own limit of a call; a test waits for the answer it checks. A test whose subject is a deadline sets
    // its own or controls the clock.
    settings.defaultDeadline = std::chrono::minutes(2);
    return settings;
}

EmulatorStore::EmulatorStore(const LocalCloud& cloud, const QString& projectId)
    : settings(localCloudSettings(cloud, projectId)), store(settings, &network, &admin)
{
}

std::unique_ptr<EmulatorStore> emulatorStore(const QString& testName)
{
    const auto cloud = localCloud();
    if (!cloud) {
        return nullptr;
    }
    return std::make_unique<EmulatorStore>(*cloud, uniqueProjectId(testName));
}

}  // namespace velbay::test
