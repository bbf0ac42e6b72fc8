#pragma once

// The tenant's inventory items as the till has them in its local mirror, live: the stock items a
// purchase from the drawer can name. Empty outside a session, and while the mirror is empty.
#include "core/db/app_database_provider.h"
#include "core/db/daos/inventory_catalog_dao.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_watched_value.h"

#include <vector>

namespace velbay {

using InventoryItemsNotifier = SessionWatchedValue<std::vector<InventoryItemRow>>;

inline const Provider<InventoryItemsNotifier> inventoryItemsProvider{
    "inventoryItemsProvider", [](Container& c) {
        AppDatabase& db = c.read(appDatabaseProvider);
        return std::make_unique<InventoryItemsNotifier>(
            c.read(posSessionProvider),
            [&db](const PosSession& session) { return InventoryCatalogDao::watchItems(db, session.tenantId); },
            std::vector<InventoryItemRow>{});
    }};

}  // namespace velbay
