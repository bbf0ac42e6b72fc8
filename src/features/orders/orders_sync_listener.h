#pragma once

#include "core/cloud/document_store.h"
#include "core/state/rebuilder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <cstdint>
#include <vector>

namespace velbay {

class AppDatabase;
class Clock;
class Container;
class PosSessionNotifier;
struct OrderRow;

// Copies the order number the server gives each order (its cloud document's "orderNumber") into the
// local order, so that tickets and lists show "#" and the number instead of a pending mark; the order is
// then "synced". It follows the session branch's local orders that have no server number yet (the
// newest 60): every time that list changes, and every 20 s, it reads the cloud document of each one
// whose read is not already running. A failed read, a missing document or a number that is not a number
// leaves the order for the next pass. It starts over on every change of the session; signed out, or
// without a tenant or a branch, it reads nothing.
//
// The root window owns one for the whole run:
//     new OrdersSyncListener(container, this);
class OrdersSyncListener : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kPassIntervalMs = 20'000;

    // `store` may be null (no cloud client): nothing is read then.
    OrdersSyncListener(PosSessionNotifier& session, AppDatabase& db, cloud::DocumentStore* store, Clock& clock,
                       QObject* parent = nullptr);
    // The session, database, cloud store and clock of the container.
    explicit OrdersSyncListener(Container& container, QObject* parent = nullptr);

private:
    void build(BuildScope& scope);
    // Starts a read for every order of the list that needs one and has none running.
    void hydrate(const std::vector<OrderRow>& orders, const QString& tenantId);
    QCoro::Task<> readNumber(QString tenantId, QString orderId);

    PosSessionNotifier& m_session;
    AppDatabase& m_db;
    cloud::DocumentStore* m_store;
    Clock& m_clock;
    QSet<QString> m_inFlight;  // order ids whose cloud read is running: at most one per order
    Rebuilder m_builds;
};

}  // namespace velbay
