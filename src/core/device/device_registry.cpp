/*
 * Builds and merges the two writes that keep a till's device document current. Registration names
 * the till and its branch; the smaller heartbeat carries the sync figures. Both go to the same
 * path and stamp "lastSeenAt" from the clock, so a registration counts as a sign of life too.
 */
#include "core/device/device_registry.h"

#include "core/cloud/tenant_paths.h"
#include "core/platform/device_platform.h"

namespace velbay {

cloud::DocumentPath deviceDocumentPath(const QString& tenantId, const QString& deviceId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("devices")).document(deviceId);
}

QString DeviceRegistry::deviceName(const QString& branchName)
{
    return branchName.isEmpty() ? QStringLiteral("POS") : QStringLiteral("POS \u00B7 ") + branchName;
}

QCoro::Task<void> DeviceRegistry::registerDevice(QString branchId, QString deviceId, QString name, QString tenantId)
{
    // Only the ids that form the path are checked here. An empty branch id would be written as it
    // is, so DeviceRegistration tests the branch before it calls.
    if (tenantId.isEmpty() || deviceId.isEmpty()) {
        co_return;
    }
    cloud::Map device;
    device.emplace(QStringLiteral("name"), name);
    device.emplace(QStringLiteral("branchId"), branchId);
    device.emplace(QStringLiteral("kind"), QStringLiteral("pos"));
    device.emplace(QStringLiteral("hasKitchenPrinter"), true);
    device.emplace(QStringLiteral("platform"), devicePlatform());
    device.emplace(QStringLiteral("lastSeenAt"), m_clock.nowMs());
    const cloud::DocumentPath path = deviceDocumentPath(tenantId, deviceId);
    co_await m_store.merge(path, std::move(device));
}

QCoro::Task<void> DeviceRegistry::heartbeat(QString deviceId, std::optional<SyncStatus> status, QString tenantId)
{
    if (tenantId.isEmpty() || deviceId.isEmpty()) {
        co_return;
    }
    cloud::Map beat;
    beat.emplace(QStringLiteral("platform"), devicePlatform());
    beat.emplace(QStringLiteral("lastSeenAt"), m_clock.nowMs());
    // Without a status the sync keys are left out, not written as null, so the merge keeps the
    // figures of an earlier beat. The same holds for "lastSyncedAt" below.
    if (status) {
        beat.emplace(QStringLiteral("syncState"), syncEngineStateName(status->state));
        beat.emplace(QStringLiteral("syncPending"), status->pendingCount);
        beat.emplace(QStringLiteral("syncTerminalErrors"), status->terminalErrorCount);
        if (status->lastSyncedAtUtcMs) {
            beat.emplace(QStringLiteral("lastSyncedAt"), *status->lastSyncedAtUtcMs);
        }
    }
    const cloud::DocumentPath path = deviceDocumentPath(tenantId, deviceId);
    co_await m_store.merge(path, std::move(beat));
}

}  // namespace velbay
