#pragma once

// The local mirror of the tenant's ingredient catalogue.

#include "core/db/sql.h"
#include "core/db/tables/inventory_items_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <vector>

namespace velbay {

class InventoryCatalogDao {
public:
    explicit InventoryCatalogDao(Sql& sql) : m_sql(sql) {}

    // The tenant's items, active and inactive, by English name (byte order).
    std::vector<InventoryItemRow> listItems(const QString& tenantId);
    // The copy's write: every column, nulls included, so a category or cost removed in the cloud is
    // removed here too.
    void upsertMirror(const InventoryItemRow& row);
    // After a complete copy: the tenant's active items that the copy did not return are marked inactive
    // (kept, so that records naming them still resolve). Returns the rows changed.
    int markMissingInactive(const QString& tenantId, const std::vector<QString>& copiedIds);

    static std::unique_ptr<Watched<std::vector<InventoryItemRow>>> watchItems(AppDatabase& db, const QString& tenantId);

private:
    Sql& m_sql;
};

}  // namespace velbay
