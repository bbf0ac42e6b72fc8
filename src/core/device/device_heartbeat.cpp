/*
 * Tells the cloud which branch the till serves and, at intervals, that it is alive. Each class
 * gives its Rebuilder a build function and makes it depend on the session, then starts the first
 * build itself; a build reads the session afresh. The writes are coroutines that no build awaits,
 * so their errors are caught inside them: a failed registration becomes the state, a failed beat
 * is dropped.
 */
#include "core/device/device_heartbeat.h"

namespace velbay {

DeviceRegistration::DeviceRegistration(PosSessionNotifier& session, DeviceIdentity& device, DeviceRegistry& registry)
    : m_session(session),
      m_device(device),
      m_registry(registry),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void DeviceRegistration::build(BuildScope&)
{
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        setValue(AsyncValue<bool>::ready(false));
        return;
    }
    setValue(AsyncValue<bool>::loading());
    registerFor(session);
}

QCoro::Task<void> DeviceRegistration::registerFor(PosSession session)
{
    // Taken before the first co_await, while this build is still the current one. Both outcomes
    // check it, so a write whose guard has lapsed leaves the state alone.
    const Guard alive = m_builds.guard();
    try {
        const QString name = DeviceRegistry::deviceName(session.branchName);
        co_await m_registry.registerDevice(session.branchId, m_device.id(), name, session.tenantId);
        if (alive) {
            setValue(AsyncValue<bool>::ready(true));
        }
    } catch (const std::exception& error) {
        if (alive) {
            setValue(AsyncValue<bool>::failed(QString::fromUtf8(error.what())));
        }
    }
}

DeviceHeartbeat::DeviceHeartbeat(PosSessionNotifier& session, DeviceIdentity& device, DeviceRegistry& registry,
                                 Clock& clock, const SyncStatusNotifier& syncStatus)
    : m_session(session),
      m_device(device),
      m_registry(registry),
      m_clock(clock),
      m_syncStatus(syncStatus),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void DeviceHeartbeat::build(BuildScope& scope)
{
    const QString tenantId = m_session.value().tenantId;
    if (tenantId.isEmpty()) {
        return;
    }
    beat(tenantId);
    // The tenant is captured by value, so the ticks of this build keep writing for the tenant it
    // started with.
    scope.startTimer(m_clock, kIntervalMs, true, [this, tenantId] { beat(tenantId); });
}

QCoro::Task<void> DeviceHeartbeat::beat(QString tenantId)
{
    // Counted before the write, so beats that fail are included.
    ++m_beatsStarted;
    try {
        co_await m_registry.heartbeat(m_device.id(), m_syncStatus.value(), tenantId);
    } catch (const std::exception&) {
        // The next tick writes again.
    }
}

}  // namespace velbay
