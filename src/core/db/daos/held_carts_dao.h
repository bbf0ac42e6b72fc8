#pragma once

#include "core/db/sql.h"
#include "core/db/tables/held_carts_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class HeldCartsDao {
public:
    explicit HeldCartsDao(Sql& sql) : m_sql(sql) {}

    // Insert, or replace all eight columns of the row with the same id (a table tab saved again).
    void insert(const HeldCartRow& row);
    std::optional<HeldCartRow> findById(const QString& id);
    // Rows deleted: 0 or 1.
    int deleteById(const QString& id);
    // Status "recalled", nothing else; rows changed: 0 or 1.
    int markRecalled(const QString& id);
    // The branch's "held" rows (held orders and table tabs), newest first.
    std::vector<HeldCartRow> listHeld(const QString& branchId, const QString& tenantId);

    static std::unique_ptr<Watched<std::vector<HeldCartRow>>> watchHeld(AppDatabase& db, const QString& branchId,
                                                                        const QString& tenantId);

private:
    Sql& m_sql;
};

}  // namespace velbay
