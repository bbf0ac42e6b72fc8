#include "core/db/daos/categories_dao.h"

namespace velbay {

void CategoriesDao::upsertMirror(const CategoryRow& row)
{
    m_sql.upsert(Partial<CategoryRow>::whole(row));
}

std::vector<CategoryRow> CategoriesDao::listActive(const QString& tenantId)
{
    return m_sql.select<CategoryRow>(R"(WHERE "tenant_id" = ? AND "is_active" = 1 ORDER BY "sort_order" ASC)",
                                     tenantId);
}

std::unique_ptr<Watched<std::vector<CategoryRow>>> CategoriesDao::watchActive(AppDatabase& db, const QString& tenantId)
{
    return watch<std::vector<CategoryRow>>(db, {&CategoryRow::table()},
                                           [=](Sql& sql) { return CategoriesDao(sql).listActive(tenantId); });
}

}  // namespace velbay
