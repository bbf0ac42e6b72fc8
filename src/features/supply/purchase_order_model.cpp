/*
 * Maps purchase orders to and from cloud documents by borrowing the production order's reader and
 * writer for everything the two share. What differs is handled here: the status, which has its own
 * set of values, and the lines, which may carry a supplier. Both directions therefore pass through
 * a production order whose status and lines are then replaced.
 */
#include "features/supply/purchase_order_model.h"

#include "core/models/json_fields.h"
#include "features/supply/production_order_model.h"

namespace velbay {
namespace {

// The eight members a purchase line shares with a production line.
ProductionOrderLineModel sharedPart(const PurchaseOrderLineModel& line)
{
    // A member added to both line types must be copied here and in fromMap, or it is silently lost
    // on writing or reading.
    return ProductionOrderLineModel{.itemId = line.itemId,
                                    .itemName = line.itemName,
                                    .unit = line.unit,
                                    .requestedQty = line.requestedQty,
                                    .confirmedQty = line.confirmedQty,
                                    .warehouseOnHand = line.warehouseOnHand,
                                    .remainingAfter = line.remainingAfter,
                                    .belowMin = line.belowMin};
}

}  // namespace

QString purchaseOrderStatusWire(PurchaseOrderStatus status)
{
    switch (status) {
    case PurchaseOrderStatus::draft:
        return QStringLiteral("draft");
    case PurchaseOrderStatus::confirmed:
        return QStringLiteral("confirmed");
    case PurchaseOrderStatus::ordered:
        return QStringLiteral("ordered");
    case PurchaseOrderStatus::received:
        return QStringLiteral("received");
    }
    return {};
}

PurchaseOrderStatus purchaseOrderStatusFromWire(const std::optional<QString>& wire)
{
    for (const PurchaseOrderStatus status :
         {PurchaseOrderStatus::confirmed, PurchaseOrderStatus::ordered, PurchaseOrderStatus::received}) {
        // An empty optional equals no text, so a missing status falls through to draft, as does
        // "Ordered", because the comparison is case-sensitive. Draft needs no turn in the loop,
        // being the fallback.
        if (wire == purchaseOrderStatusWire(status)) {
            return status;
        }
    }
    return PurchaseOrderStatus::draft;
}

QString purchaseOrderStatusText(PurchaseOrderStatus status)
{
    // The wire word can serve as the enumerator's name only because the two are spelled alike for
    // all four statuses; one such as inProgress, stored as "in_progress", would need its own text.
    return QStringLiteral("PurchaseOrderStatus.") + purchaseOrderStatusWire(status);
}

cloud::Map PurchaseOrderLineModel::toMap() const
{
    cloud::Map map = sharedPart(*this).toMap();
    // Without a supplier the key is left out altogether, not written as null.
    if (supplierId) {
        map.emplace(QStringLiteral("supplierId"), *supplierId);
    }
    return map;
}

PurchaseOrderLineModel PurchaseOrderLineModel::fromMap(const cloud::Map& data)
{
    // The shared reader brings the fallbacks for malformed values and throws for a non-text id,
    // name or unit.
    const ProductionOrderLineModel shared = ProductionOrderLineModel::fromMap(data);
    PurchaseOrderLineModel line{.itemId = shared.itemId,
                                .itemName = shared.itemName,
                                .unit = shared.unit,
                                .requestedQty = shared.requestedQty,
                                .confirmedQty = shared.confirmedQty,
                                .warehouseOnHand = shared.warehouseOnHand,
                                .remainingAfter = shared.remainingAfter,
                                .belowMin = shared.belowMin,
                                .supplierId = std::nullopt};
    if (const auto supplier = data.find(QStringLiteral("supplierId")); supplier != data.end()) {
        // A supplier that is not text reads as none and, unlike a non-text "itemId", does not
        // refuse the line.
        line.supplierId = supplier->second.stringValue();
    }
    return line;
}

cloud::Map PurchaseOrderModel::toFirestore() const
{
    // The document has the production order's shape, line for line.
    ProductionOrderModel shape{.id = {},
                               .tenantId = tenantId,
                               .warehouseId = warehouseId,
                               .createdBy = createdBy,
                               .createdAtMs = createdAtMs,
                               .updatedAtMs = updatedAtMs,
                               .status = ProductionOrderStatus::draft,
                               .sourceRequestIds = sourceRequestIds,
                               .lines = {}};
    cloud::Map document = shape.toFirestore();
    // The production statuses have no ordered or received, so the shape goes out as draft and this
    // assignment must overwrite it; emplace would keep the existing entry.
    document[QStringLiteral("status")] = purchaseOrderStatusWire(status);
    cloud::Array lineMaps;
    lineMaps.reserve(static_cast<std::size_t>(lines.size()));
    for (const PurchaseOrderLineModel& line : lines) {
        lineMaps.emplace_back(line.toMap());
    }
    // Replaces the lines of the shape, which were left empty because production lines cannot hold
    // a supplier.
    document[QStringLiteral("lines")] = std::move(lineMaps);
    return document;
}

PurchaseOrderModel PurchaseOrderModel::fromFirestore(const cloud::Map& data)
{
    // Lines are taken out of a copy so that they are read once, below, by the purchase reader that
    // keeps "supplierId"; `data` itself stays whole for those lookups.
    cloud::Map withoutLines = data;
    withoutLines.erase(QStringLiteral("lines"));
    const ProductionOrderModel shape = ProductionOrderModel::fromFirestore({}, withoutLines);
    PurchaseOrderModel order{.tenantId = shape.tenantId,
                             .warehouseId = shape.warehouseId,
                             .createdBy = shape.createdBy,
                             .createdAtMs = shape.createdAtMs,
                             .updatedAtMs = shape.updatedAtMs,
                             .status = PurchaseOrderStatus::draft,
                             .sourceRequestIds = shape.sourceRequestIds,
                             .lines = {}};
    // Read again from the document, since the production reader would turn "ordered" or "received"
    // into draft.
    if (const auto status = data.find(QStringLiteral("status")); status != data.end()) {
        order.status = purchaseOrderStatusFromWire(status->second.stringValue());
    }
    if (const auto lines = data.find(QStringLiteral("lines")); lines != data.end()) {
        if (const cloud::Array* entries = lines->second.arrayValue()) {
            for (const cloud::Value& entry : *entries) {
                // Entries that are not maps are skipped, so a map, a text and a map give two
                // lines. A map with a non-text "itemId" still throws and refuses the whole order.
                if (const cloud::Map* line = entry.mapValue()) {
                    order.lines.append(PurchaseOrderLineModel::fromMap(*line));
                }
            }
        }
    }
    return order;
}

}  // namespace velbay
