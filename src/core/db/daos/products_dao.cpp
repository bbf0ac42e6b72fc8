#include "core/db/daos/products_dao.h"

namespace velbay {

std::vector<ProductRow> ProductsDao::listForBranch(const QString& tenantId, const QString& branchId)
{
    return m_sql.select<ProductRow>(R"(WHERE "tenant_id" = ? AND "branch_id" = ? ORDER BY "name_en" ASC)", tenantId,
                                    branchId);
}

bool ProductsDao::hasAnyForBranch(const QString& tenantId, const QString& branchId)
{
    return m_sql.scalar<std::int64_t>(R"(SELECT 1 FROM "products" WHERE "tenant_id" = ? AND "branch_id" = ? LIMIT 1)",
                                      0, tenantId, branchId) != 0;
}

std::optional<ProductRow> ProductsDao::findById(const QString& id)
{
    return m_sql.selectOne<ProductRow>(R"(WHERE "id" = ? LIMIT 1)", id);
}

std::optional<double> ProductsDao::stockOf(const QString& id)
{
    std::optional<double> stock;
    m_sql.query(R"(SELECT "stock_qty" FROM "products" WHERE "id" = ?)", {toSqlValue(id)},
                [&stock](const SQLite::Statement& statement) {
                    stock = statement.getColumn(0).getDouble();
                    return false;
                });
    return stock;
}

int ProductsDao::setStock(const QString& id, double stockQty, std::int64_t updatedAtUtcMs)
{
    return m_sql.update(
        Partial<ProductRow>().set(&ProductRow::stockQty, stockQty).set(&ProductRow::updatedAtUtcMs, updatedAtUtcMs),
        R"("id" = ?)", id);
}

void ProductsDao::upsertMirror(const ProductRow& row)
{
    m_sql.upsert(Partial<ProductRow>::whole(row));
}

namespace {

std::string stagingTable(const std::string& staging)
{
    return "temp.\"" + staging + '"';
}

}  // namespace

void ProductsDao::beginStaging(const std::string& staging)
{
    dropStaging(staging);
    m_sql.execute("CREATE TEMP TABLE \"" + staging + "\" AS SELECT * FROM main.\"products\" WHERE 0");
}

void ProductsDao::stage(const std::string& staging, const ProductRow& row)
{
    m_sql.insertInto(stagingTable(staging), Partial<ProductRow>::whole(row));
}

int ProductsDao::replaceBranchFromStaging(const std::string& staging, const QString& tenantId, const QString& branchId,
                                          const std::map<QString, double>& stockDeltas)
{
    const std::string table = stagingTable(staging);
    return m_sql.transaction([&](Sql& sql) {
        // The cloud's figure lacks this till's movements still in the queue: they are added to the copy first,
        // so a product whose stock and fields are as kept is not written at all.
        for (const auto& [id, delta] : stockDeltas) {
            sql.execute("UPDATE " + table + R"( SET "stock_qty" = "stock_qty" + ? WHERE "id" = ?)", delta, id);
        }
        std::string columns;
        std::string updates;
        std::string differs;
        for (const ColumnInfo& column : ProductRow::table().columns()) {
            columns += (columns.empty() ? "" : ", ") + column.quotedName();
            if (column.name != "id") {
                updates += (updates.empty() ? "" : ", ") + column.quotedName() + " = excluded." + column.quotedName();
            }
            // A copy whose only news is the time of the copy (a document without "updatedAt") changes nothing.
            if (column.name != "id" && column.name != "updated_at_utc_ms") {
                differs += (differs.empty() ? "" : " OR ") + std::string(R"("products".)") + column.quotedName() +
                           " IS NOT excluded." + column.quotedName();
            }
        }
        // "WHERE true" keeps SQLite from reading ON CONFLICT as a join's ON. A row equal to the kept one is
        // left alone: reopening the selling screen copies an unchanged menu of 20,000 products, and the watched
        // list would otherwise be read again and handed to the screen for nothing.
        const int written =
            sql.execute(R"(INSERT INTO "products" ()" + columns + ") SELECT " + columns + " FROM " + table +
                        R"( WHERE true ON CONFLICT("id") DO UPDATE SET )" + updates + " WHERE " + differs);
        const int deleted =
            sql.execute(R"(DELETE FROM "products" WHERE "tenant_id" = ? AND "branch_id" = ? AND "id" NOT IN )"
                        "(SELECT \"id\" FROM " +
                            table + ")",
                        tenantId, branchId);
        if (written + deleted > 0) {
            sql.markChanged(ProductRow::table());
        }
        dropStaging(staging);
        return deleted;
    });
}

void ProductsDao::dropStaging(const std::string& staging)
{
    m_sql.execute("DROP TABLE IF EXISTS " + stagingTable(staging));
}

std::unique_ptr<Watched<std::vector<ProductRow>>> ProductsDao::watchForBranch(AppDatabase& db, const QString& tenantId,
                                                                              const QString& branchId)
{
    return watch<std::vector<ProductRow>>(db, {&ProductRow::table()},
                                          [=](Sql& sql) { return ProductsDao(sql).listForBranch(tenantId, branchId); });
}

}  // namespace velbay
