#pragma once

#include "local-backend/order_numbering.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace velbay::backend {

class ProjectClock;
class ProjectStores;

// Stands in for the outside system that keeps each product's cloud "stockQty", which every till's menu
// copy takes: each product movement (tenants/{t}/stock_movements/{id} with a "productId") is applied
// once, as an increment of tenants/{t}/products/{productId}."stockQty" by its "delta", committed together
// with the creation of the movement's marker tenants/{t}/server_stock_ledger/{id}. A second look at the
// same movement (the next pass, a till delivering the row again) finds the marker and adds nothing; a
// movement of a product the cloud does not have gets its marker only. A count (a movement with a
// "countedQty") sets the level instead, in a transaction with the read of the level it replaces, and its
// marker records the difference that made. The tills' rules reach no marker.
class ProductStockLedger : public ProjectPass {
public:
    ProductStockLedger(ProjectStores& stores, const ProjectClock& clock, OrderNumbering& walk);

    QCoro::Task<> pass(QString projectId) override;
    void forgetProject(const QString& projectId) override { m_applied.remove(projectId); }

private:
    QCoro::Task<> apply(QString projectId, cloud::DocumentSnapshot movement);
    // A count: the product's level set to `counted`, the difference from the cloud's level booked.
    // Remembers `movement` as applied once its marker is known to exist (`committed`, or read back).
    QCoro::Task<> markApplied(QString projectId, cloud::DocumentPath movement, cloud::DocumentPath marker,
                              bool committed);
    QCoro::Task<> applyCount(QString projectId, cloud::DocumentPath movement, cloud::DocumentPath tenant,
                             cloud::DocumentPath marker, QString productId, double counted);

    ProjectStores& m_stores;
    const ProjectClock& m_clock;
    OrderNumbering& m_walk;
    QHash<QString, QSet<QString>> m_applied;  // by project: movement paths known to carry their marker
    // Held by the walk's coroutines; the ledger outlives none of them, see Backend.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velbay::backend
