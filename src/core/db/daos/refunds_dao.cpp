#include "core/db/daos/refunds_dao.h"

namespace velbay {

std::int64_t RefundsDao::insert(const Refund& row)
{
    return sql_.insert(row);
}

std::optional<Refund> RefundsDao::findById(const QString& id)
{
    return sql_.selectOne<Refund>(R"(WHERE "id" = ?)", id);
}

std::int64_t RefundsDao::totalRefundedFor(const QString& orderId)
{
    return sql_.scalar<std::int64_t>(R"(SELECT sum("amount_piastres") FROM "refunds" WHERE "order_id" = ?)", 0,
                                     orderId);
}

std::vector<Refund> RefundsDao::listForShift(const QString& shiftId)
{
    return sql_.select<Refund>(R"(WHERE "shift_id" = ?)", shiftId);
}

}  // namespace velbay
