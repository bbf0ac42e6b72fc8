#pragma once

// Taking a call-centre order for this till. The order document is the only lock: accept() moves it from
// "pending" to "accepted" in one cloud transaction, which the database runs again when another till
// wrote in between, so of several tills accepting one order at once exactly one gets true.
//     const bool mine = co_await container.read(incomingOrdersServiceProvider).accept(order.id());
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

// A rule of the till's state refused the step; the message says which.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an acceptance merges into the order: {"status": "accepted", "acceptedAt": nowMs}.
cloud::Map incomingAcceptPatch(std::int64_t nowMs);

// The open shift's id; none or empty throws StateError "Cannot settle a call-center order without an open
// shift".
QString requireSettleShift(const std::optional<QString>& shiftId);

// tenants/{tenantId}/incoming_orders: every id passes the checked path builder.
cloud::CollectionPath incomingOrdersCollection(const QString& tenantId);

class IncomingOrdersService {
public:
    IncomingOrdersService(PosSessionNotifier& session, cloud::DocumentStore& store, Clock& clock)
        : m_session(session), m_store(store), m_clock(clock)
    {
    }

    // True when this call moved the order of the session's tenant from "pending" to "accepted"; false
    // for one accepted elsewhere, or missing, with nothing written. A failed transaction throws.
    QCoro::Task<bool> accept(QString orderId);

private:
    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
};

// Reads the session's tenant at each call, so one service serves every session of the container.
inline const Provider<IncomingOrdersService> incomingOrdersServiceProvider{
    "incomingOrdersServiceProvider", [](Container& c) {
        return std::make_unique<IncomingOrdersService>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                       c.read(clockProvider));
    }};

}  // namespace velbay
