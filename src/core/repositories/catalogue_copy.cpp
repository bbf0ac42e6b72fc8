#include "core/repositories/catalogue_copy.h"

namespace velbay {

QCoro::Task<void> copyCatalogueInBackground(ProductsRepository& products, CategoriesRepository& categories,
                                            QString tenantId, QString branchId)
{
    // Both started before either is awaited; neither repository is touched after: each guards its own copy.
    QCoro::Task<void> productsCopy = products.syncFromFirestore(tenantId, branchId);
    QCoro::Task<void> categoriesCopy = categories.syncFromFirestore(tenantId, branchId);
    try {
        co_await productsCopy;
    } catch (const std::exception&) {
    }
    try {
        co_await categoriesCopy;
    } catch (const std::exception&) {
    }
}

}  // namespace velbay
