#include "core/db/daos/categories_dao.h"

namespace velbay {

bool CategoriesDao::upsertMirror(const CategoryRow& row)
{
    // Every opening of the selling screen copies the categories again: a row whose only news is the time of
    // the copy (a document without "updatedAt") is left alone, so the menu's watchers hear of nothing.
    static const std::string differs = [] {
        std::string condition;
        for (const ColumnInfo& column : CategoryRow::table().columns()) {
            if (column.name != "id" && column.name != "updated_at_utc_ms") {
                condition += (condition.empty() ? "" : " OR ") + std::string(R"("categories".)") + column.quotedName() +
                             " IS NOT excluded." + column.quotedName();
            }
        }
        return condition;
    }();
    return m_sql.upsertWhere(Partial<CategoryRow>::whole(row), differs);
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
