/*
 * Records stock movements, each as a plain insert through Sql.
 */
#include "core/db/daos/stock_movements_dao.h"

namespace velbay {

std::int64_t StockMovementsDao::insertRow(const StockMovementRow& row)
{
    return m_sql.insert(row);
}

}  // namespace velbay
