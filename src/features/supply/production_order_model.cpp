/*
 * Turns production orders into cloud maps and back, turns production reports into maps, and
 * decides whether a report's variance is worth flagging. An order is read leniently except for its
 * identifying texts and units, where a wrong kind throws and a single bad line refuses the whole
 * order. Reports are written in nested steps: the report maps its lines, and each line maps its
 * raw materials. The copyWith methods leave the original untouched and compute nothing, so the
 * caller must pass figures that agree with each other.
 */
#include "features/supply/production_order_model.h"

#include "core/models/json_fields.h"

#include <QHashFunctions>

#include <cmath>
#include <tuple>

namespace velbay {
namespace {

// Null means the key is absent; a member stored as null still gives a pointer. The pointer leads
// into `data` and must not outlive it.
const cloud::Value* supplyMember(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    return found == data.end() ? nullptr : &found->second;
}

double supplyReal(const cloud::Map& data, const char* key)
{
    return json_fields::lenientReal(supplyMember(data, key));
}

// Works for any list whose elements have toMap, and keeps their order. With report lines it is
// entered a second time, from ProductionReportLineModel::toMap, for the raw materials.
cloud::Array mapsOf(const auto& records)
{
    cloud::Array maps;
    // Qt lists count with a signed type, hence the cast to the unsigned size.
    maps.reserve(static_cast<std::size_t>(records.size()));
    for (const auto& record : records) {
        maps.emplace_back(record.toMap());
    }
    return maps;
}

}  // namespace

QString productionOrderStatusWire(ProductionOrderStatus status)
{
    switch (status) {
    case ProductionOrderStatus::draft:
        return QStringLiteral("draft");
    case ProductionOrderStatus::confirmed:
        return QStringLiteral("confirmed");
    case ProductionOrderStatus::inProgress:
        // The one wire text that differs from its enumerator's name; productionOrderStatusText has
        // to allow for it.
        return QStringLiteral("in_progress");
    case ProductionOrderStatus::completed:
        return QStringLiteral("completed");
    }
    return {};
}

ProductionOrderStatus productionOrderStatusFromWire(const std::optional<QString>& wire)
{
    // Comparing against productionOrderStatusWire keeps the texts in one place. Draft is left out
    // because it is the fallback, also for an empty `wire`. A status missing from this list would
    // be written correctly but read back as draft.
    for (const ProductionOrderStatus status :
         {ProductionOrderStatus::confirmed, ProductionOrderStatus::inProgress, ProductionOrderStatus::completed}) {
        if (wire == productionOrderStatusWire(status)) {
            return status;
        }
    }
    return ProductionOrderStatus::draft;
}

QString productionOrderStatusText(ProductionOrderStatus status)
{
    // The display text uses the enumerator's name, so "in_progress" is replaced here; the other
    // wire texts already match.
    const QString name =
        status == ProductionOrderStatus::inProgress ? QStringLiteral("inProgress") : productionOrderStatusWire(status);
    return QStringLiteral("ProductionOrderStatus.") + name;
}

// A missing member and a stored null both give `fallback`. Any other value without text throws
// InvalidSupplyOrder with the key in its message, which keeps a damaged id from passing as an
// empty one.
QString strictSupplyText(const cloud::Map& data, const char* key, const QString& fallback)
{
    const cloud::Value* value = supplyMember(data, key);
    if (value == nullptr || value->isNull()) {
        return fallback;
    }
    std::optional<QString> text = value->stringValue();
    if (!text) {
        throw InvalidSupplyOrder(std::string("supply order: \"") + key + "\" is not text");
    }
    return *text;
}

// Forgiving, unlike strictSupplyText: a missing or non-array member gives an empty list, and
// entries that are not text are dropped. An array of "a", 5, "b" gives "a", "b", so positions may
// differ from the stored ones.
QStringList supplyTextList(const cloud::Map& data, const char* key)
{
    QStringList texts;
    const cloud::Value* value = supplyMember(data, key);
    if (const cloud::Array* entries = value != nullptr ? value->arrayValue() : nullptr) {
        for (const cloud::Value& entry : *entries) {
            if (std::optional<QString> text = entry.stringValue()) {
                texts.append(*text);
            }
        }
    }
    return texts;
}

// Takes the confirmed quantity and the remainder together because one follows from the other.
// belowMin is carried over as it was, like the remaining members.
ProductionOrderLineModel ProductionOrderLineModel::copyWith(double newConfirmedQty, double newRemainingAfter) const
{
    ProductionOrderLineModel copy = *this;
    copy.confirmedQty = newConfirmedQty;
    copy.remainingAfter = newRemainingAfter;
    return copy;
}

cloud::Map ProductionOrderLineModel::toMap() const
{
    return cloud::Map{{QStringLiteral("itemId"), itemId},
                      {QStringLiteral("itemName"), itemName},
                      {QStringLiteral("unit"), unit},
                      {QStringLiteral("requestedQty"), requestedQty},
                      {QStringLiteral("confirmedQty"), confirmedQty},
                      {QStringLiteral("warehouseOnHand"), warehouseOnHand},
                      {QStringLiteral("remainingAfter"), remainingAfter},
                      {QStringLiteral("belowMin"), belowMin}};
}

ProductionOrderLineModel ProductionOrderLineModel::fromMap(const cloud::Map& data)
{
    ProductionOrderLineModel line;
    line.itemId = strictSupplyText(data, "itemId", {});
    line.itemName = strictSupplyText(data, "itemName", {});
    line.unit = strictSupplyText(data, "unit", QStringLiteral("pcs"));
    line.requestedQty = supplyReal(data, "requestedQty");
    line.confirmedQty = supplyReal(data, "confirmedQty");
    line.warehouseOnHand = supplyReal(data, "warehouseOnHand");
    line.remainingAfter = supplyReal(data, "remainingAfter");
    const cloud::Value* belowMin = supplyMember(data, "belowMin");
    // A missing member, or one without a bool value, reads as not below the minimum.
    line.belowMin = belowMin != nullptr && belowMin->boolValue() == true;
    return line;
}

cloud::Map ProductionOrderModel::toFirestore() const
{
    // Built by hand because mapsOf needs elements with a toMap, and these are plain texts.
    cloud::Array requestIds;
    for (const QString& requestId : sourceRequestIds) {
        requestIds.emplace_back(requestId);
    }
    return cloud::Map{{QStringLiteral("tenantId"), tenantId},
                      {QStringLiteral("warehouseId"), warehouseId},
                      {QStringLiteral("createdBy"), createdBy},
                      {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(createdAtMs)},
                      {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(updatedAtMs)},
                      {QStringLiteral("status"), productionOrderStatusWire(status)},
                      {QStringLiteral("sourceRequestIds"), std::move(requestIds)},
                      {QStringLiteral("lines"), mapsOf(lines)}};
}

ProductionOrderModel ProductionOrderModel::fromFirestore(const QString& documentId, const cloud::Map& data)
{
    ProductionOrderModel order;
    order.id = documentId;
    order.tenantId = strictSupplyText(data, "tenantId", {});
    order.warehouseId = strictSupplyText(data, "warehouseId", {});
    order.createdBy = strictSupplyText(data, "createdBy", {});
    order.createdAtMs = json_fields::lenientEpochMs(supplyMember(data, "createdAt"));
    order.updatedAtMs = json_fields::lenientEpochMs(supplyMember(data, "updatedAt"));
    const cloud::Value* status = supplyMember(data, "status");
    // The pointer is tested before its text is asked for; a missing status then takes the same
    // path as an unknown one and becomes draft.
    order.status = productionOrderStatusFromWire(status != nullptr ? status->stringValue() : std::nullopt);
    order.sourceRequestIds = supplyTextList(data, "sourceRequestIds");
    const cloud::Value* lines = supplyMember(data, "lines");
    // Anything but an array leaves the order without lines, and entries that are not maps are
    // skipped. An exception from a line's fromMap is not caught here, so no half-read order is
    // returned.
    if (const cloud::Array* entries = lines != nullptr ? lines->arrayValue() : nullptr) {
        for (const cloud::Value& entry : *entries) {
            if (const cloud::Map* line = entry.mapValue()) {
                order.lines.append(ProductionOrderLineModel::fromMap(*line));
            }
        }
    }
    return order;
}

// The variance is stored as given and not derived from the new consumption. reportVarianceFlag
// relies on it, so both must be changed together.
ProductionReportRawModel ProductionReportRawModel::copyWith(double newActualConsumed, double newVariance) const
{
    ProductionReportRawModel copy = *this;
    copy.actualConsumed = newActualConsumed;
    copy.variance = newVariance;
    return copy;
}

cloud::Map ProductionReportRawModel::toMap() const
{
    return cloud::Map{{QStringLiteral("rawItemId"), rawItemId},
                      {QStringLiteral("rawItemName"), rawItemName},
                      {QStringLiteral("unit"), unit},
                      {QStringLiteral("expectedConsumed"), expectedConsumed},
                      {QStringLiteral("actualConsumed"), actualConsumed},
                      {QStringLiteral("variance"), variance}};
}

// The new list is taken by value and moved in, so a caller that hands over a temporary pays for no
// copy of its elements. confirmedQty stays as it was, which keeps the planned figure beside the
// produced one.
ProductionReportLineModel ProductionReportLineModel::copyWith(QList<ProductionReportRawModel> newRawMaterials,
                                                              double newActualProducedQty) const
{
    ProductionReportLineModel copy = *this;
    copy.rawMaterials = std::move(newRawMaterials);
    copy.actualProducedQty = newActualProducedQty;
    return copy;
}

cloud::Map ProductionReportLineModel::toMap() const
{
    return cloud::Map{{QStringLiteral("itemId"), itemId},
                      {QStringLiteral("itemName"), itemName},
                      {QStringLiteral("unit"), unit},
                      {QStringLiteral("confirmedQty"), confirmedQty},
                      {QStringLiteral("actualProducedQty"), actualProducedQty},
                      {QStringLiteral("rawMaterials"), mapsOf(rawMaterials)}};
}

// Writes totalVarianceFlag as it stands in the model. It is not worked out here, so it must be set
// from the final lines before this call.
cloud::Map ProductionReportModel::toFirestore() const
{
    return cloud::Map{{QStringLiteral("tenantId"), tenantId},
                      {QStringLiteral("productionOrderId"), productionOrderId},
                      {QStringLiteral("factoryLocationId"), factoryLocationId},
                      {QStringLiteral("warehouseId"), warehouseId},
                      {QStringLiteral("createdBy"), createdBy},
                      {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(createdAtMs)},
                      {QStringLiteral("lines"), mapsOf(lines)},
                      {QStringLiteral("totalVarianceFlag"), totalVarianceFlag}};
}

// Judges each raw material alone and stops at the first one over the limit; nothing is summed, so
// an overuse and a saving do not cancel out. It reads the stored variance and does not recompute
// it from the actual consumption.
bool reportVarianceFlag(const QList<ProductionReportLineModel>& lines)
{
    for (const ProductionReportLineModel& line : lines) {
        for (const ProductionReportRawModel& raw : line.rawMaterials) {
            // The first test keeps the division away from zero, so a material with no expected
            // consumption does not raise the flag, however large its variance. The limit is a
            // share of the expected amount in either direction: with 200 expected, a variance of
            // -12 is 0.06 and flags, 8 is 0.04 and does not, and exactly 10 does not either.
            if (raw.expectedConsumed > 0 && std::abs(raw.variance) / raw.expectedConsumed > 0.05) {
                return true;
            }
        }
    }
    return false;
}

bool ProductionOrderKey::operator<(const ProductionOrderKey& other) const
{
    // Compares the factory first and the order only when the factories are equal, so an ordered
    // container keeps one factory's keys side by side: ("f1", "o9") comes before ("f2", "o1").
    return std::tie(factoryLocationId, orderId) < std::tie(other.factoryLocationId, other.orderId);
}

// Qt's hash containers find this overload through the key's namespace, so it must stay in velbay.
// Keys that compare equal must hash equal, so a field added to the key's equality may be added
// here too, but a field that equality ignores must not be.
std::size_t qHash(const ProductionOrderKey& key, std::size_t seed) noexcept
{
    return qHashMulti(seed, key.factoryLocationId, key.orderId);
}

}  // namespace velbay
