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

bool TablesDao::upsertUnlessOlder(const TableRow& row)
{
    // Two tills that changed one table within the same millisecond, or a layout and a status change merged
    // in the cloud at the later one's time, leave rows of equal version that differ: the cloud's is the one
    // every till ends with. An identical row is left alone, so watchers hear of no change.
    return m_sql.upsertWhere(Partial<TableRow>::whole(row), R"(
        excluded."updated_at_utc_ms" > "restaurant_tables"."updated_at_utc_ms"
        OR (excluded."updated_at_utc_ms" = "restaurant_tables"."updated_at_utc_ms" AND (
            excluded."tenant_id" IS NOT "restaurant_tables"."tenant_id"
            OR excluded."branch_id" IS NOT "restaurant_tables"."branch_id"
            OR excluded."label" IS NOT "restaurant_tables"."label"
            OR excluded."section" IS NOT "restaurant_tables"."section"
            OR excluded."capacity" IS NOT "restaurant_tables"."capacity"
            OR excluded."status" IS NOT "restaurant_tables"."status"
            OR excluded."current_order_id" IS NOT "restaurant_tables"."current_order_id"
            OR excluded."seated_at_utc_ms" IS NOT "restaurant_tables"."seated_at_utc_ms"
            OR excluded."pos_x" IS NOT "restaurant_tables"."pos_x"
            OR excluded."pos_y" IS NOT "restaurant_tables"."pos_y"
            OR excluded."width" IS NOT "restaurant_tables"."width"
            OR excluded."height" IS NOT "restaurant_tables"."height"
            OR excluded."sort_order" IS NOT "restaurant_tables"."sort_order")))");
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
