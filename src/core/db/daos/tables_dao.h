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
    explicit TablesDao(Sql& sql) : m_sql(sql) {}

    std::optional<TableRow> findById(const QString& id);
    // Insert, or replace all 15 columns; a null order or seating time is stored as NULL.
    void upsert(const TableRow& row);
    // The tenant's tables of the branch, by sort order, then label.
    std::vector<TableRow> listForBranch(const QString& branchId, const QString& tenantId);
    // Rows deleted: 0 or 1.
    int deleteById(const QString& id);

    // The versioned writes of copies from the cloud; each compares and writes in one statement, so no
    // other write can come between the look at the stored row and the change.
    // Inserts the row unless a table with its id is stored; answers whether it did.
    bool insertIfMissing(const TableRow& row);
    // Stores the whole row when no table has its id, the stored one is older, or it is of the same time
    // but differs; answers whether it did.
    bool upsertUnlessOlder(const TableRow& row);
    // Deletes the table unless the stored row is newer than `versionMs`; answers whether it did.
    bool deleteUnlessNewer(const QString& id, std::int64_t versionMs);

    static std::unique_ptr<Watched<std::vector<TableRow>>> watchForBranch(AppDatabase& db, const QString& branchId,
                                                                          const QString& tenantId);

private:
    Sql& m_sql;
};

}  // namespace velbay
