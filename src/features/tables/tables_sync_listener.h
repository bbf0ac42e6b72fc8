#pragma once

#include "core/cloud/document_store.h"
#include "core/state/rebuilder.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <deque>

namespace velbay {

class Container;
class PosSessionNotifier;
class TablesRepository;

// Brings the table changes of other tills and of the waiter application into the local tables while the
// till runs: one live query of the session branch's table documents, each snapshot merged whole by
// TablesRepository::applyRemoteTables (newer documents win, nothing is queued back). It starts over on
// every change of the session; a session without a signed-in cashier, a tenant or a branch has no
// query. Snapshots are merged one after another in arrival order, never two at once. Errors of the
// query or of a merge are not shown: the local tables stay as they were until the next snapshot.
//
// The root window owns one for the whole run:
//     new TablesSyncListener(container, this);
class TablesSyncListener : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no cloud client): nothing is followed then.
    TablesSyncListener(PosSessionNotifier& session, TablesRepository& tables, cloud::DocumentStore* store,
                       std::chrono::milliseconds pollInterval, QObject* parent = nullptr);
    // The session, repository, cloud store and poll interval of the container.
    explicit TablesSyncListener(Container& container, QObject* parent = nullptr);

private:
    struct Snapshot {
        QString tenantId;
        QString branchId;
        QList<cloud::DocumentSnapshot> documents;
    };

    void build(BuildScope& scope);
    void arrived(Snapshot snapshot);
    QCoro::Task<> applyInOrder();

    PosSessionNotifier& m_session;
    TablesRepository& m_tables;
    cloud::DocumentStore* m_store;
    std::chrono::milliseconds m_pollInterval;
    std::deque<Snapshot> m_waiting;
    bool m_applying = false;
    Rebuilder m_builds;
};

}  // namespace velbay
