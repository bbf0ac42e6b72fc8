#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/functions_client.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/state/container.h"
#include "core/sync/firestore_op_writer.h"

#include <QNetworkAccessManager>

namespace velbay::test {

// Delivers a till's sync queue to the till's document store as the sync engine delivers each row (its
// document write committed, or the row alone), one row at a time and without the engine's timing. The
// writer's cloud functions reach nothing: orders, tables and payments need none.
class QueueDelivery {
public:
    QueueDelivery(Container& till, const cloud::CloudSettings& settings, const QString& tenantId);

    // Delivers the unfinished rows in queue order, marking each done; answers how many went.
    int deliverAll();
    // Delivers `row` and leaves the queue as it is.
    void deliver(const SyncQueueRow& row);

private:
    Container& m_till;
    QNetworkAccessManager m_network;
    cloud::CloudSettings m_unreachable;
    cloud::AuthClient m_auth;
    cloud::FunctionsClient m_functions;
    FirestoreOpWriter m_writer;
};

}  // namespace velbay::test
