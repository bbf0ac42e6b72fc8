/*
 * Mirrors a tenant's ingredients: upsertMirror() writes the rows of a copy one by one, then
 * markMissingInactive() takes the ids of that copy and switches off what it lacked.
 */
#include "core/db/daos/inventory_catalog_dao.h"

#include "core/db/daos/id_chunks.h"

#include <QSet>

namespace velbay {

std::vector<InventoryItemRow> InventoryCatalogDao::listItems(const QString& tenantId)
{
    return m_sql.select<InventoryItemRow>(R"(WHERE "tenant_id" = ? ORDER BY "name_en" ASC)", tenantId);
}

void InventoryCatalogDao::upsertMirror(const InventoryItemRow& row)
{
    m_sql.upsert(Partial<InventoryItemRow>::whole(row));
}

int InventoryCatalogDao::markMissingInactive(const QString& tenantId, const std::vector<QString>& copiedIds)
{
    // Reading and updating share one transaction, so a failing chunk leaves no item switched off.
    // With an empty copiedIds every active item of the tenant counts as missing.
    return m_sql.transaction([&](Sql& sql) {
        const QSet<QString> copied(copiedIds.begin(), copiedIds.end());
        std::vector<QString> missing;
        sql.query(R"(SELECT "id" FROM "inventory_items" WHERE "tenant_id" = ? AND "is_active" = 1)", {tenantId},
                  [&](const SQLite::Statement& row) {
                      QString id = FieldTraits<QString>::fromSql(row.getColumn(0));
                      // With a, b and c active and a and c copied, only b is collected.
                      if (!copied.contains(id)) {
                          missing.push_back(std::move(id));
                      }
                      return true;
                  });
        int changed = 0;
        const auto inactive = Partial<InventoryItemRow>().set(&InventoryItemRow::isActive, false);
        forEachIdChunk(missing, {tenantId}, [&](const std::string& placeholders, const std::vector<SqlValue>& args) {
            // Three missing ids are padded to four placeholders; the repeated id matches the same
            // row, which still counts once. With nothing missing, no update runs.
            changed += sql.updateWithList(inactive, R"("tenant_id" = ? AND "id" IN ()" + placeholders + ")", args);
        });
        return changed;
    });
}

std::unique_ptr<Watched<std::vector<InventoryItemRow>>> InventoryCatalogDao::watchItems(AppDatabase& db,
                                                                                        const QString& tenantId)
{
    return watch<std::vector<InventoryItemRow>>(db, {&InventoryItemRow::table()},
                                                [=](Sql& sql) { return InventoryCatalogDao(sql).listItems(tenantId); });
}

}  // namespace velbay
