#pragma once

// Products are a per-branch mirror of the cloud menu plus a local stock quantity.

#include "core/db/sql.h"
#include "core/db/tables/products_table.h"
#include "core/db/watched_query.h"

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class ProductsDao {
public:
    explicit ProductsDao(Sql& sql) : m_sql(sql) {}

    // The tenant's products tagged with the branch, by English name (byte order: "Z" before "a").
    std::vector<ProductRow> listForBranch(const QString& tenantId, const QString& branchId);
    bool hasAnyForBranch(const QString& tenantId, const QString& branchId);
    // By id alone, whatever tenant or branch.
    std::optional<ProductRow> findById(const QString& id);
    // A stock adjustment's write: the new quantity and its time, nothing else.
    int setStock(const QString& id, double stockQty, std::int64_t updatedAtUtcMs);

    // The menu pull's write: every column, nulls included, so a barcode or picture removed in the cloud
    // is removed here too.
    void upsertMirror(const ProductRow& row);
    // The end of a menu pull: deletes the tenant's products of the branch that the pull did not write
    // (every one of them when it wrote none). Returns the rows deleted.
    int deleteStaleForBranch(const QString& tenantId, const QString& branchId, const std::vector<QString>& pulledIds);

    static std::unique_ptr<Watched<std::vector<ProductRow>>> watchForBranch(AppDatabase& db, const QString& tenantId,
                                                                            const QString& branchId);

private:
    Sql& m_sql;
};

}  // namespace velbay
