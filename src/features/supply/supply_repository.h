#pragma once

// The tenant's supply chain in the cloud: order requests, production orders and reports, the warehouse's
// consolidation and dispatch, and purchase orders. None of it is kept on the till.
//
// Order requests live only in the cloud (tenants/{t}/order_requests): they are read and written
// directly, never through the local database or the sync queue. A request is created whole as a draft
// and afterwards changed only by a save, which merges "status", "lines" and "updatedAt":
//     NewOrderRequest request{.tenantId = ..., ...};
//     const OrderRequestModel made = co_await supply.createOrderRequest(std::move(request));
//     co_await supply.updateOrderRequest(tenantId, made.id, lines, OrderRequestStatus::submitted);
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/platform_providers.h"
#include "core/state/lifetime.h"
#include "features/supply/order_request_model.h"
#include "features/supply/production_order_model.h"
#include "features/supply/purchase_order_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace velbay {

// What a new order request is made from.
struct NewOrderRequest {
    QString tenantId = {};
    QString branchId = {};
    QString createdBy = {};
    int bufferPct = 0;
    PurchaseCycle orderPeriod = PurchaseCycle::weekly;
    std::int64_t periodEndMs = 0;
    std::int64_t periodStartMs = 0;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
};

// A save of a request that is no longer a draft (another till submitted it, or the warehouse reviewed
// it since it was opened), or that is not stored at all: nothing was written.
class OrderRequestNotEditable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SupplyRepository {
public:
    // `store` may be null on a till without the cloud: every call then fails.
    SupplyRepository(Clock& clock, cloud::DocumentStore* store);

    // Reads the catalogue, the branch's stock levels and its consumption over the window together, and
    // only when all three succeeded stores the new draft: one line per active item, by name, with its
    // suggestion. The first failed read is the call's error.
    QCoro::Task<OrderRequestModel> createOrderRequest(NewOrderRequest request);
    // The branch's consumption per item over [fromMs, toMs], both bounds inclusive. All the branch's
    // movements are read and the window applied here. An empty branch reads nothing.
    QCoro::Task<std::map<QString, ConsumptionResult>> computeBranchConsumption(QString tenantId, QString branchId,
                                                                               std::int64_t fromMs, std::int64_t toMs);
    // Replaces the request's lines and status, and its "updatedAt", only while the stored request is
    // still a draft (read and write in one transaction): a request submitted or reviewed meanwhile is
    // never taken back nor sent twice. Throws OrderRequestNotEditable otherwise. An empty id writes
    // nothing.
    QCoro::Task<void> updateOrderRequest(QString tenantId, QString requestId, QList<OrderRequestLineModel> lines,
                                         OrderRequestStatus status);
    // The branch's requests, newest first, again after every change; a document that cannot be read
    // reports an error instead of a list.
    using OrderRequestsDelivered = std::function<void(QList<OrderRequestModel>)>;
    using OrderRequestsFailed = std::function<void(const QString&)>;
    cloud::ListenerHandle watchOrderRequests(const QString& tenantId, const QString& branchId,
                                             std::chrono::milliseconds pollInterval, OrderRequestsDelivered onList,
                                             OrderRequestsFailed onError);
    // The ids of the tenant's submitted requests, all branches, in the order the query gives them.
    QCoro::Task<QList<QString>> listSubmittedOrderRequestIds(QString tenantId);
    static cloud::CollectionPath orderRequestsCollection(const QString& tenantId);

