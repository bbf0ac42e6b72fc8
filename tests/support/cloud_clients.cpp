/*
 * Replaces a container's cloud clients by ones that talk to given settings, or to an address where
 * connections fail. The overrides are factories taking the container, through which the store and
 * functions client find its auth client. Both failing set-ups take their port from
 * closedLoopbackPort.
 */
#include "support/cloud_clients.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/platform/platform_providers.h"

#include <QTcpServer>

#include <stdexcept>

namespace velbay::test {

void useCloudClients(Container& container, const cloud::CloudSettings& settings, QNetworkAccessManager& network)
{
    // The factories capture this pointer and a copy of the settings rather than the reference
    // parameters, so they can run after this function has returned.
    auto* net = &network;
    container.overrideProvider(authClientProvider, [settings, net](Container& c) {
        return std::make_unique<cloud::AuthClient>(settings, net, &c.read(clockProvider));
    });
    container.overrideProvider(firestoreProvider,
                               [settings, net](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                   return std::make_unique<cloud::FirestoreDocumentStore>(
                                       settings, net, &c.read(authClientProvider), &c.read(clockProvider));
                               });
    container.overrideProvider(functionsClientProvider, [settings, net](Container& c) {
        return std::make_unique<cloud::FunctionsClient>(settings, net, &c.read(authClientProvider));
    });
}

cloud::CloudSettings withBackendDown(cloud::CloudSettings settings)
{
    settings.functionsBase = QStringLiteral("http://127.0.0.1:%1/%2/%3")
                                 .arg(closedLoopbackPort())
                                 .arg(settings.projectId, settings.functionsRegion);
    return settings;
}

int closedLoopbackPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, so no fixed number can clash with a running
    // service.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback port");
    }
    return server.serverPort();  // closed again when the server goes
}

void useUnreachableStore(Container& container, QNetworkAccessManager& network)
{
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort());
    const cloud::CloudSettings settings = cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("offline"));
    auto* net = &network;
    container.overrideProvider(
        firestoreProvider, [settings, net](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            // No bearer source is passed, so this store works without an auth client in the
            // container.
            return std::make_unique<cloud::FirestoreDocumentStore>(settings, net, nullptr, &c.read(clockProvider));
        });
}

}  // namespace velbay::test
