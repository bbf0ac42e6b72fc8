#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/products_table.h"
#include "core/db/watched_query.h"
#include "core/platform/platform_providers.h"
#include "core/state/lifetime.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace velbay {

class OwnedWait;

// The menu's products: copied per branch from the tenant's cloud products into the local products
// table, which every menu screen reads. Rows are keyed by product id alone, so a product shared by two
// branches belongs to whichever branch copied it last; a till switched between branches while offline
// may therefore miss shared products until the next copy of its branch.
class ProductsRepository {
public:
    ProductsRepository(AppDatabase& db, cloud::DocumentStore& store, Clock& clock);

    // Replaces the branch's local products with the tenant's active, not deleted, well-formed cloud
    // products that the branch sees, all at once: the cloud's answer is staged a page at a time as it
    // arrives, and copies asked for while one runs run after it, in turn. A failed read, or a document
    // whose "variants", "modifierGroups" or "kitchenPrinterIds" is not an array, whose "stockQty" is not
    // a number or whose "updatedAt" is not an integer, fails the copy and leaves the local products as
    // they were.
    QCoro::Task<void> syncFromFirestore(QString tenantId, QString branchId);

    // The branch's local products by English name. Starts a copy first without waiting for it; its
    // outcome is not reported.
    QCoro::Task<std::vector<ProductRow>> getAll(QString tenantId, QString branchId);

    QCoro::Task<bool> isEmpty(QString tenantId, QString branchId);

    // The branch's local products by English name, again after every change of the products table that
    // changed them; one list shared by its readers.
    std::unique_ptr<Watched<SharedList<ProductRow>>> watchAll(const QString& tenantId, const QString& branchId);

private:
    QCoro::Task<void> copyInBackground(QString tenantId, QString branchId);
    QCoro::Task<void> copyInPages(const QString& tenantId, const QString& branchId);

    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    const std::string m_staging;  // the temporary table a copy fills page by page
    bool m_copying = false;
    std::deque<OwnedWait*> m_waitingCopies;  // copies asked for while one runs, in order
    Lifetime m_lifetime;                     // ends a copy left running when the repository goes
};

inline const Provider<ProductsRepository> productsRepositoryProvider{
    "productsRepositoryProvider", [](Container& c) {
        return std::make_unique<ProductsRepository>(c.read(appDatabaseProvider), c.read(firestoreProvider),
                                                    c.read(clockProvider));
    }};

}  // namespace velbay
