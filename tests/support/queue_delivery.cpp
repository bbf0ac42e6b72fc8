/*
 * Empties a till's sync queue through an op writer, without the sync engine. Document writes go to
 * the till's own document store, while the auth and functions clients are built from settings
 * changed by withBackendDown().
 */
#include "support/queue_delivery.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/repositories/orders_repository.h"
#include "support/cloud_clients.h"

namespace velbay::test {

// The clients use m_unreachable and m_network, which the class declares before them; keep that
// order, as members are built in it.
QueueDelivery::QueueDelivery(Container& till, const cloud::CloudSettings& settings, const QString& tenantId)
    : m_till(till),
      m_unreachable(withBackendDown(settings)),
      m_auth(m_unreachable, &m_network),
      m_functions(m_unreachable, &m_network, &m_auth),
      m_writer(till.read(firestoreProvider), ShiftRemote(m_auth, m_functions), [tenantId] { return tenantId; })
{
    OrdersRepository& orders = till.read(ordersRepositoryProvider);
    m_writer.setSettlementConflicts(
        [&orders](QString orderId) { return orders.recordSettlementConflict(std::move(orderId)); });
}

void QueueDelivery::deliver(const SyncQueueRow& row)
{
    if (std::optional<DocumentWrite> write = m_writer.documentWrite(row)) {
        await(m_writer.commit({write->write}, {}));
    } else {
        await(m_writer.deliverAlone(row));
    }
}

int QueueDelivery::deliverAll()
{
    AppDatabase& db = m_till.read(appDatabaseProvider);
    // One page of at most 1000 rows, read once: rows queued during the delivery wait for the next
    // call.
    const auto unfinished = [](Sql& sql) { return SyncQueueDao(sql).unfinishedPage({}, 1'000).rows; };
    int delivered = 0;
    for (const SyncQueueRow& row : await(db.run(unfinished))) {
        deliver(row);
        const QString id = row.id;
        // Marked only after the delivery returns, so a throw leaves this row and the later ones
        // unfinished.
        await(db.run([id](Sql& sql) { SyncQueueDao(sql).markDone(id); }));
        ++delivered;
    }
    return delivered;
}

}  // namespace velbay::test
