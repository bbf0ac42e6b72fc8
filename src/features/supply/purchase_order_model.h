#pragma once

// The warehouse side of the supply chain: the branches' submitted order requests added up per
// ingredient (the consolidation), and the purchase order (tenants/{t}/warehouse_purchase_orders/{id})
// that a warehouse dispatch writes for the purchased ones. Reading a purchase order is forgiving in the
// same way as reading a production order (production_order_model.h).
#include "core/cloud/value.h"
#include "features/inventory/inventory_item_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velbay {

enum class PurchaseOrderStatus { draft, confirmed, ordered, received };

// "draft", "confirmed", "ordered", "received"; any other text, or none, reads as draft.
QString purchaseOrderStatusWire(PurchaseOrderStatus status);
PurchaseOrderStatus purchaseOrderStatusFromWire(const std::optional<QString>& wire);
// "PurchaseOrderStatus.draft", ...
QString purchaseOrderStatusText(PurchaseOrderStatus status);

struct PurchaseOrderLineModel {
    QString itemId;
    QString itemName;
    QString unit = QStringLiteral("pcs");
    double requestedQty = 0;
    double confirmedQty = 0;
    double warehouseOnHand = 0;
    double remainingAfter = 0;
    bool belowMin = false;
    std::optional<QString> supplierId;  // never set here; carried along when another writer put one

    bool operator==(const PurchaseOrderLineModel&) const = default;

    // "supplierId" only when there is one.
    cloud::Map toMap() const;
    // Throws InvalidSupplyOrder for a non-text "itemId", "itemName" or "unit".
    static PurchaseOrderLineModel fromMap(const cloud::Map& data);
};

struct PurchaseOrderModel {
    QString tenantId;
    QString warehouseId;
    QString createdBy;
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
    PurchaseOrderStatus status = PurchaseOrderStatus::draft;
    QStringList sourceRequestIds;
    QList<PurchaseOrderLineModel> lines;

    bool operator==(const PurchaseOrderModel&) const = default;

    cloud::Map toFirestore() const;
    // The document id is not kept. Throws InvalidSupplyOrder.
    static PurchaseOrderModel fromFirestore(const cloud::Map& data);
};

struct PerBranchRequest {
    QString branchName;  // from the branch's configuration, else its id
    double qty = 0;      // rounded to hundredths

    bool operator==(const PerBranchRequest&) const = default;
};

struct ConsolidatedRequestItemModel {
    QString itemId;
    QString itemName;  // these three from the first counted line of the item
    QString unit = QStringLiteral("pcs");
    ItemSource source = ItemSource::purchase;
    double totalRequested = 0;  // rounded to hundredths
    double warehouseOnHand = 0;
    QList<PerBranchRequest> perBranch;

    bool operator==(const ConsolidatedRequestItemModel&) const = default;
};

// A submitted request whose lines a consolidation counted, as it stood when read: the dispatch marks it
// reviewed only while it still stands so.
struct CountedRequest {
    QString id;
    cloud::Timestamp updateTime;
    QString branchName;  // as the consolidation names the branch (its id without a name); empty without one

    bool operator==(const CountedRequest&) const = default;
};

struct ConsolidatedOrderRequests {
    QList<ConsolidatedRequestItemModel> items;  // by item name
    QList<CountedRequest> counted;              // in the order read

    bool operator==(const ConsolidatedOrderRequests&) const = default;
};

struct WarehouseRecord {
    QString id;
    QString name;

    bool operator==(const WarehouseRecord&) const = default;
};

struct WarehouseLevel {
    double minLevel = 0;
    double onHand = 0;

    bool operator==(const WarehouseLevel&) const = default;
};

struct WarehouseDispatchResult {
    QString purchaseOrderId;
    std::optional<QString> productionOrderId;  // none when no production order was written

    bool operator==(const WarehouseDispatchResult&) const = default;
};

// What WarehouseDispatchNotifier::confirm answers besides the outcome's kind.
struct WarehouseDispatchAnswer {
    WarehouseDispatchResult orders;  // done: the orders written
    // refused: the counted requests that no longer stand as they were read (changed, withdrawn or
    // dispatched meanwhile), as the consolidation read them; empty when the requests could not be read again
    QList<CountedRequest> changed;

    bool operator==(const WarehouseDispatchAnswer&) const = default;
};

}  // namespace velbay
