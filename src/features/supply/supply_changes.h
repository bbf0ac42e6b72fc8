#pragma once

// What this till's own supply-chain actions changed, said the moment each is done. The lists of requests
// and orders otherwise learn of a change only at their next poll (up to ten seconds later), and meanwhile
// show, and let the user act on, what is no longer so. A list applies the change to what it shows and
// reads again at once; the services announce:
//     changes.productionOrderMoved(orderId, ProductionOrderStatus::inProgress);
#include "core/state/container.h"
#include "features/supply/order_request_model.h"
#include "features/supply/production_order_model.h"

#include <QObject>

namespace velbay {

class SupplyChanges : public QObject {
    Q_OBJECT
signals:
    // A new draft, as stored.
    void orderRequestCreated(const OrderRequestModel& request);
    // A save: the request's lines and status now.
    void orderRequestSaved(const QString& requestId, OrderRequestStatus status,
                           const QList<OrderRequestLineModel>& lines);
    void productionOrderMoved(const QString& orderId, ProductionOrderStatus status);
    // New purchase (and production) orders of the warehouse.
    void warehouseDispatched(const QString& warehouseId);
};

inline const Provider<SupplyChanges> supplyChangesProvider{
    "supplyChangesProvider", [](Container&) { return std::make_unique<SupplyChanges>(); }};

}  // namespace velbay
