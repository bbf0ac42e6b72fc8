/*
 * Keeps a live list of the branch's orders that are still pending, as a loading, ready or failed
 * value. The constructor ties build() to the session, so a session change starts over with a new
 * query and listener. Each snapshot replaces the whole list, and a listener error replaces it with
 * the message.
 */
#include "features/callcenter/pending_incoming_orders.h"

#include "features/callcenter/incoming_orders_service.h"

namespace velbay {

PendingIncomingOrders::PendingIncomingOrders(PosSessionNotifier& session, cloud::DocumentStore& store,
                                             std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void PendingIncomingOrders::build(BuildScope& scope)
{
    setValue(AsyncValue<QList<IncomingOrder>>::loading());
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        // Without a tenant or a branch the value stays loading and no listener is opened.
        return;
    }
    const Guard alive(&scope);
    try {
        const cloud::Query pending = cloud::Query{incomingOrdersCollection(session.tenantId), {}, std::nullopt}
                                         .where(QStringLiteral("branchId"), cloud::Value(session.branchId))
                                         .where(QStringLiteral("status"), cloud::Value(QStringLiteral("pending")));
        const auto delivered = [this, alive](const cloud::QuerySnapshot& snapshot) {
            // An answer meant for an earlier build must not overwrite the value of the present
            // one.
            if (!alive) {
                return;
            }
            QList<IncomingOrder> orders;
            // Reads all documents, not the changes, so an order that has left the query drops out
            // of the list.
            for (const cloud::DocumentSnapshot& document : snapshot.documents) {
                orders.append(IncomingOrder(document.id(), document.data));
            }
            setValue(AsyncValue<QList<IncomingOrder>>::ready(std::move(orders)));
        };
        const auto failed = [this, alive](const cloud::CloudError& error) {
            if (alive) {
                setValue(AsyncValue<QList<IncomingOrder>>::failed(QString::fromUtf8(error.what())));
            }
        };
        scope.keep(
            std::make_unique<cloud::ListenerHandle>(m_store.listenQuery(pending, m_pollInterval, delivered, failed)));
    } catch (const std::exception& error) {
        // A tenant id that cannot name a document lists nothing.
        setValue(AsyncValue<QList<IncomingOrder>>::failed(QString::fromUtf8(error.what())));
    }
}

}  // namespace velbay
