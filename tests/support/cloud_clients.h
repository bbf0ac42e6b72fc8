#pragma once

#include "core/cloud/cloud_settings.h"
#include "core/state/container.h"

#include <QNetworkAccessManager>

namespace velbay::test {

// Makes the container's auth client, document store and functions client talk to `settings` through
// `network`, which must outlive the container. The store carries the auth client's ID token, as in
// the application, so the emulator's rules apply.
void useCloudClients(Container& container, const cloud::CloudSettings& settings, QNetworkAccessManager& network);

// The same settings with the functions address on a loopback port where nothing listens, as when the
// back end is stopped.
cloud::CloudSettings withBackendDown(cloud::CloudSettings settings);

// A loopback port on which nothing listens.
int closedLoopbackPort();

// Makes the container's document store one that reaches nothing (a loopback port where nothing listens),
// as on a till without network. `network` must outlive the container.
void useUnreachableStore(Container& container, QNetworkAccessManager& network);

}  // namespace velbay::test
