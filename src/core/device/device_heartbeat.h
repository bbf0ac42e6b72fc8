#pragma once

#include "core/device/device_id.h"
#include "core/device/device_registry.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "core/sync/sync_providers.h"

namespace velbay {

// Registers the till for the session's branch after every change of the session. A failed write leaves
// the state failed until the session changes again; nothing retries it.
class DeviceRegistration : public StateHolder<AsyncValue<bool>> {
    Q_OBJECT
public:
    DeviceRegistration(PosSessionNotifier& session, DeviceIdentity& device, DeviceRegistry& registry);

private:
    void build(BuildScope& scope);
    QCoro::Task<void> registerFor(PosSession session);

    PosSessionNotifier& m_session;
    DeviceIdentity& m_device;
    DeviceRegistry& m_registry;
    Rebuilder m_builds;
};

// Beats at once and every 30 s while the session has a tenant, also with nobody signed in, so that the
// splash, PIN and hub screens keep the till alive for the other devices. Each change of the session
// restarts the beat with a first beat of its own; a failed beat is dropped and the next tick tries again.
class DeviceHeartbeat : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kIntervalMs = 30'000;

    // `syncStatus` is read, not watched, at every beat: a change of the sync state writes nothing extra.
    DeviceHeartbeat(PosSessionNotifier& session, DeviceIdentity& device, DeviceRegistry& registry, Clock& clock,
                    const SyncStatusNotifier& syncStatus);

    int beatsStarted() const { return m_beatsStarted; }

private:
    void build(BuildScope& scope);
    QCoro::Task<void> beat(QString tenantId);

    PosSessionNotifier& m_session;
    DeviceIdentity& m_device;
    DeviceRegistry& m_registry;
    Clock& m_clock;
    const SyncStatusNotifier& m_syncStatus;
    int m_beatsStarted = 0;
    Rebuilder m_builds;
};

inline const Provider<DeviceRegistration> deviceRegistrationProvider{
    "deviceRegistrationProvider", [](Container& c) {
        return std::make_unique<DeviceRegistration>(c.read(posSessionProvider), c.read(deviceIdProvider),
                                                    c.read(deviceRegistryProvider));
    }};

inline const Provider<DeviceHeartbeat> deviceHeartbeatProvider{
    "deviceHeartbeatProvider", [](Container& c) {
        return std::make_unique<DeviceHeartbeat>(c.read(posSessionProvider), c.read(deviceIdProvider),
                                                 c.read(deviceRegistryProvider), c.read(clockProvider),
                                                 c.read(syncStatusProvider));
    }};

}  // namespace velbay
