/*
 * Writes refunds and reads them back by id, by order or by shift, each method a single statement
 * through the shared Sql.
 */
#include "core/db/daos/refunds_dao.h"

namespace velbay {

std::int64_t RefundsDao::insert(const RefundRow& row)
{
    return m_sql.insert(row);
}

std::optional<RefundRow> RefundsDao::findById(const QString& id)
{
    return m_sql.selectOne<RefundRow>(R"(WHERE "id" = ?)", id);
}

std::int64_t RefundsDao::totalRefundedFor(const QString& orderId)
{
    // SQL's sum() over no rows gives NULL, not 0, hence the fallback.
    return m_sql.scalar<std::int64_t>(R"(SELECT sum("amount_piastres") FROM "refunds" WHERE "order_id" = ?)", 0,
                                      orderId);
}

std::vector<RefundRow> RefundsDao::listForShift(const QString& shiftId)
{
    return m_sql.select<RefundRow>(R"(WHERE "shift_id" = ?)", shiftId);
}

}  // namespace velbay
