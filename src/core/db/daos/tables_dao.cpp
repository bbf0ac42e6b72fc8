#include "core/db/daos/tables_dao.h"

namespace velbay {

std::optional<TableRow> TablesDao::findById(const QString& id)
{
    return m_sql.selectOne<TableRow>(R"(WHERE "id" = ?)", id);
}

void TablesDao::upsert(const TableRow& row)
{
    m_sql.upsert(Partial<TableRow>::whole(row));
}

std::vector<TableRow> TablesDao::listForBranch(const QString& branchId, const QString& tenantId)
{
    return m_sql.select<TableRow>(R"(WHERE "tenant_id" = ? AND "branch_id" = ? ORDER BY "sort_order" ASC, "label" ASC)",
                                  tenantId, branchId);
}

int TablesDao::deleteById(const QString& id)
{
    return m_sql.remove<TableRow>(R"("id" = ?)", id);
}

bool TablesDao::insertIfMissing(const TableRow& row)
{
    return m_sql.insertIfMissing(Partial<TableRow>::whole(row));
}

bool TablesDao::upsertIfNewer(const TableRow& row)
{
    return m_sql.upsertWhere(Partial<TableRow>::whole(row),
                             R"(excluded."updated_at_utc_ms" > "restaurant_tables"."updated_at_utc_ms")");
}

bool TablesDao::deleteUnlessNewer(const QString& id, std::int64_t versionMs)
{
    return m_sql.remove<TableRow>(R"("id" = ? AND "updated_at_utc_ms" <= ?)", id, versionMs) > 0;
}

std::unique_ptr<Watched<std::vector<TableRow>>> TablesDao::watchForBranch(AppDatabase& db, const QString& branchId,
                                                                          const QString& tenantId)
{
    return watch<std::vector<TableRow>>(db, {&TableRow::table()},
                                        [=](Sql& sql) { return TablesDao(sql).listForBranch(branchId, tenantId); });
}

}  // namespace velbay
