/*
 * Stores carts by id, flips them to recalled and lists a branch's held ones; the watched list
 * reruns that same query.
 */
#include "core/db/daos/held_carts_dao.h"

namespace velbay {

void HeldCartsDao::insert(const HeldCartRow& row)
{
    // whole() carries null fields too, so saving a cart again clears the columns that the new row
    // leaves empty.
    m_sql.upsert(Partial<HeldCartRow>::whole(row));
}

std::optional<HeldCartRow> HeldCartsDao::findById(const QString& id)
{
    return m_sql.selectOne<HeldCartRow>(R"(WHERE "id" = ?)", id);
}

int HeldCartsDao::deleteById(const QString& id)
{
    return m_sql.remove<HeldCartRow>(R"("id" = ?)", id);
}

int HeldCartsDao::markRecalled(const QString& id)
{
    // The row stays in the table but drops out of listHeld(), which asks for the held status.
    return m_sql.update(Partial<HeldCartRow>().set(&HeldCartRow::status, HeldCartStatus::recalled), R"("id" = ?)", id);
}

std::vector<HeldCartRow> HeldCartsDao::listHeld(const QString& branchId, const QString& tenantId)
{
    return m_sql.select<HeldCartRow>(
        R"(WHERE "tenant_id" = ? AND "branch_id" = ? AND "status" = ? ORDER BY "created_at_utc_ms" DESC)", tenantId,
        branchId, HeldCartStatus::held);
}

std::unique_ptr<Watched<std::vector<HeldCartRow>>> HeldCartsDao::watchHeld(AppDatabase& db, const QString& branchId,
                                                                           const QString& tenantId)
{
    // The closure copies both ids, since it outlives this call's reference parameters.
    return watch<std::vector<HeldCartRow>>(db, {&HeldCartRow::table()},
                                           [=](Sql& sql) { return HeldCartsDao(sql).listHeld(branchId, tenantId); });
}

}  // namespace velbay
