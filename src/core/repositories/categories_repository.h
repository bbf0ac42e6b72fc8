#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/categories_table.h"
#include "core/db/watched_query.h"
#include "core/platform/platform_providers.h"
#include "core/state/lifetime.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace velbay {

// The menu's categories: copied from the tenant's cloud categories into the local categories table.
// Nothing is ever deleted: a category that leaves the cloud, or is switched off there, keeps its local
// row and stays on the menu.
class CategoriesRepository {
public:
    CategoriesRepository(AppDatabase& db, cloud::DocumentStore& store, Clock& clock)
        : m_db(db), m_store(store), m_clock(clock)
    {
    }

    // Writes the tenant's active, not deleted, well-formed categories that the branch sees, in one
    // transaction. A failed read, or a document whose "sortOrder" is not a number or whose "updatedAt"
    // is not an integer, fails the copy and leaves the local categories as they were.
    QCoro::Task<void> syncFromFirestore(QString tenantId, QString branchId);

    // The tenant's local categories marked active, by sort order, again after every change.
    std::unique_ptr<Watched<std::vector<CategoryRow>>> watchAll(const QString& tenantId);

private:
    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    Lifetime m_lifetime;  // ends a copy left running when the repository goes
};

inline const Provider<CategoriesRepository> categoriesRepositoryProvider{
    "categoriesRepositoryProvider", [](Container& c) {
        return std::make_unique<CategoriesRepository>(c.read(appDatabaseProvider), c.read(firestoreProvider),
                                                      c.read(clockProvider));
    }};

}  // namespace velbay
