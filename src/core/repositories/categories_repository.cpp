/*
 * Copies the tenant's active categories from the cloud into the local table that watchAll()
 * observes. The cloud is read and each document converted before the transaction opens, so a
 * failure up to then leaves the table untouched.
 */
#include "core/repositories/categories_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/categories_dao.h"
#include "core/repositories/menu_documents.h"

#include <stdexcept>

namespace velbay {

QCoro::Task<void> CategoriesRepository::syncFromFirestore(QString tenantId, QString branchId)
{
    const Guard alive(&m_lifetime);
    const cloud::Query active =
        cloud::Query{cloud::tenantDocument(tenantId).collection(QStringLiteral("categories")), {}, std::nullopt}.where(
            QStringLiteral("active"), true);
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(active);
    // The repository may have been destroyed during the wait, so this check has to come before
    // m_clock and m_db are used.
    if (!alive) {
        throw std::runtime_error("the categories repository ended during the copy");
    }
    // Shared, so that copying the lambda copies a pointer and not the rows.
    auto rows = std::make_shared<std::vector<CategoryRow>>();
    const std::int64_t now = m_clock.nowMs();
    for (const cloud::DocumentSnapshot& document : documents) {
        if (auto row = categoryRowFrom(document, tenantId, branchId, now)) {
            rows->push_back(*std::move(row));
        }
    }
    const auto write = [rows](Sql& sql) {
        CategoriesDao categories(sql);
        for (const CategoryRow& row : *rows) {
            categories.upsertMirror(row);
        }
    };
    co_await m_db.transaction(write);
}

std::unique_ptr<Watched<std::vector<CategoryRow>>> CategoriesRepository::watchAll(const QString& tenantId)
{
    return CategoriesDao::watchActive(m_db, tenantId);
}

}  // namespace velbay
