#pragma once

// The branch's call-centre orders still waiting for a till, live: loading until the first answer, and for
// as long as the session has no tenant or branch (there is no branch to list for). An order accepted
// anywhere leaves the list at the next answer.
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/models/incoming_order.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

#include <chrono>

namespace velbay {

class PendingIncomingOrders : public StateHolder<AsyncValue<QList<IncomingOrder>>> {
    Q_OBJECT
public:
    PendingIncomingOrders(PosSessionNotifier& session, cloud::DocumentStore& store,
                          std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    std::chrono::milliseconds m_pollInterval;
    Rebuilder m_builds;
};

// Lives as long as the container: the list is there at once when the screen opens again.
inline const Provider<PendingIncomingOrders> pendingIncomingOrdersProvider{
    "pendingIncomingOrdersProvider", [](Container& c) {
        return std::make_unique<PendingIncomingOrders>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                       c.read(cloudSettingsProvider).pollIntervals.relays);
    }};

}  // namespace velbay
