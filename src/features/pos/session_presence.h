#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/device/device_id.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_guard.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace velbay {

// Whether another live device holds an open shift of the signed-in cashier.
struct SessionPresence {
    bool active = false;
    QString platform;  // that shift's platform text, "" when it has none

    static SessionPresence inactive() { return {}; }

    friend bool operator==(const SessionPresence&, const SessionPresence&) = default;
};

// Watches the signed-in cashier's open shifts in the cloud, rebuilt on every change of the session. A
// shift on another device makes the presence active only while that device is live by the same rule
// the sign-in check uses, so an old shift left on a dead till never throws the cashier out again after
// the check let them in. A device document that cannot be read is no evidence either way: the presence
// stays as it was and the shifts are judged again one poll interval later. An error of the live query
// ends the watch until the session changes; the last presence stays.
class OpenShiftPresenceNotifier : public StateHolder<SessionPresence> {
    Q_OBJECT
public:
    OpenShiftPresenceNotifier(PosSessionNotifier& session, DeviceIdentity& device, SessionGuard& guard,
                              cloud::DocumentStore& store, Clock& clock, std::chrono::milliseconds pollInterval);

    int buildCount() const { return m_builds.buildCount(); }

private:
    void build(BuildScope& scope);
    QCoro::Task<void> judge(QList<cloud::DocumentSnapshot> shifts, QString tenantId, std::uint64_t snapshot);

    PosSessionNotifier& m_session;
    DeviceIdentity& m_device;
    SessionGuard& m_guard;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    std::chrono::milliseconds m_pollInterval;
    std::uint64_t m_latestSnapshot = 0;
    std::unique_ptr<ClockTimer> m_judgeAgain;  // after a device read failed
    Rebuilder m_builds;
};

inline const Provider<OpenShiftPresenceNotifier> openShiftPresenceProvider{
    "openShiftPresenceProvider", [](Container& c) {
        return std::make_unique<OpenShiftPresenceNotifier>(
            c.read(posSessionProvider), c.read(deviceIdProvider), c.read(sessionGuardProvider),
            c.read(firestoreProvider), c.read(clockProvider), c.read(cloudSettingsProvider).pollIntervals.presence);
    }};

}  // namespace velbay
