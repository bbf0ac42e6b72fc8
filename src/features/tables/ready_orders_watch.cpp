/*
 * Keeps a set of table ids in step with a live cloud query and signals when the set differs. A
 * session change goes through m_builds to build, which empties the set and opens a new listener;
 * each snapshot then passes through readyTableIdsOf to show, the one place that assigns the set
 * and emits. The owner has to call start after constructing the object.
 */
#include "features/tables/ready_orders_watch.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/tables/orders_table.h"
#include "core/session/pos_session_notifier.h"

namespace velbay {

// Two orders on table A and one without a table id give the set {A}.
QSet<QString> readyTableIdsOf(const QList<cloud::DocumentSnapshot>& orders)
{
    QSet<QString> ids;
    for (const cloud::DocumentSnapshot& order : orders) {
        const cloud::Value* tableId = order.field(QStringLiteral("tableId"));
        const std::optional<QString> text = tableId ? tableId->stringValue() : std::nullopt;
        if (text && !text->isEmpty()) {
            ids.insert(*text);
        }
    }
    return ids;
}

ReadyOrdersWatch::ReadyOrdersWatch(PosSessionNotifier& session, cloud::DocumentStore* store,
                                   std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    setObjectName(QStringLiteral("ReadyOrdersWatch"));
}

ReadyOrdersWatch::ReadyOrdersWatch(Container& container, QObject* parent)
    : ReadyOrdersWatch(container.read(posSessionProvider), firestoreIfProvided(container),
                       container.read(cloudSettingsProvider).pollIntervals.relays, parent)
{
}

void ReadyOrdersWatch::start()
{
    // A second call changes nothing, so the session is followed once.
    if (m_started) {
        return;
    }
    m_started = true;
    m_builds.dependOn(m_session);
    m_builds.rebuild();
}

void ReadyOrdersWatch::show(QSet<QString> tableIds)
{
    // A poll that finds the same tables ends here, so receivers do no work for it.
    if (tableIds == m_tableIds) {
        return;
    }
    // Stored before the signal, so a slot that reads tableIds() gets the new set.
    m_tableIds = std::move(tableIds);
    emit changed();
}

void ReadyOrdersWatch::build(BuildScope& scope)
{
    // The previous session's badges are not this session's.
    m_querying = false;
    show({});
    const PosSession session = m_session.value();
    if (m_store == nullptr || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        return;
    }
    const Guard alive(&scope);
    try {
        const cloud::CollectionPath orders =
            cloud::tenantDocument(session.tenantId).collection(QStringLiteral("orders"));
        const cloud::Query query = cloud::Query{orders, {}, std::nullopt}
                                       .where(QStringLiteral("branchId"), session.branchId)
                                       .where(QStringLiteral("status"), OrderStatus::ready);
        // The scope holds the listener, which ties the query's life to this build.
        scope.keep(std::make_unique<cloud::ListenerHandle>(
            m_store->listenQuery(query, m_pollInterval, [this, alive](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    show(readyTableIdsOf(snapshot.documents));
                }
            })));
        // Set after listenQuery has returned; if anything above throws, isQuerying() stays false.
        m_querying = true;
    } catch (const std::exception&) {
        // A tenant id that cannot name a document: no order of it can be ready.
    }
}

}  // namespace velbay
