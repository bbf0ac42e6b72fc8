/*
 * Writes cash movements as they are given and reads back those of one shift, sorted by their
 * creation time.
 */
#include "core/db/daos/cash_movements_dao.h"

namespace velbay {

std::int64_t CashMovementsDao::insertRow(const CashMovementRow& row)
{
    return m_sql.insert(row);
}

std::vector<CashMovementRow> CashMovementsDao::listForShift(const QString& shiftId)
{
    return m_sql.select<CashMovementRow>(R"(WHERE "shift_id" = ? ORDER BY "created_at_utc_ms" DESC)", shiftId);
}

}  // namespace velbay
