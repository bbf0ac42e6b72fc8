#pragma once

#include "core/db/sql.h"
#include "core/db/tables/cash_movements_table.h"

#include <vector>

namespace velbay {

class CashMovementsDao {
public:
    explicit CashMovementsDao(Sql& sql) : m_sql(sql) {}

    // Plain insert; a duplicate id fails. Returns the row number.
    std::int64_t insertRow(const CashMovementRow& row);
    // The shift's movements, newest first (whatever their tenant).
    std::vector<CashMovementRow> listForShift(const QString& shiftId);

private:
    Sql& m_sql;
};

}  // namespace velbay
