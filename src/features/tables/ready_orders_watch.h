#pragma once

// The tables whose order the kitchen reported ready: one live query of the branch's cloud orders in status
// "ready", polled at the relays' interval, started over on every change of the session and none without a
// branch. Each opening of the floor plan owns one (FloorWatches), so the query runs only while a floor is open:
//     connect(m_ready, &ReadyOrdersWatch::changed, this, [this] { show(m_ready->tableIds()); });
// A ready order's "tableId" counts when it is a non-empty text; anything else (missing, empty, another type)
// marks no table and leaves the other orders' badges in place.
#include "core/cloud/document_store.h"
#include "core/state/rebuilder.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>

namespace velbay {

class Container;
class PosSessionNotifier;

// The non-empty text table ids of `orders`, each once.
QSet<QString> readyTableIdsOf(const QList<cloud::DocumentSnapshot>& orders);

class ReadyOrdersWatch : public QObject {
    Q_OBJECT
public:
    // `store` may be null (no cloud client): no table is ever ready then.
    ReadyOrdersWatch(PosSessionNotifier& session, cloud::DocumentStore* store, std::chrono::milliseconds pollInterval,
                     QObject* parent = nullptr);
    explicit ReadyOrdersWatch(Container& container, QObject* parent = nullptr);

    // Starts following the session (and so the query).
    void start();
    // Whether a query runs now.
    bool isQuerying() const { return m_querying; }

    const QSet<QString>& tableIds() const { return m_tableIds; }

signals:
    // tableIds() changed.
    void changed();

private:
    void build(BuildScope& scope);
    void show(QSet<QString> tableIds);

    PosSessionNotifier& m_session;
    cloud::DocumentStore* m_store;
    std::chrono::milliseconds m_pollInterval;
    QSet<QString> m_tableIds;
    bool m_querying = false;
    bool m_started = false;
    Rebuilder m_builds;
};

}  // namespace velbay
