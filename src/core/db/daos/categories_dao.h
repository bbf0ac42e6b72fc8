#pragma once

#include "core/db/sql.h"
#include "core/db/tables/categories_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <vector>

namespace velbay {

class CategoriesDao {
public:
    explicit CategoriesDao(Sql& sql) : m_sql(sql) {}

    // The menu pull's write: every column, nulls included, so a picture or parent removed in the cloud is
    // removed here too; a row that differs from the kept one only in its update time is not written.
    // Answers whether it was. Nothing deletes categories.
    bool upsertMirror(const CategoryRow& row);
    // The tenant's active categories by sort order.
    std::vector<CategoryRow> listActive(const QString& tenantId);

    static std::unique_ptr<Watched<std::vector<CategoryRow>>> watchActive(AppDatabase& db, const QString& tenantId);

private:
    Sql& m_sql;
};

}  // namespace velbay
