#include "features/pos/session_presence.h"

namespace velbay {

OpenShiftPresenceNotifier::OpenShiftPresenceNotifier(PosSessionNotifier& session, DeviceIdentity& device,
                                                     SessionGuard& guard, cloud::DocumentStore& store, Clock& clock,
                                                     std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_device(device),
      m_guard(guard),
      m_store(store),
      m_clock(clock),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void OpenShiftPresenceNotifier::build(BuildScope& scope)
{
    // Whatever the previous session's snapshots were still deciding no longer counts.
    ++m_latestSnapshot;
    m_judgeAgain.reset();
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || !session.isSignedIn()) {
        setValue(SessionPresence::inactive());
        return;
    }
    try {
        const auto query = openShiftsWhere(session.tenantId, QStringLiteral("cashierId"), session.cashierId);
        const Guard alive(&scope);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenQuery(
            query, m_pollInterval, [this, alive, tenantId = session.tenantId](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    judge(snapshot.documents, tenantId, ++m_latestSnapshot);
                }
            })));
    } catch (const std::exception&) {
        // A tenant or cashier id that cannot name a document: there is nothing to watch.
    }
}

QCoro::Task<void> OpenShiftPresenceNotifier::judge(QList<cloud::DocumentSnapshot> shifts, QString tenantId,
                                                   std::uint64_t snapshot)
{
    const Guard alive = m_builds.guard();
    const QString thisDevice = m_device.id();
    SessionPresence presence = SessionPresence::inactive();
    bool unread = false;
    for (const cloud::DocumentSnapshot& shift : shifts) {
        const cloud::Value* deviceValue = shift.field(QStringLiteral("deviceId"));
        const QString device = deviceValue != nullptr ? deviceValue->stringValue().value_or(QString()) : QString();
        if (device.isEmpty() || device == thisDevice) {
            continue;
        }
        const std::optional<bool> live = co_await m_guard.deviceLiveness(tenantId, device);
        // A newer snapshot or a new session decides instead.
        if (!alive || snapshot != m_latestSnapshot) {
            co_return;
        }
        if (!live) {
            unread = true;
        } else if (*live) {
            const cloud::Value* platform = shift.field(QStringLiteral("platform"));
            presence = {true, platform != nullptr ? platform->stringValue().value_or(QString()) : QString()};
            break;
        }
    }
    if (!alive || snapshot != m_latestSnapshot) {
        co_return;
    }
    m_judgeAgain.reset();
    if (unread && !presence.active) {
        // One failed read must not end a valid session, nor clear a real presence: ask again next tick.
        // Queued, so that the timer is never replaced from inside its own callback.
        m_judgeAgain = m_clock.startTimer(m_pollInterval.count(), false, [this, shifts, tenantId, snapshot] {
            QMetaObject::invokeMethod(
                this,
                [this, shifts, tenantId, snapshot] {
                    if (snapshot == m_latestSnapshot) {
                        judge(shifts, tenantId, snapshot);
                    }
                },
                Qt::QueuedConnection);
        });
        co_return;
    }
    setValue(presence);
}

}  // namespace velbay
