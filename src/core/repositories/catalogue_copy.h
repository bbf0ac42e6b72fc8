#pragma once

// The branch's catalogue, its products and its categories, copied from the cloud behind a screen that
// already shows what is local: the selling screen on every opening once its menu is local, and the
// inventory's product lists on a till where nobody sold yet. Both copies run together; a failure of either
// leaves its table as it was and is not reported, the watched lists showing what there is:
//     co_await copyCatalogueInBackground(products, categories, session.tenantId, session.branchId);
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"

#include <QCoro/QCoroTask>

namespace velbay {

QCoro::Task<void> copyCatalogueInBackground(ProductsRepository& products, CategoriesRepository& categories,
                                            QString tenantId, QString branchId);

}  // namespace velbay
