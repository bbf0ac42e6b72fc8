#pragma once

// The session branch's local product rows, by English name, read again after every change of the products
// table and of the session; an empty list outside a session. One list, shared with its readers (a menu
// holds 20,000 products): a reader that keeps it keeps a share, never a copy.
//     const auto& value = container.read(menuProductsProvider).value();
//     const SharedList<ProductRow> products = value.data.value_or(SharedList<ProductRow>());
#include "core/repositories/products_repository.h"
#include "core/session/session_watched_value.h"

namespace velbay {

using MenuProductsNotifier = SessionWatchedValue<SharedList<ProductRow>>;

inline const Provider<MenuProductsNotifier> menuProductsProvider{
    "menuProductsProvider", [](Container& c) {
        ProductsRepository& products = c.read(productsRepositoryProvider);
        return std::make_unique<MenuProductsNotifier>(
            c.read(posSessionProvider),
            [&products](const PosSession& session) { return products.watchAll(session.tenantId, session.branchId); },
            SharedList<ProductRow>());
    }};

}  // namespace velbay
