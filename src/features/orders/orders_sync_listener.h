#pragma once

#include "core/cloud/document_store.h"
#include "core/state/rebuilder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <chrono>
#include <cstdint>
#include <vector>

namespace velbay {

class AppDatabase;
class Clock;
class Container;
class PosSessionNotifier;
struct OrderRow;

// Brings the session branch's orders back from the cloud into the local orders: the order number the
// server gives each one (its cloud document's "orderNumber"), so that tickets and lists show "#" and the
// number instead of a pending mark, and what any till of the branch made of an order since - its lines,
// status, total, tenders - so that this till shows an order as the cloud holds it, and lists the orders
// another till sent to the kitchen or charged to an account. A change of this till still on its way to the
// cloud is never overwritten: the order is read again once it is delivered.
//
// It reads a cloud order again when the branch's orders waiting for a number change (the newest 60) and every
// 20 s, and when the cloud's lists of the branch's orders in the kitchen, ready or on account change (an order
// gone from a list is read once more, for where it went). At most one read per order runs at a time; a failed
// read is tried again at the next pass. It starts over on every change of the session; signed out, or without
// a tenant or a branch, it reads nothing.
//
// The root window owns one for the whole run:
//     new OrdersSyncListener(container, this);
class OrdersSyncListener : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kPassIntervalMs = 20'000;

    // `store` may be null (no cloud client): nothing is read then. `pollInterval` paces the cloud's lists.
    OrdersSyncListener(PosSessionNotifier& session, AppDatabase& db, cloud::DocumentStore* store, Clock& clock,
                       std::chrono::milliseconds pollInterval, QObject* parent = nullptr);
    // The session, database, cloud store, clock and poll interval of the container.
    explicit OrdersSyncListener(Container& container, QObject* parent = nullptr);

private:
    void build(BuildScope& scope);
    void followStatus(BuildScope& scope, const QString& tenantId, const QString& branchId, const QString& status);
    // Reads again every order of the list that has no number yet.
    void hydrate(const std::vector<OrderRow>& orders, const QString& tenantId, const QString& branchId);
    // The cloud's list of the branch's orders in `status` changed: each order that came, changed or left,
    // and each order this till holds in that status that the cloud no longer lists, is read again.
    QCoro::Task<> listChanged(QString tenantId, QString branchId, QString status, cloud::QuerySnapshot snapshot);
    // Starts a read of the order unless one runs; one asked for meanwhile runs after it.
    void follow(const QString& tenantId, const QString& branchId, const QString& orderId);
    QCoro::Task<> readOrder(QString tenantId, QString branchId, QString orderId);

    PosSessionNotifier& m_session;
    AppDatabase& m_db;
    cloud::DocumentStore* m_store;
    Clock& m_clock;
    std::chrono::milliseconds m_pollInterval;
    QSet<QString> m_inFlight;   // order ids whose cloud read is running: at most one per order
    QSet<QString> m_readAgain;  // order ids asked for while their read ran
    Rebuilder m_builds;
};

}  // namespace velbay
