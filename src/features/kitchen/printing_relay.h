#pragma once

// What the kitchen relay and the bill relay share: following the session branch's orders in the cloud,
// and the designated printing device rule that decides whether this till prints for the branch.
//
// A till acts on a delivery for a printer role when
//   1. its printer settings are loaded and hold an enabled printer of the role that can print (an address,
//      and for a USB printer a print bridge: a till that cannot put anything on paper never acts), and
//   2. the branch names no designated printing device ("autoPrintDeviceId" of the branch configuration,
//      followed live; until its first answer nobody counts as designated), or names this device, or names
//      a device that is offline by designatedDeviceOffline, read afresh for that delivery.
//
// Deliveries are evaluated one at a time, in arrival order; one that arrives meanwhile waits, and only the
// latest waiting one is kept, since each delivery is the complete current list. Every change of the
// session starts over with the new branch.
#include "core/cloud/document_store.h"
#include "core/device/device_id.h"
#include "core/platform/clock.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "features/printer/printer_service.h"
#include "features/printer/printer_settings_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace velbay {

// Whether the designated device counts as offline for the relays, from its device document: offline when
// the document or its "lastSeenAt" is missing, or when more than 90,000 ms passed since then (exactly
// 90,000 is online); a "lastSeenAt" that is not a number counts as online. One millisecond more lenient
// than the session guard's isLiveAt, on purpose: the two rules are kept apart.
bool designatedDeviceOffline(const cloud::DocumentSnapshot& device, std::int64_t nowMs);

// Whether `settings` hold an enabled printer of `role` that can print.
bool holdsPrinterThatCanPrint(const PrinterSettings& settings, PrinterRole role);

class PrintingRelay : public QObject {
    Q_OBJECT
public:
    struct Parts {
        PosSessionNotifier& session;
        cloud::DocumentStore& store;
        PrinterSettingsNotifier& printerSettings;
        PrinterService& printer;
        const DeviceIdentity& device;
        Clock& clock;
        std::chrono::milliseconds pollInterval;

        // The container's, polling at the relays' interval.
        static Parts of(Container& container);
    };

    // Deliveries evaluated so far (for tests: a delivery has been looked at once this grows).
    int evaluatedDeliveries() const { return m_evaluated; }
    // Whether the branch's designation has been read since the last change of the session.
    bool designationRead() const { return m_designationRead; }

protected:
    PrintingRelay(Parts parts, PrinterRole role, QObject* parent);

    // Starts the first build; the derived class calls it at the end of its constructor.
    void start();

    // The branch's orders this relay follows.
    virtual cloud::Query watchedOrders(const cloud::CollectionPath& orders, const QString& branchId) const = 0;
    // A delivery this till acts on: the complete current list of watched orders of `tenantId`.
    virtual void act(const QString& tenantId, const QList<cloud::DocumentSnapshot>& orders) = 0;

    const Parts& parts() const { return m_parts; }

private:
    struct Delivery {
        QString tenantId;
        QList<cloud::DocumentSnapshot> orders;
    };

    void build(BuildScope& scope);
    void delivered(Delivery delivery);
    QCoro::Task<> evaluateInOrder();
    QCoro::Task<bool> acts(QString tenantId);

    Parts m_parts;
    PrinterRole m_role;
    // "autoPrintDeviceId" as last read; nothing until the first answer and when the field is absent.
    std::optional<QString> m_designated;
    bool m_designationRead = false;
    std::optional<Delivery> m_waiting;
    bool m_evaluating = false;
    int m_evaluated = 0;
    Rebuilder m_builds;
};

}  // namespace velbay
