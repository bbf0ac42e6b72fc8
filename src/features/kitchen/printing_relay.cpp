/*
 * Follows the branch's designated device and its orders through two cloud listeners, and passes an
 * order list to act() when this till is the one to print. A snapshot of orders goes through
 * delivered() into a single waiting slot, which evaluateInOrder() empties in a loop, asking acts()
 * about each list. That loop suspends during cloud reads, while the session may change or the
 * relay may be destroyed, so both are checked again before it goes on.
 */
#include "features/kitchen/printing_relay.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/device/device_liveness.h"
#include "core/platform/platform_providers.h"
#include "core/utils/lenient_number.h"

#include <QPointer>

#include <cmath>

namespace velbay {

// With the 90,000 ms window and a clock at 1,000,000, the limit is 910,000: a device last seen at
// 910,000 is online, one last seen at 909,999 is offline.
bool designatedDeviceOffline(const cloud::DocumentSnapshot& device, std::int64_t nowMs)
{
    const cloud::Value* lastSeenAt = device.exists ? device.field(QStringLiteral("lastSeenAt")) : nullptr;
    if (lastSeenAt == nullptr) {
        return true;
    }
    const std::optional<double> number = lastSeenAt->numberValue();
    // NaN and infinity are treated like a value that is not a number.
    if (!number || !std::isfinite(*number)) {
        return false;
    }
    // Compared as "last < now - window" so that no value of "lastSeenAt" can overflow the subtraction.
    return saturatingTruncate(*number) < nowMs - kDeviceLiveWindowMs;
}

bool holdsPrinterThatCanPrint(const PrinterSettings& settings, PrinterRole role)
{
    for (const PrinterDevice& device : settings.enabledByRole(role)) {
        // whyCannotPrint() answers a reason, so an empty answer means the printer can print; one
        // such printer is enough.
        if (!whyCannotPrint(settings, device)) {
            return true;
        }
    }
    return false;
}

PrintingRelay::Parts PrintingRelay::Parts::of(Container& container)
{
    // The parts are references into the container, so a relay must not outlive the objects it
    // reads here.
    return Parts{container.read(posSessionProvider),
                 container.read(firestoreProvider),
                 container.read(printerSettingsProvider),
                 container.read(printerServiceProvider),
                 container.read(deviceIdProvider),
                 container.read(clockProvider),
                 container.read(cloudSettingsProvider).pollIntervals.relays};
}

PrintingRelay::PrintingRelay(Parts parts, PrinterRole role, QObject* parent)
    : QObject(parent), m_parts(parts), m_role(role), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    // A change of the session runs build() again, which moves the relay to the new branch.
    m_builds.dependOn(m_parts.session);
}

void PrintingRelay::start()
{
    // Not done in the base constructor, because build() calls the pure virtual watchedOrders(),
    // which can only be reached once the derived class is constructed.
    m_builds.rebuild();
}

void PrintingRelay::build(BuildScope& scope)
{
    // What belonged to the previous branch goes first, so that its waiting orders are not
    // evaluated and its designation is not applied to the new branch.
    m_waiting.reset();
    m_designated.reset();
    m_designationRead = false;
    const PosSession session = m_parts.session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        return;
    }
    // Both callbacks carry this guard, so a snapshot that arrives for an earlier build is ignored.
    const Guard alive(&scope);
    const QString tenantId = session.tenantId;
    try {
        const cloud::DocumentPath branchConfig =
            cloud::tenantConfigItems(tenantId, QStringLiteral("branches")).document(session.branchId);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_parts.store.listenDocument(
            branchConfig, m_parts.pollInterval, [this, alive](const cloud::DocumentSnapshot& snapshot) {
                if (!alive) {
                    return;
                }
                const cloud::Value* designated = snapshot.field(QStringLiteral("autoPrintDeviceId"));
                // A missing field leaves the same empty value as before the first answer; only
                // m_designationRead tells the two apart.
                m_designated = designated != nullptr ? designated->stringValue() : std::nullopt;
                m_designationRead = true;
            })));
        const cloud::CollectionPath orders = cloud::tenantDocument(tenantId).collection(QStringLiteral("orders"));
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_parts.store.listenQuery(watchedOrders(orders, session.branchId), m_parts.pollInterval,
                                      [this, alive, tenantId](const cloud::QuerySnapshot& snapshot) {
                                          if (alive) {
                                              // The tenant travels with its orders, so a later
                                              // evaluation looks up the device under the tenant
                                              // the orders came from.
                                              delivered({tenantId, snapshot.documents});
                                          }
                                      })));
    } catch (const std::exception&) {
        // A tenant or branch id that cannot name a document: there is nothing to follow.
    }
}

void PrintingRelay::delivered(Delivery delivery)
{
    // If B and C arrive while A is being evaluated, C overwrites B, and the loop goes from A
    // straight to C.
    m_waiting = std::move(delivery);
    // A running loop finds the new delivery by itself; starting a second one would evaluate two
    // deliveries at once.
    if (!m_evaluating) {
        evaluateInOrder();
    }
}

QCoro::Task<> PrintingRelay::evaluateInOrder()
{
    QPointer<PrintingRelay> self(this);
    m_evaluating = true;
    while (m_waiting) {
        Delivery next = std::move(*m_waiting);
        // Emptied before the suspension below, so that a delivery arriving during it is kept for
        // the next round.
        m_waiting.reset();
        // Taken before the suspension, so that a rebuild during acts() is noticed and the old
        // branch's orders are not acted on.
        const Guard alive = m_builds.guard();
        bool acting = false;
        try {
            acting = co_await acts(next.tenantId);
        } catch (...) {
            acting = false;
        }
        // The relay may have been destroyed during the wait; no member may be touched before this
        // check.
        if (!self) {
            co_return;
        }
        ++m_evaluated;
        if (alive && acting) {
            try {
                act(next.tenantId, next.orders);
            } catch (...) {
                // Nothing is shown; the next delivery is evaluated afresh.
            }
        }
    }
    // Nothing suspends between the last test of the slot and this line, so no delivery can slip in
    // between and be left waiting.
    m_evaluating = false;
}

QCoro::Task<bool> PrintingRelay::acts(QString tenantId)
{
    const std::optional<PrinterSettings> settings = m_parts.printerSettings.current();
    // Checked first because it needs no cloud read: a till that cannot print never asks for the
    // device document.
    if (!settings || !holdsPrinterThatCanPrint(*settings, m_role)) {
        co_return false;
    }
    const std::optional<QString> designated = m_designated;
    if (!designated || designated->isEmpty() || *designated == m_parts.device.id()) {
        co_return true;
    }
    QPointer<PrintingRelay> self(this);
    try {
        const cloud::DocumentPath path =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("devices")).document(*designated);
        const cloud::DocumentSnapshot device = co_await m_parts.store.get(path);
        // The clock below is reached through a member, so the relay must still exist.
        if (!self) {
            co_return false;
        }
        co_return designatedDeviceOffline(device, m_parts.clock.nowMs());
    } catch (...) {
        // A heartbeat that cannot be read is no evidence that the designated till is gone.
        co_return false;
    }
}

}  // namespace velbay
