#pragma once

// Products are a per-branch mirror of the cloud menu plus a local stock quantity.

#include "core/db/sql.h"
#include "core/db/tables/products_table.h"
#include "core/db/watched_query.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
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
    // The product's quantity in stock; none for an unknown product. A stock change reads no more than this.
    std::optional<double> stockOf(const QString& id);
    // A stock adjustment's write: the new quantity and its time, nothing else.
    int setStock(const QString& id, double stockQty, std::int64_t updatedAtUtcMs);

    // The menu pull's write: every column, nulls included, so a barcode or picture removed in the cloud
    // is removed here too.
    void upsertMirror(const ProductRow& row);

    // A menu pull in pages: each page's rows are staged in a temporary table of this connection
    // (`staging`, a plain name of the caller's own), and the last step replaces the branch's products
    // with them at once, so a pull that fails half-way changes nothing.
    // Starts a pull: `staging` empty, with the products' columns.
    void beginStaging(const std::string& staging);
    // One row of the pull, checked as a product row.
    void stage(const std::string& staging, const ProductRow& row);
    // The end of a pull: every staged row upserted as by upsertMirror; the tenant's products of the
    // branch that were not staged deleted (every one of them when none was); each product's entry of
    // `stockDeltas` added to its quantity; the staging table dropped. A staged row equal to the kept one
    // (but for its updated_at_utc_ms) is not written, and the watchers hear of the products only when a
    // row was written or deleted. Returns the rows deleted.
    int replaceBranchFromStaging(const std::string& staging, const QString& tenantId, const QString& branchId,
                                 const std::map<QString, double>& stockDeltas);
    // A pull given up.
    void dropStaging(const std::string& staging);

    static std::unique_ptr<Watched<std::vector<ProductRow>>> watchForBranch(AppDatabase& db, const QString& tenantId,
                                                                            const QString& branchId);

private:
    Sql& m_sql;
};

}  // namespace velbay
