#include "core/db/daos/products_dao.h"

#include "core/db/daos/id_chunks.h"

#include <QSet>

namespace velbay {

std::vector<ProductRow> ProductsDao::listForBranch(const QString& tenantId, const QString& branchId)
{
    return m_sql.select<ProductRow>(R"(WHERE "tenant_id" = ? AND "branch_id" = ? ORDER BY "name_en" ASC)", tenantId,
                                    branchId);
}

bool ProductsDao::hasAnyForBranch(const QString& tenantId, const QString& branchId)
{
    return m_sql.scalar<std::int64_t>(R"(SELECT 1 FROM "products" WHERE "tenant_id" = ? AND "branch_id" = ? LIMIT 1)",
                                      0, tenantId, branchId) != 0;
}

std::optional<ProductRow> ProductsDao::findById(const QString& id)
{
    return m_sql.selectOne<ProductRow>(R"(WHERE "id" = ? LIMIT 1)", id);
}

int ProductsDao::setStock(const QString& id, double stockQty, std::int64_t updatedAtUtcMs)
{
    return m_sql.update(
        Partial<ProductRow>().set(&ProductRow::stockQty, stockQty).set(&ProductRow::updatedAtUtcMs, updatedAtUtcMs),
        R"("id" = ?)", id);
}

void ProductsDao::upsertMirror(const ProductRow& row)
{
    m_sql.upsert(Partial<ProductRow>::whole(row));
}

int ProductsDao::deleteStaleForBranch(const QString& tenantId, const QString& branchId,
                                      const std::vector<QString>& pulledIds)
{
    return m_sql.transaction([&](Sql& sql) {
        if (pulledIds.empty()) {
            return sql.remove<ProductRow>(R"("tenant_id" = ? AND "branch_id" = ?)", tenantId, branchId);
        }
        const QSet<QString> pulled(pulledIds.begin(), pulledIds.end());
        std::vector<QString> stale;
        sql.query(R"(SELECT "id" FROM "products" WHERE "tenant_id" = ? AND "branch_id" = ?)", {tenantId, branchId},
                  [&](const SQLite::Statement& row) {
                      QString id = FieldTraits<QString>::fromSql(row.getColumn(0));
                      if (!pulled.contains(id)) {
                          stale.push_back(std::move(id));
                      }
                      return true;
                  });
        int deleted = 0;
        forEachIdChunk(stale, {tenantId, branchId},
                       [&](const std::string& placeholders, const std::vector<SqlValue>& args) {
                           deleted += sql.removeWithList<ProductRow>(
                               R"("tenant_id" = ? AND "branch_id" = ? AND "id" IN ()" + placeholders + ")", args);
                       });
        return deleted;
    });
}

std::unique_ptr<Watched<std::vector<ProductRow>>> ProductsDao::watchForBranch(AppDatabase& db, const QString& tenantId,
                                                                              const QString& branchId)
{
    return watch<std::vector<ProductRow>>(db, {&ProductRow::table()},
                                          [=](Sql& sql) { return ProductsDao(sql).listForBranch(tenantId, branchId); });
}

}  // namespace velbay
