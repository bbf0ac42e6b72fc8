#pragma once

// The session branch's local product rows, by English name, read again after every change of the products
// table and of the session; an empty list outside a session.
//     const std::vector<ProductRow> products = container.read(menuProductsProvider).value().data.value_or({});
#include "core/repositories/products_repository.h"
#include "core/session/session_watched_value.h"

#include <vector>

namespace velbay {

using MenuProductsNotifier = SessionWatchedValue<std::vector<ProductRow>>;

inline const Provider<MenuProductsNotifier> menuProductsProvider{
    "menuProductsProvider", [](Container& c) {
        ProductsRepository& products = c.read(productsRepositoryProvider);
        return std::make_unique<MenuProductsNotifier>(
            c.read(posSessionProvider),
            [&products](const PosSession& session) { return products.watchAll(session.tenantId, session.branchId); },
            std::vector<ProductRow>{});
    }};

}  // namespace velbay
