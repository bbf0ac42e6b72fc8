#include "core/repositories/products_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/products_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/repositories/menu_documents.h"
#include "core/state/owned_wait.h"
#include "core/sync/sync_operation.h"

#include <atomic>
#include <map>
#include <stdexcept>

namespace velbay {
namespace {

// Products a page of the copy decodes and stages at once: the copy never holds more.
constexpr int kCopyPage = 500;

// Each repository stages its copies in a table of its own, so two repositories of one database never
// mix their pages.
std::atomic<int> repositoriesMade{0};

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
    : m_db(db), m_store(store), m_clock(clock), m_staging("products_copy_" + std::to_string(++repositoriesMade))
{
}

QCoro::Task<void> ProductsRepository::syncFromFirestore(QString tenantId, QString branchId)
{
    const Guard alive(&m_lifetime);
    // Copies take turns: they share the staging table.
    if (m_copying) {
        OwnedWait turn(m_lifetime);
        m_waitingCopies.push_back(&turn);
        co_await turn.untilOver();
        if (!alive) {
            throw std::runtime_error("the products repository ended before the copy");
        }
    }
    m_copying = true;
    std::exception_ptr failure;
    try {
        co_await copyInPages(tenantId, branchId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        throw std::runtime_error("the products repository ended during the copy");
    }
    if (m_waitingCopies.empty()) {
        m_copying = false;
    } else {
        m_waitingCopies.front()->wake();  // the turn passes on: m_copying stays set
        m_waitingCopies.pop_front();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> ProductsRepository::copyInPages(const QString& tenantId, const QString& branchId)
{
    const Guard alive(&m_lifetime);
    const std::string staging = m_staging;
    const cloud::Query active =
        cloud::Query{cloud::tenantDocument(tenantId).collection(QStringLiteral("products")), {}, std::nullopt}.where(
            QStringLiteral("active"), true);
    const std::int64_t now = m_clock.nowMs();
    AppDatabase& db = m_db;
    // A page arrives decoded (the store decodes off the event loop); its rows are made and staged on the
    // database's thread, and the page is let go of there. A document of the wrong shape fails the copy
    // before anything reaches the products.
    const cloud::DocumentStore::PageCallback stagePage = [alive, &db, staging, tenantId, branchId,
                                                          now](QList<cloud::DocumentSnapshot> documents) {
        if (!alive) {
            throw std::runtime_error("the products repository ended during the copy");
        }
        auto page = std::make_shared<QList<cloud::DocumentSnapshot>>(std::move(documents));
        return db.run([page, staging, tenantId, branchId, now](Sql& sql) {
            ProductsDao products(sql);
            sql.transaction([&](Sql&) {
                for (const cloud::DocumentSnapshot& document : *page) {
                    if (auto row = productRowFrom(document, tenantId, branchId, now)) {
                        products.stage(staging, *row);
                    }
                }
            });
            page->clear();
        });
    };
    // Queries and lambdas are named before they are awaited: GCC 12 destroys some temporaries of a
    // co_await expression twice.
    const auto begin = [staging](Sql& sql) { ProductsDao(sql).beginStaging(staging); };
    const auto drop = [staging](Sql& sql) { ProductsDao(sql).dropStaging(staging); };
    co_await m_db.run(begin);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> reading = m_store.queryInPages(active, kCopyPage, stagePage);
        co_await reading;
        if (!alive) {
            throw std::runtime_error("the products repository ended during the copy");
        }
        // The cloud's figure lacks this till's movements still in the queue; without them a count right
        // after the copy would correct them a second time.
        const auto replace = [staging, tenantId, branchId](Sql& sql) {
            ProductsDao(sql).replaceBranchFromStaging(staging, tenantId, branchId,
                                                      undeliveredStockDeltas(sql, tenantId));
        };
        co_await m_db.transaction(replace);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive) {
            co_await m_db.run(drop);
        }
        std::rethrow_exception(failure);
    }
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

std::unique_ptr<Watched<SharedList<ProductRow>>> ProductsRepository::watchAll(const QString& tenantId,
                                                                              const QString& branchId)
{
    return watchShared<ProductRow>(m_db, {&ProductRow::table()},
                                   [=](Sql& sql) { return ProductsDao(sql).listForBranch(tenantId, branchId); });
}

}  // namespace velbay
