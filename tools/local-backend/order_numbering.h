#pragma once

#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

class QNetworkAccessManager;

namespace velbay::backend {

class ProjectClock;
class ProjectStores;

// Other background work of the back end that walks the same projects on the same beat as the numbering.
class ProjectPass {
public:
    virtual ~ProjectPass() = default;
    virtual QCoro::Task<> pass(QString projectId) = 0;
    // What is remembered of a project, once its documents are wiped.
    virtual void forgetProject(const QString& projectId) = 0;
};

// The server's order numbers, which a real back end gives on its own: every order document under
// tenants/{t}/orders that has a "branchId" and no number gets the next number of its counter - one per
// tenant, branch and business day in Cairo of the order's creation ("createdAt", else "localCreatedAt",
// else the project's clock), starting at 1 - written as "orderNumber" and "serverOrderNumber". A number is given once:
// the counter, the record of the number given to the order and the order's number are written in one transaction, and a
// later write that clears or changes the order's number gets it back.
//
// The counters and the records live where the tills' rules reach nothing:
//   tenants/{t}/server_order_counters/{branchId}/days/{YYYY-MM-DD}   {"lastNumber", ...}
//   tenants/{t}/server_order_numbers/{orderId}                       {"orderNumber", ...}
// A pass looks at the projects a request named within the last two minutes, one after another, and at
// least every 30 s at every project the back end serves (seeded, reset or called): a till that only
// talks to the document database between two sign-ins is numbered too, while the many idle projects of
// a test run do not keep the emulator busy. A pass starts `interval` after the previous one ended.
class OrderNumbering : public QObject {
    Q_OBJECT
public:
    // Everything must outlive this. `firestoreHostPort` is the emulator's "127.0.0.1:PORT".
    OrderNumbering(ProjectStores& stores, const ProjectClock& clock, QNetworkAccessManager& network,
                   QString firestoreHostPort, std::chrono::milliseconds interval, QObject* parent = nullptr);

    void start();
    // What is remembered of a project, once its documents are wiped (here and by every added pass).
    void forgetProject(const QString& projectId);
    // Runs `pass` on every project right after the numbering's own pass; `pass` must outlive this.
    void addPass(ProjectPass& pass) { m_passes.append(&pass); }

    // Every document of every `collectionId` collection of the project, with only `fields`. The store has
    // no collection-group query (the tills never need one), so the passes make this one request here.
    QCoro::Task<QList<cloud::DocumentSnapshot>> collectionGroup(QString projectId, QString collectionId,
                                                                QStringList fields);

    // "YYYY-MM-DD" of the instant in Africa/Cairo; empty for an instant no calendar holds.
    static QString businessDay(std::int64_t ms);

private:
    // The number given to one order, as far as this run knows: a number, or "none given" when the order
    // was numbered by someone else.
    using Known = QHash<QString, std::optional<std::int64_t>>;

    QCoro::Task<> run();
    QCoro::Task<> pass(QString projectId);
    QCoro::Task<> settle(QString projectId, cloud::DocumentSnapshot order);
    QCoro::Task<> assign(QString projectId, cloud::DocumentSnapshot order, QString branchId);

    ProjectStores& m_stores;
    const ProjectClock& m_clock;
    QNetworkAccessManager& m_network;
    QString m_firestoreHostPort;
    std::chrono::milliseconds m_interval;
    bool m_started = false;
    QElapsedTimer m_lastFullPass;
    QHash<QString, Known> m_known;  // by project, then by order document path
    QList<ProjectPass*> m_passes;
};

}  // namespace velbay::backend
