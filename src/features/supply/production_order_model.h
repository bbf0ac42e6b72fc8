#pragma once

// What the factory makes for a warehouse (tenants/{t}/production_orders/{id}) and what it reports once
// made (tenants/{t}/production_reports/{id}). An order is created as a draft by the warehouse dispatch,
// confirmed in the back office, set in progress by the factory's approval and completed by its report.
// Reading an order is forgiving, since the back office writes these documents too: every malformed
// value falls back, except a non-text "tenantId", "warehouseId", "createdBy" or line "itemId",
// "itemName", "unit", which refuses the document (InvalidSupplyOrder).
#include "core/cloud/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

enum class ProductionOrderStatus { draft, confirmed, inProgress, completed };

// "draft", "confirmed", "in_progress", "completed"; any other text, or none, reads as draft.
QString productionOrderStatusWire(ProductionOrderStatus status);
ProductionOrderStatus productionOrderStatusFromWire(const std::optional<QString>& wire);
// "ProductionOrderStatus.draft", "ProductionOrderStatus.inProgress", ...
QString productionOrderStatusText(ProductionOrderStatus status);

// A stored purchase or production order that cannot be read; what() names the member.
class InvalidSupplyOrder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A production order that is missing, or not in the status the operation needs; nothing was written.
class ProductionOrderStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a member every list shows; missing or null gives `fallback`, another kind throws
// InvalidSupplyOrder.
QString strictSupplyText(const cloud::Map& data, const char* key, const QString& fallback);
// The text entries of an array member in their order; anything else gives an empty list.
QStringList supplyTextList(const cloud::Map& data, const char* key);

struct ProductionOrderLineModel {
    QString itemId;
    QString itemName;
    QString unit = QStringLiteral("pcs");
    double requestedQty = 0;
    double confirmedQty = 0;
    double warehouseOnHand = 0;
    double remainingAfter = 0;  // on hand less confirmed, rounded to hundredths
    bool belowMin = false;

    bool operator==(const ProductionOrderLineModel&) const = default;

    ProductionOrderLineModel copyWith(double newConfirmedQty, double newRemainingAfter) const;
    // Exactly the eight keys, the quantities as reals.
    cloud::Map toMap() const;
    // Throws InvalidSupplyOrder for a non-text "itemId", "itemName" or "unit".
    static ProductionOrderLineModel fromMap(const cloud::Map& data);
};

struct ProductionOrderModel {
    QString id;  // the document id, not a member
    QString tenantId;
    QString warehouseId;
    QString createdBy;
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
    ProductionOrderStatus status = ProductionOrderStatus::draft;
    QStringList sourceRequestIds;
    QList<ProductionOrderLineModel> lines;

    bool operator==(const ProductionOrderModel&) const = default;

    // The instants as cloud timestamps; the id is not written.
    cloud::Map toFirestore() const;
    // Throws InvalidSupplyOrder (see above).
    static ProductionOrderModel fromFirestore(const QString& documentId, const cloud::Map& data);
};

// One raw material of an order's bill of materials at the order's warehouse.
struct BomExplosionLineModel {
    QString itemId;
    QString itemName;
    QString unit = QStringLiteral("pcs");
    double neededQty = 0;  // rounded to hundredths
    double onHand = 0;
    double gapQty = 0;  // need less on hand, never below 0, rounded to hundredths

    bool operator==(const BomExplosionLineModel&) const = default;
};

struct ProductionOrderDetailModel {
    ProductionOrderModel order;
    QList<BomExplosionLineModel> bomLines;  // by item name

    bool operator==(const ProductionOrderDetailModel&) const = default;
};

struct ProductionReportRawModel {
    QString rawItemId;
    QString rawItemName;
    QString unit = QStringLiteral("pcs");
    double expectedConsumed = 0;
    double actualConsumed = 0;
    double variance = 0;  // actual less expected

    bool operator==(const ProductionReportRawModel&) const = default;

    ProductionReportRawModel copyWith(double newActualConsumed, double newVariance) const;
    cloud::Map toMap() const;
};

struct ProductionReportLineModel {
    QString itemId;
    QString itemName;
    QString unit = QStringLiteral("pcs");
    double confirmedQty = 0;
    double actualProducedQty = 0;
    QList<ProductionReportRawModel> rawMaterials;

    bool operator==(const ProductionReportLineModel&) const = default;

    ProductionReportLineModel copyWith(QList<ProductionReportRawModel> newRawMaterials,
                                       double newActualProducedQty) const;
    cloud::Map toMap() const;
};

struct ProductionReportModel {
    QString tenantId;
    QString productionOrderId;
    QString factoryLocationId;  // whose stock gives the raw materials
    QString warehouseId;        // whose stock receives the products
    QString createdBy;
    std::int64_t createdAtMs = 0;
    QList<ProductionReportLineModel> lines;
    bool totalVarianceFlag = false;

    bool operator==(const ProductionReportModel&) const = default;

    // "createdAt" as a cloud timestamp.
    cloud::Map toFirestore() const;
};

// Whether some raw entry strays more than 5 % from what was expected; an entry expecting nothing never
// does.
bool reportVarianceFlag(const QList<ProductionReportLineModel>& lines);

// Which order the factory and warehouse screens show: the providers of one order are keyed by it.
struct ProductionOrderKey {
    QString factoryLocationId;  // not used by the reads; the factory screen passes ""
    QString orderId;

    bool operator==(const ProductionOrderKey&) const = default;
    bool operator<(const ProductionOrderKey& other) const;
};

std::size_t qHash(const ProductionOrderKey& key, std::size_t seed = 0) noexcept;

}  // namespace velbay
