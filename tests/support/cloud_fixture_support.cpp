#include "support/cloud_fixture_support.h"

namespace velbay::test {

cloud::CloudSettings localCloudSettings(const LocalCloud& cloud, const QString& projectId)
{
    const QString firestore = QStringLiteral("%1:%2").arg(cloud.firestoreHost).arg(cloud.firestorePort);
    const QString backend =
        cloud.backendPort > 0 ? QStringLiteral("%1:%2").arg(cloud.backendHost).arg(cloud.backendPort) : firestore;
    return cloud::CloudSettings::local(firestore, backend, projectId);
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
