/*
 * Turns three kinds of trigger into reads of single cloud orders: a change of the orders without a
 * server number, a timer pass, and a change of the cloud's lists by status. They all end in
 * follow, which lets one read per order run and remembers requests that arrive meanwhile.
 * readOrder then notes the local state, fetches the document and applies it in a transaction. The
 * query, timer and cloud listeners belong to the build scope and end with it, while a read already
 * started runs on, so the coroutines check for themselves that the listener still exists.
 */
#include "features/orders/orders_sync_listener.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "features/orders/order_mirror.h"

#include <QPointer>

namespace velbay {

OrdersSyncListener::OrdersSyncListener(PosSessionNotifier& session, AppDatabase& db, cloud::DocumentStore* store,
                                       Clock& clock, std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_db(db),
      m_store(store),
      m_clock(clock),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    setObjectName(QStringLiteral("OrdersSyncListener"));
    m_builds.dependOn(session);
    m_builds.rebuild();
}

OrdersSyncListener::OrdersSyncListener(Container& container, QObject* parent)
    : OrdersSyncListener(container.read(posSessionProvider), container.read(appDatabaseProvider),
                         firestoreIfProvided(container), container.read(clockProvider),
                         container.read(cloudSettingsProvider).pollIntervals.standard, parent)
{
}

// Runs again on each session change. Tenant and branch are copied into the callbacks, so what they
// start stays tied to the session this build was made for.
void OrdersSyncListener::build(BuildScope& scope)
{
    const PosSession session = m_session.value();
    if (m_store == nullptr || !session.isSignedIn() || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        return;
    }
    const QString tenantId = session.tenantId;
    const QString branchId = session.branchId;
    auto* unnumbered = scope.keep(OrdersDao::watchUnnumbered(m_db, tenantId, branchId));
    connect(unnumbered, &WatchedQuery::changed, &scope,
            [this, unnumbered, tenantId, branchId] { hydrate(unnumbered->value(), tenantId, branchId); });
    // Picks up orders whose earlier read failed or brought no number, since neither need change
    // the local table and so wake the query.
    scope.startTimer(m_clock, kPassIntervalMs, true, [this, unnumbered, tenantId, branchId] {
        // The timer may fire before the query has delivered its first result.
        if (unnumbered->hasValue()) {
            hydrate(unnumbered->value(), tenantId, branchId);
        }
    });
    // The branch's orders another till can still change under this one: in the kitchen, ready, or charged to
    // an account and not yet settled.
    for (const QString& status : {OrderStatus::sentToKitchen, OrderStatus::ready, OrderStatus::onAccount}) {
        followStatus(scope, tenantId, branchId, status);
    }
}

void OrdersSyncListener::followStatus(BuildScope& scope, const QString& tenantId, const QString& branchId,
                                      const QString& status)
{
    // Cloud callbacks are not tied to the scope by a Qt connection, so this guard is what drops a
    // snapshot arriving after the scope has ended.
    const Guard alive(&scope);
    try {
        const cloud::Query query =
            cloud::Query{cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")), {}, std::nullopt}
                .where(QStringLiteral("branchId"), branchId)
                .where(QStringLiteral("status"), status);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store->listenQuery(
            query, m_pollInterval, [this, alive, tenantId, branchId, status](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    listChanged(tenantId, branchId, status, snapshot);
                }
            })));
    } catch (const std::exception&) {
        // A tenant id that cannot name a document: there is nothing to follow.
    }
}

void OrdersSyncListener::hydrate(const std::vector<OrderRow>& orders, const QString& tenantId, const QString& branchId)
{
    for (const OrderRow& order : orders) {
        // The pass comes again: a read running now needs no second one.
        if (!order.serverOrderNumber && !m_inFlight.contains(order.id)) {
            follow(tenantId, branchId, order.id);
        }
    }
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when the snapshot passed to the callback may be gone.
QCoro::Task<> OrdersSyncListener::listChanged(QString tenantId, QString branchId, QString status,
                                              cloud::QuerySnapshot snapshot)
{
    QPointer<OrdersSyncListener> self(this);
    QSet<QString> listed;
    for (const cloud::DocumentSnapshot& document : snapshot.documents) {
        listed.insert(document.id());
    }
    // Done before the database is asked, so the reported changes are followed even if that query
    // fails.
    for (const cloud::DocumentChange& change : snapshot.changes) {
        follow(tenantId, branchId, change.document.id());
    }
    try {
        // Orders this till holds in the status that the cloud no longer lists went on elsewhere - also while
        // this till was not running, which no change reports.
        const auto held = [tenantId, branchId, status](Sql& sql) {
            return OrdersDao(sql).idsWithStatus(tenantId, branchId, status);
        };
        const std::vector<QString> ids = co_await m_db.run(held);
        if (!self) {
            co_return;
        }
        // If this till holds A, B and C as ready and the cloud lists A and C, B is read to learn
        // its new status. When B was also among the changes, its read may still be running, and
        // follow then notes one more.
        for (const QString& id : ids) {
            if (!listed.contains(id)) {
                follow(tenantId, branchId, id);
            }
        }
    } catch (...) {
        // Looked at again with the next list.
    }
}

// However many requests arrive during a read, the set holds the id once, so they lead to a single
// further read.
void OrdersSyncListener::follow(const QString& tenantId, const QString& branchId, const QString& orderId)
{
    if (m_inFlight.contains(orderId)) {
        m_readAgain.insert(orderId);
        return;
    }
    // Must be entered before the read starts: the coroutine runs at once up to its first wait, and
    // it removes the id itself when done.
    m_inFlight.insert(orderId);
    readOrder(tenantId, branchId, orderId);
}

// Nobody awaits this task, so it handles its own failures. After each wait it checks that the
// listener still exists before using a member.
QCoro::Task<> OrdersSyncListener::readOrder(QString tenantId, QString branchId, QString orderId)
{
    QPointer<OrdersSyncListener> self(this);
    try {
        const cloud::DocumentPath path =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId);
        // Taken before the read: a change made here while it runs is newer than anything it brings.
        const auto readLocal = [tenantId, orderId](Sql& sql) { return localOrderStateOf(sql, tenantId, orderId); };
        const LocalOrderState before = co_await m_db.run(readLocal);
        if (!self) {
            co_return;
        }
        const cloud::DocumentSnapshot document = co_await m_store->get(path);
        if (!self) {
            co_return;
        }
        const CloudOrder read = CloudOrder::of(document, tenantId, m_clock.nowMs());
        // The state noted before the fetch goes along, so that local changes made since can be
        // told apart. Running in one transaction keeps another write from slipping in between that
        // comparison and the update.
        const auto apply = [read, before, branchId](Sql& sql) { return applyCloudOrder(sql, read, before, branchId); };
        co_await m_db.transaction(apply);
    } catch (...) {
        // Read again at the next pass.
    }
    // Both the successful path and the caught failure arrive here, and the listener may have gone
    // during the last wait of either.
    if (!self) {
        co_return;
    }
    // Has to happen after a failure too: an id left in the set would have its later requests noted
    // but not read.
    m_inFlight.remove(orderId);
    const PosSession session = m_session.value();
    // The removal stands first so that the note is cleared even when the session has moved to
    // another tenant or branch, in which case no further read is started.
    if (m_readAgain.remove(orderId) && session.tenantId == tenantId && session.branchId == branchId) {
        follow(tenantId, branchId, orderId);
    }
}

}  // namespace velbay