    // Production orders and reports (supply_repository_production.cpp). The tenant id given is the
    // session's; a tenant id stored in an order names no path.
    //
    // The order with its bill of materials at the order's warehouse, by raw material name. Throws
    // ProductionOrderStateError "production order <id> not found" for a missing order.
    QCoro::Task<ProductionOrderDetailModel> getProductionOrderDetail(QString tenantId, QString orderId);
    // One report line per order line, one raw entry per counting recipe line (not merged); empty for a
    // missing order.
    QCoro::Task<QList<ProductionReportLineModel>> getProductionReportDraft(QString tenantId, QString orderId);
    // Sets a confirmed order in progress (read and write in one transaction, so two tills approve it
    // once); then, when some of `lines` is short, posts the managers' shortage notice, whose failure is
    // swallowed. Throws ProductionOrderStateError for a missing order or one that is not confirmed.
    QCoro::Task<void> approveProductionOrder(QString tenantId, QString orderId, QString approvedBy,
                                             QList<BomExplosionLineModel> lines);
    // Replaces the lines of a stored, still confirmed order (ProductionOrderStateError otherwise); an
    // empty id writes nothing.
    QCoro::Task<void> updateProductionOrderLines(QString tenantId, QString orderId,
                                                 QList<ProductionOrderLineModel> lines);
    // Books the report once: in one transaction on the order, only while it is in progress, the report,
    // every level change as an increment, its movements and the order's completion. Answers the report's
    // id. Throws ProductionOrderStateError "production order <id> is not in progress" otherwise, and
    // CloudError "invalid-argument" before any read for a report too large for one commit.
    QCoro::Task<QString> submitProductionReport(QString tenantId, ProductionReportModel report);
    // The warehouse's production orders, newest first, again after every change.
    using ProductionOrdersDelivered = std::function<void(QList<ProductionOrderModel>)>;
    cloud::ListenerHandle watchProductionOrders(const QString& tenantId, const QString& warehouseId,
                                                std::chrono::milliseconds pollInterval,
                                                ProductionOrdersDelivered onList, OrderRequestsFailed onError);
    static cloud::CollectionPath productionOrdersCollection(const QString& tenantId);

    // The warehouse (supply_repository_warehouse.cpp).
    //
    // The active warehouses by name.
    QCoro::Task<QList<WarehouseRecord>> listWarehouses(QString tenantId);
    // Per item; an empty warehouse id reads nothing.
    QCoro::Task<std::map<QString, WarehouseLevel>> getWarehouseLevels(QString tenantId, QString warehouseId);
    // Every branch's submitted requests added up per item, by item name, with the requests counted and
    // the update time each had when read. An empty warehouse id reads nothing.
    QCoro::Task<ConsolidatedOrderRequests> getConsolidatedOrderRequests(QString tenantId, QString warehouseId);
    // In one commit: the purchase order (always), the production order (only with production lines),
    // and each counted request marked reviewed, only while it still has the update time it was counted
    // with: a request changed since, or a consolidation already dispatched by another user, fails the
    // whole commit ("failed-precondition") and nothing is stored. An empty request id changes nothing
    // but stays in the orders' "sourceRequestIds".
    QCoro::Task<WarehouseDispatchResult> confirmWarehouseDispatch(QString tenantId, QString warehouseId,
                                                                  QString createdBy,
                                                                  QList<PurchaseOrderLineModel> purchaseLines,
                                                                  QList<ProductionOrderLineModel> productionLines,
                                                                  QList<CountedRequest> sourceRequests);
    // The warehouse's purchase orders, newest first, again after every change.
    using PurchaseOrdersDelivered = std::function<void(QList<PurchaseOrderModel>)>;
    cloud::ListenerHandle watchPurchaseOrders(const QString& tenantId, const QString& warehouseId,
                                              std::chrono::milliseconds pollInterval, PurchaseOrdersDelivered onList,
                                              OrderRequestsFailed onError);
    static cloud::CollectionPath purchaseOrdersCollection(const QString& tenantId);

private:
    cloud::DocumentStore& cloudStore() const;

    Clock& m_clock;
    cloud::DocumentStore* m_store;
    Lifetime m_lifetime;  // ends the reads of a call left running when the repository goes
};

inline const Provider<SupplyRepository> supplyRepositoryProvider{
    "supplyRepositoryProvider",
    [](Container& c) { return std::make_unique<SupplyRepository>(c.read(clockProvider), firestoreIfProvided(c)); }};

}  // namespace velbay
