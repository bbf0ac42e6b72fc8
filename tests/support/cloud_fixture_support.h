#pragma once

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/firestore_store.h"
#include "support/local_cloud.h"

#include <QNetworkAccessManager>

#include <memory>

namespace velbay::test {

// The cloud settings of this run's local cloud, for one project.
cloud::CloudSettings localCloudSettings(const LocalCloud& cloud, const QString& projectId);

// A document store on this run's Firestore emulator with admin access (rules bypassed), in a project
// of its own so that tests never see each other's documents.
struct EmulatorStore {
    explicit EmulatorStore(const LocalCloud& cloud, const QString& projectId);

    QNetworkAccessManager network;
    cloud::CloudSettings settings;
    cloud::FixedBearer admin{QStringLiteral("owner")};
    cloud::FirestoreDocumentStore store;
};

// Nothing when this run has no local cloud.
std::unique_ptr<EmulatorStore> emulatorStore(const QString& testName);

}  // namespace velbay::test
