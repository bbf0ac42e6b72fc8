#pragma once

// Refunds are only inserted; the refunds repository inserts one, sums the order's refunds and sets the
// order's status in one transaction (with OrdersDao), and the close-shift summary lists a shift's.

#include "core/db/sql.h"
#include "core/db/tables/refunds_table.h"

#include <optional>
#include <vector>

namespace velbay {

class RefundsDao {
public:
    explicit RefundsDao(Sql& sql) : m_sql(sql) {}

    // Plain insert of the row's non-null fields; a duplicate id fails. Returns the row number.
    std::int64_t insert(const RefundRow& row);
    std::optional<RefundRow> findById(const QString& id);
    // Sum of the order's refunds; 0 when there are none.
    std::int64_t totalRefundedFor(const QString& orderId);
    // Every refund made in the shift, whatever its tenant or the shift of the refunded order.
    std::vector<RefundRow> listForShift(const QString& shiftId);

private:
    Sql& m_sql;
};

}  // namespace velbay
