/*
 * Builds inventory items from cloud documents and converts them to and from local database rows.
 * fromFirestore() reads each member through the helpers above it: a name or unit of the wrong type
 * rejects the whole document, while other unusable members are left out or replaced by a default.
 * fromRow() and toRow() copy fields across and send only the source and the purchase cycle through
 * the wire-word functions, so documents and rows share the same words.
 */
#include "features/inventory/inventory_item_model.h"

#include <cmath>

namespace velbay {
namespace {

// The pointer leads into the map, so it is valid only while the map lives and keeps that member. A
// member of an unexpected type is still returned; checking the type is the caller's part.
const cloud::Value* itemMember(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    return found == data.end() ? nullptr : &found->second;
}

// A member that must be text when it is there at all.
std::optional<QString> strictItemText(const cloud::Map& data, const char* key, const QString& documentId)
{
    const cloud::Value* value = itemMember(data, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::optional<QString> text = value->stringValue();
    // Reached only when the member exists, so "name": 5 throws while a missing name gets its
    // default in the caller. An empty string is text and passes.
    if (!text) {
        throw InvalidInventoryItem("inventory item " + documentId.toStdString() + ": \"" + key + "\" is not text");
    }
    return text;
}

// Missing, not text and blank all give the same empty result. The text itself is returned
// untrimmed: " box " keeps its spaces.
std::optional<QString> nonBlankItemText(const cloud::Map& data, const char* key)
{
    const cloud::Value* value = itemMember(data, key);
    std::optional<QString> text = value ? value->stringValue() : std::nullopt;
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<double> itemNumber(const cloud::Map& data, const char* key)
{
    const cloud::Value* value = itemMember(data, key);
    std::optional<double> number = value ? value->numberValue() : std::nullopt;
    // NaN and infinity count as missing. An infinite value would otherwise pass the callers'
    // "greater than zero" tests.
    if (number && !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

// Truncated towards zero; a number beyond the 64-bit range is no whole number.
std::optional<std::int64_t> truncatedItemNumber(std::optional<double> number)
{
    // The limit lies just below 2^63, about 9.223e18, because casting a double outside the 64-bit
    // range is undefined behaviour.
    if (!number || std::fabs(*number) >= 9.2e18) {
        return std::nullopt;
    }
    // 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<std::int64_t> itemWholeNumber(const cloud::Map& data, const char* key)
{
    const cloud::Value* value = itemMember(data, key);
    if (value != nullptr) {
        // The integer form goes first because a double is exact only up to 2^53: 9007199254740993
        // would come back as 9007199254740992. A fractional 1250.7 takes the path below and gives
        // 1250.
        if (const auto whole = value->intValue()) {
            return whole;
        }
    }
    return truncatedItemNumber(itemNumber(data, key));
}

}  // namespace

// Everything except the exact word "manufactured" counts as purchase, a missing value and
// "Manufactured" included.
ItemSource itemSourceFromWire(const std::optional<QString>& wire)
{
    return wire == QStringLiteral("manufactured") ? ItemSource::manufactured : ItemSource::purchase;
}

QString itemSourceWire(ItemSource source)
{
    return source == ItemSource::manufactured ? QStringLiteral("manufactured") : QStringLiteral("purchase");
}

// Unlike the source, an unknown or missing cycle gets no default and stays empty.
std::optional<PurchaseCycle> purchaseCycleFromWire(const std::optional<QString>& wire)
{
    if (wire == QStringLiteral("daily")) {
        return PurchaseCycle::daily;
    }
    if (wire == QStringLiteral("weekly")) {
        return PurchaseCycle::weekly;
    }
    if (wire == QStringLiteral("monthly")) {
        return PurchaseCycle::monthly;
    }
    return std::nullopt;
}

QString purchaseCycleWire(PurchaseCycle cycle)
{
    switch (cycle) {
    case PurchaseCycle::daily:
        return QStringLiteral("daily");
    case PurchaseCycle::weekly:
        return QStringLiteral("weekly");
    case PurchaseCycle::monthly:
        return QStringLiteral("monthly");
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new cycle lacks its case.
    return {};
}

InventoryItemModel InventoryItemModel::fromFirestore(const QString& documentId, const QString& tenantId,
                                                     const cloud::Map& data)
{
    InventoryItemModel item;
    item.id = documentId;
    item.tenantId = tenantId;
    item.name = strictItemText(data, "name", documentId).value_or(documentId);
    // Needs item.name to be set first. A document "x1" without either name is called "x1" in both
    // languages.
    item.nameAr = strictItemText(data, "name_ar", documentId).value_or(item.name);
    const std::optional<QString> unit = strictItemText(data, "unit", documentId);
    item.unit = unit && !unit->trimmed().isEmpty() ? *unit : QStringLiteral("pcs");
    item.subUnit = nonBlankItemText(data, "sub_unit");
    const std::optional<double> perUnit = itemNumber(data, "sub_units_per_unit");
    // A factor means nothing without its sub-unit, so it is kept only beside one and only when
    // positive. With "g" and 1000 both are stored; with "g" and 0 only "g" is.
    if (item.subUnit && perUnit && *perUnit > 0) {
        item.subUnitsPerUnit = perUnit;
    }
    item.category = nonBlankItemText(data, "category");
    const cloud::Value* costMode = itemMember(data, "cost_mode");
    // Any other content leaves the cost mode the model starts with.
    if (costMode != nullptr && costMode->stringValue() == QStringLiteral("last_purchase")) {
        item.costMode = QStringLiteral("last_purchase");
    }
    item.costPricePiastres = itemWholeNumber(data, "costPrice_piastres");
    const cloud::Value* active = itemMember(data, "active");
    // Only an explicit false makes an item inactive. A member that is no boolean gives an empty
    // optional, which is unequal to false, so the item stays active.
    item.isActive = active == nullptr || active->boolValue() != false;
    const cloud::Value* source = itemMember(data, "source");
    item.source = itemSourceFromWire(source ? source->stringValue() : std::nullopt);
    if (item.source == ItemSource::purchase) {
        const cloud::Value* cycle = itemMember(data, "purchaseCycle");
        item.purchaseCycle = purchaseCycleFromWire(cycle ? cycle->stringValue() : std::nullopt);
    }
    const std::optional<double> interval = itemNumber(data, "defaultCountIntervalDays");
    if (interval && *interval > 0) {
        item.defaultCountIntervalDays = truncatedItemNumber(interval);
    }
    return item;
}

InventoryItemModel InventoryItemModel::fromRow(const InventoryItemRow& row)
{
    InventoryItemModel item{.id = row.id,
                            .tenantId = row.tenantId,
                            .nameAr = row.nameAr,
                            .name = row.nameEn,
                            .unit = row.unit,
                            .subUnit = row.subUnit,
                            .subUnitsPerUnit = row.subUnitsPerUnit,
                            .category = row.category,
                            .costMode = row.costMode,
                            .costPricePiastres = row.costPricePiastres,
                            .isActive = row.isActive,
                            .source = itemSourceFromWire(row.source),
                            .purchaseCycle = std::nullopt,
                            .defaultCountIntervalDays = row.defaultCountIntervalDays};
    // The same rule as in fromFirestore(): a manufactured item has no purchase cycle, even when
    // its row names one.
    if (item.source == ItemSource::purchase) {
        item.purchaseCycle = purchaseCycleFromWire(row.purchaseCycle);
    }
    return item;
}

// The time comes from the caller because the model holds none, and fromRow() drops it. A row whose
// source word was unknown is written back as "purchase".
InventoryItemRow InventoryItemModel::toRow(std::int64_t updatedAtUtcMs) const
{
    return {.id = id,
            .tenantId = tenantId,
            .nameAr = nameAr,
            .nameEn = name,
            .unit = unit,
            .subUnit = subUnit,
            .subUnitsPerUnit = subUnitsPerUnit,
            .category = category,
            .costMode = costMode,
            .costPricePiastres = costPricePiastres,
            .isActive = isActive,
            .source = itemSourceWire(source),
            .purchaseCycle = purchaseCycle ? std::optional<QString>(purchaseCycleWire(*purchaseCycle)) : std::nullopt,
            .defaultCountIntervalDays = defaultCountIntervalDays,
            .updatedAtUtcMs = updatedAtUtcMs};
}

}  // namespace velbay
