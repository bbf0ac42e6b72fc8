/*
 * Stores cashiers' shifts and answers which of them are open, judged by the status column alone
 * and not by the closing time. The watched form runs the same lookup again through a temporary
 * DAO.
 */
#include "core/db/daos/shifts_dao.h"

namespace velbay {

void ShiftsDao::upsert(const ShiftRow& row)
{
    m_sql.upsert(row);
}

std::optional<ShiftRow> ShiftsDao::findActive(const QString& tenantId, const QString& cashierId,
                                              const QString& branchId)
{
    // Without an ORDER BY, LIMIT 1 picks no particular row, so the result is definite only while a
    // cashier has one open shift per branch.
    return m_sql.selectOne<ShiftRow>(
        R"(WHERE "tenant_id" = ? AND "cashier_id" = ? AND "branch_id" = ? AND "status" = ? LIMIT 1)", tenantId,
        cashierId, branchId, ShiftStatus::open);
}

std::vector<ShiftRow> ShiftsDao::listOpenForCashier(const QString& tenantId, const QString& cashierId)
{
    return m_sql.select<ShiftRow>(R"(WHERE "tenant_id" = ? AND "cashier_id" = ? AND "status" = ?)", tenantId, cashierId,
                                  ShiftStatus::open);
}

std::unique_ptr<Watched<std::optional<ShiftRow>>> ShiftsDao::watchActive(AppDatabase& db, const QString& tenantId,
                                                                         const QString& cashierId,
                                                                         const QString& branchId)
{
    // The ids are captured by value because the query runs again after this call's arguments may
    // be gone.
    return watch<std::optional<ShiftRow>>(
        db, {&ShiftRow::table()}, [=](Sql& sql) { return ShiftsDao(sql).findActive(tenantId, cashierId, branchId); });
}

}  // namespace velbay
