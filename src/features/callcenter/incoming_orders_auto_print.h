#pragma once

// Prints every call-centre order of the session's branch once, as it arrives and before anyone accepts
// it, on the till's receipt printer, then marks it {"printed": true, "printedAt"} in the cloud. Made on
// the hub's first build and living on after the hub is left, it follows the session: one listener per
// session with a tenant and a branch, none without.
//
// The first answer of a listener reports every order of the branch, later ones the orders that newly
// came: each one not yet marked printed is printed, one after another. A failed print leaves the order
// unmarked, so the next listener (a new session, a restart) prints it. An order printed in this run is
// held from its print until its mark is acknowledged, and one whose mark failed stays held, so no order
// is printed twice by one till while its mark is on its way or lost. A document whose ticket cannot be
// made, or whose print or mark fails, costs only itself.
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "features/printer/printer_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>

namespace velbay {

class IncomingOrdersAutoPrint : public QObject {
    Q_OBJECT
public:
    struct Parts {
        PosSessionNotifier& session;
        cloud::DocumentStore& store;
        TenantConfigNotifier& tenantConfig;
        PrinterService& printer;
        Clock& clock;
        std::chrono::milliseconds pollInterval;
    };

    explicit IncomingOrdersAutoPrint(Parts parts);

    // The branch whose orders it attends to now, or "" while the session has no tenant or branch.
    const QString& attendedBranchId() const { return m_attendedBranchId; }
    // Orders looked at so far, printed or not (for tests: grows once an order has been dealt with).
    int handledOrders() const { return m_handled; }
    // Whether an order is waiting or being printed.
    bool busy() const { return m_draining || !m_waiting.isEmpty(); }

private:
    struct Arrival {
        QString tenantId;
        cloud::DocumentSnapshot order;
    };

    void build(BuildScope& scope);
    void arrived(const QString& tenantId, const cloud::QuerySnapshot& snapshot);
    QCoro::Task<> drain();
    QCoro::Task<> printOne(Arrival arrival);

    Parts m_parts;
    QString m_attendedBranchId;
    QList<Arrival> m_waiting;
    bool m_draining = false;
    int m_handled = 0;
    // "tenant/order id" of the orders printed in this run whose mark is not acknowledged.
    QSet<QString> m_printedUnmarked;
    Lifetime m_lifetime;
    Rebuilder m_builds;
};

inline const Provider<IncomingOrdersAutoPrint> incomingOrdersAutoPrintProvider{
    "incomingOrdersAutoPrintProvider", [](Container& c) {
        return std::make_unique<IncomingOrdersAutoPrint>(
            IncomingOrdersAutoPrint::Parts{.session = c.read(posSessionProvider),
                                           .store = c.read(firestoreProvider),
                                           .tenantConfig = c.read(tenantConfigProvider),
                                           .printer = c.read(printerServiceProvider),
                                           .clock = c.read(clockProvider),
                                           .pollInterval = c.read(cloudSettingsProvider).pollIntervals.relays});
    }};

}  // namespace velbay
