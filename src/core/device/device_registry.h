#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/sync/sync_status.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

// The till's document under tenants/{tenant}/devices/{deviceId}: which branch it serves and, through its
// heartbeat time, whether it is alive. Every write merges, so fields a write does not name keep their
// values.
class DeviceRegistry {
public:
    DeviceRegistry(cloud::DocumentStore& store, Clock& clock) : m_store(store), m_clock(clock) {}

    // Names the till and its branch. Nothing happens without a tenant id or a device id.
    QCoro::Task<void> registerDevice(QString branchId, QString deviceId, QString name, QString tenantId);

    // Says the till is alive and, with a status, how its sync queue stands. Nothing happens without a
    // tenant id or a device id.
    QCoro::Task<void> heartbeat(QString deviceId, std::optional<SyncStatus> status, QString tenantId);

    // "POS · Downtown", or "POS" for a branch without a name.
    static QString deviceName(const QString& branchName);

private:
    cloud::DocumentStore& m_store;
    Clock& m_clock;
};

// tenants/{tenantId}/devices/{deviceId}
cloud::DocumentPath deviceDocumentPath(const QString& tenantId, const QString& deviceId);

inline const Provider<DeviceRegistry> deviceRegistryProvider{
    "deviceRegistryProvider",
    [](Container& c) { return std::make_unique<DeviceRegistry>(c.read(firestoreProvider), c.read(clockProvider)); }};

}  // namespace velbay
