/*
 * Builds the tenant's collection paths and stock level queries, and condenses the level documents
 * they return into maps keyed by item id. Malformed levels are skipped or read as 0, so one bad
 * document does not spoil the rest.
 */
#include "features/supply/supply_cloud_reads.h"

#include "core/cloud/tenant_paths.h"
#include "core/models/json_fields.h"

namespace velbay::supply_reads {

cloud::CollectionPath tenantCollection(const QString& tenantId, const char* name)
{
    return cloud::tenantDocument(tenantId).collection(QString::fromLatin1(name));
}

cloud::Query levelsAt(const QString& tenantId, const QString& locationId)
{
    // "branchId" holds the location's id even when that is a warehouse or the factory.
    return cloud::Query{tenantCollection(tenantId, "inventory"), {}, std::nullopt}.where(QStringLiteral("branchId"),
                                                                                         cloud::Value(locationId));
}

void rethrowFirst(std::initializer_list<std::exception_ptr> errors)
{
    for (const std::exception_ptr& error : errors) {
        // Null entries stand for reads that succeeded: null, A, B raises A and drops B, and all
        // null simply returns.
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

std::map<QString, WarehouseLevel> levelsByItem(const QList<cloud::DocumentSnapshot>& levels)
{
    std::map<QString, WarehouseLevel> byItem;
    const QString itemKey = QStringLiteral("itemId");
    for (const cloud::DocumentSnapshot& level : levels) {
        const cloud::Value* item = level.field(itemKey);
        const QString itemId = item != nullptr ? item->stringValue().value_or(QString()) : QString();
        if (!itemId.isEmpty()) {
            // Assignment lets the later document win: on hand 5, then 3, for one item gives 3, not
            // 8.
            byItem[itemId] =
                WarehouseLevel{.minLevel = json_fields::lenientReal(level.field(QStringLiteral("minLevel"))),
                               .onHand = json_fields::lenientReal(level.field(QStringLiteral("onHand")))};
        }
    }
    return byItem;
}

std::map<QString, double> onHandByItem(const QList<cloud::DocumentSnapshot>& levels)
{
    std::map<QString, double> onHand;
    for (const auto& [itemId, level] : levelsByItem(levels)) {
        onHand.emplace(itemId, level.onHand);
    }
    return onHand;
}

}  // namespace velbay::supply_reads
