#include "core/repositories/products_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/products_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/repositories/menu_documents.h"
#include "core/sync/sync_operation.h"

#include <map>
#include <stdexcept>

namespace velbay {
namespace {

struct BranchCopy {
    std::vector<ProductRow> rows;
    std::vector<QString> ids;
};

// Per product, the sum of the deltas of the tenant's "stock.movement" queue rows not delivered yet.
std::map<QString, double> undeliveredStockDeltas(Sql& sql, const QString& tenantId)
{
    std::map<QString, double> deltas;
    sql.query(
        "SELECT json_extract(payload, '$.movement.productId'), SUM(json_extract(payload, '$.movement.delta')) "
        "FROM sync_queue WHERE operation = ? AND status <> ? AND json_extract(payload, '$.tenantId') = ? "
        "GROUP BY 1",
        {toSqlValue(syncop::stockMovement), toSqlValue(SyncStatusText::done), toSqlValue(tenantId)},
        [&deltas](const SQLite::Statement& row) {
            if (!row.getColumn(0).isNull() && !row.getColumn(1).isNull()) {
                deltas[QString::fromStdString(row.getColumn(0).getString())] = row.getColumn(1).getDouble();
            }
            return true;
        });
    return deltas;
}

}  // namespace

ProductsRepository::ProductsRepository(AppDatabase& db, cloud::DocumentStore& store, Clock& clock)
    : m_db(db), m_store(store), m_clock(clock)
{
}

QCoro::Task<void> ProductsRepository::syncFromFirestore(QString tenantId, QString branchId)
{
    const Guard alive(&m_lifetime);
    const cloud::Query active =
        cloud::Query{cloud::tenantDocument(tenantId).collection(QStringLiteral("products")), {}, std::nullopt}.where(
            QStringLiteral("active"), true);
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(active);
    if (!alive) {
        throw std::runtime_error("the products repository ended during the copy");
    }
    // Every document is read before anything is written, so a type error leaves the table untouched.
    auto copy = std::make_shared<BranchCopy>();
    const std::int64_t now = m_clock.nowMs();
    for (const cloud::DocumentSnapshot& document : documents) {
        if (auto row = productRowFrom(document, tenantId, branchId, now)) {
            copy->ids.push_back(row->id);
            copy->rows.push_back(*std::move(row));
        }
    }
    const auto replace = [copy, tenantId, branchId](Sql& sql) {
        ProductsDao products(sql);
        const std::map<QString, double> undelivered = undeliveredStockDeltas(sql, tenantId);
        for (ProductRow row : copy->rows) {
            // The cloud's figure lacks this till's movements still in the queue; without them a count
            // right after the copy would correct them a second time.
            if (const auto pending = undelivered.find(row.id); pending != undelivered.end()) {
                row.stockQty += pending->second;
            }
            products.upsertMirror(row);
        }
        products.deleteStaleForBranch(tenantId, branchId, copy->ids);
    };
    co_await m_db.transaction(replace);
}

QCoro::Task<std::vector<ProductRow>> ProductsRepository::getAll(QString tenantId, QString branchId)
{
    copyInBackground(tenantId, branchId);
    const auto list = [tenantId, branchId](Sql& sql) { return ProductsDao(sql).listForBranch(tenantId, branchId); };
    co_return co_await m_db.run(list);
}

QCoro::Task<void> ProductsRepository::copyInBackground(QString tenantId, QString branchId)
{
    try {
        co_await syncFromFirestore(tenantId, branchId);
    } catch (const std::exception&) {
        // The menu keeps its last copy; the next opening of the selling screen tries again.
    }
}

QCoro::Task<bool> ProductsRepository::isEmpty(QString tenantId, QString branchId)
{
    const auto any = [tenantId, branchId](Sql& sql) { return ProductsDao(sql).hasAnyForBranch(tenantId, branchId); };
    co_return !co_await m_db.run(any);
}

std::unique_ptr<Watched<std::vector<ProductRow>>> ProductsRepository::watchAll(const QString& tenantId,
                                                                               const QString& branchId)
{
    return ProductsDao::watchForBranch(m_db, tenantId, branchId);
}

}  // namespace velbay
