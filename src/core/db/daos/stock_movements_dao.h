#pragma once

#include "core/db/sql.h"
#include "core/db/tables/stock_movements_table.h"

namespace velbay {

class StockMovementsDao {
public:
    explicit StockMovementsDao(Sql& sql) : m_sql(sql) {}

    // Plain insert, meant to run inside the transaction that changes the product's stock; a duplicate id
    // fails. Returns the row number.
    std::int64_t insertRow(const StockMovementRow& row);

private:
    Sql& m_sql;
};

}  // namespace velbay
