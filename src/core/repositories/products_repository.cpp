#include "core/repositories/products_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/products_dao.h"
#include "core/repositories/menu_documents.h"

#include <stdexcept>

namespace velbay {
namespace {

struct BranchCopy {
    std::vector<ProductRow> rows;
    std::vector<QString> ids;
};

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
        for (const ProductRow& row : copy->rows) {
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
