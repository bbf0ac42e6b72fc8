#pragma once

#include "core/db/sql.h"
#include "core/db/tables/shifts_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class ShiftsDao {
public:
    explicit ShiftsDao(Sql& sql) : m_sql(sql) {}

    // Insert, or update by id; null fields (closing time and cash of an open shift) never clear a value.
    void upsert(const ShiftRow& row);
    // The cashier's open shift at the branch: the active shift that gates selling. At most one row.
    std::optional<ShiftRow> findActive(const QString& tenantId, const QString& cashierId, const QString& branchId);
    // The cashier's open shifts at every branch of the tenant, in no particular order.
    std::vector<ShiftRow> listOpenForCashier(const QString& tenantId, const QString& cashierId);

    static std::unique_ptr<Watched<std::optional<ShiftRow>>> watchActive(AppDatabase& db, const QString& tenantId,
                                                                         const QString& cashierId,
                                                                         const QString& branchId);

private:
    Sql& m_sql;
};

}  // namespace velbay
