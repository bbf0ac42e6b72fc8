/*
 * Feeds the results of a live cloud query into the local tables through a queue. Following begins
 * in the constructor: build opens the listener for the session, arrived queues each snapshot that
 * has documents, and applyInOrder drains the queue. m_applying tells arrived whether a drain is
 * already running.
 */
#include "features/tables/tables_sync_listener.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"

#include <QPointer>

namespace velbay {

TablesSyncListener::TablesSyncListener(PosSessionNotifier& session, TablesRepository& tables,
                                       cloud::DocumentStore* store, std::chrono::milliseconds pollInterval,
                                       QObject* parent)
    : QObject(parent),
      m_session(session),
      m_tables(tables),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    setObjectName(QStringLiteral("TablesSyncListener"));
    m_builds.dependOn(session);
    m_builds.rebuild();
}

TablesSyncListener::TablesSyncListener(Container& container, QObject* parent)
    : TablesSyncListener(container.read(posSessionProvider), container.read(tablesRepositoryProvider),
                         firestoreIfProvided(container), container.read(cloudSettingsProvider).pollIntervals.standard,
                         parent)
{
}

// Clearing the queue does not stop a merge already awaited: that snapshot has left the queue and
// finishes under its own ids.
void TablesSyncListener::build(BuildScope& scope)
{
    // Snapshots of the previous session that have not been merged yet are not this session's tables.
    m_waiting.clear();
    const PosSession session = m_session.value();
    if (m_store == nullptr || !session.isSignedIn() || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        return;
    }
    const Guard alive(&scope);
    const QString tenantId = session.tenantId;
    const QString branchId = session.branchId;
    try {
        const cloud::CollectionPath collection = cloud::tenantDocument(tenantId).collection(QStringLiteral("tables"));
        const cloud::Query query =
            cloud::Query{collection, {}, std::nullopt}.where(QStringLiteral("branchId"), branchId);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store->listenQuery(
            query, m_pollInterval, [this, alive, tenantId, branchId](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    // The ids captured with the query travel with its documents, so the merge
                    // never reads the session again.
                    arrived({tenantId, branchId, snapshot.documents});
                }
            })));
    } catch (const std::exception&) {
        // A tenant id that cannot name a document: there is nothing to follow.
    }
}

void TablesSyncListener::arrived(Snapshot snapshot)
{
    // An empty result changes no local table and removes none.
    if (snapshot.documents.isEmpty()) {
        return;
    }
    m_waiting.push_back(std::move(snapshot));
    // A running drain finds the new snapshot on its next turn; starting another would merge two at
    // once.
    if (!m_applying) {
        applyInOrder();
    }
}

QCoro::Task<> TablesSyncListener::applyInOrder()
{
    QPointer<TablesSyncListener> self(this);
    m_applying = true;
    while (!m_waiting.empty()) {
        // Moved into the coroutine before the wait, because build may clear the queue meanwhile.
        Snapshot next = std::move(m_waiting.front());
        m_waiting.pop_front();
        try {
            co_await m_tables.applyRemoteTables(next.branchId, next.documents, next.tenantId);
        } catch (...) {
            // Not shown: the local tables stay as they were until a later snapshot.
        }
        // The listener can be destroyed during the wait; after that no member may be touched.
        if (!self) {
            co_return;
        }
    }
    // Nothing suspends between finding the queue empty and this line, so no snapshot can slip in
    // and be left waiting.
    m_applying = false;
}

}  // namespace velbay
