#pragma once

// A document store with admin access on the Firestore emulator of this machine, in a fresh project of
// its own. Benchmarks that need the cloud take the emulator's address from VELBAY_TEST_FIRESTORE (set by
// eval "$(scripts/cloud-start)").
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/firestore_store.h"
#include "core/utils/ids.h"

#include <QNetworkAccessManager>

namespace velbay::bench {

struct BenchCloud {
    BenchCloud(const QString& firestore, const QString& projectPrefix)
        : settings(cloud::CloudSettings::local(firestore, firestore, projectPrefix + newId().toLower()))
    {
    }

    cloud::CloudSettings settings;
    QNetworkAccessManager network;
    cloud::FixedBearer admin{QStringLiteral("owner")};
    cloud::FirestoreDocumentStore store{settings, &network, &admin};
};

}  // namespace velbay::bench
