#pragma once

#include "core/db/sql.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class TablesDao {
public:
    explicit TablesDao(Sql& sql) : sql_(sql) {}

    std::optional<TableRow> findById(const QString& id);
    // Insert, or replace all 15 columns; a null order or seating time is stored as NULL.
    void upsert(const TableRow& row);
    // The tenant's tables of the branch, by sort order, then label.
    std::vector<TableRow> listForBranch(const QString& branchId, const QString& tenantId);
    // Rows deleted: 0 or 1.
    int deleteById(const QString& id);

    static std::unique_ptr<Watched<std::vector<TableRow>>> watchForBranch(AppDatabase& db, const QString& branchId,
                                                                          const QString& tenantId);

private:
    Sql& sql_;
};

}  // namespace velbay
