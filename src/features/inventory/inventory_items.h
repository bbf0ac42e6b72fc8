#pragma once

// The tenant's inventory items as the till has them in its local mirror, live: the stock items a
// purchase from the drawer can name, and the ingredients the inventory screens list. Empty without a
// tenant, with no cloud read. Otherwise each session, and each listener that comes after every earlier
// one has gone, starts a copy of the cloud catalogue into the mirror; its failure is not reported, the
// lists then show what the mirror holds.
#include "core/db/tables/inventory_items_table.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "features/inventory/inventory_repository.h"

#include <vector>

namespace velbay {

class InventoryItemsNotifier : public StateHolder<AsyncValue<std::vector<InventoryItemRow>>> {
    Q_OBJECT
public:
    InventoryItemsNotifier(PosSessionNotifier& session, InventoryRepository& inventory, AppDatabase& db);

    // How many catalogue copies this holder has started (for tests).
    int copiesStarted() const { return m_copiesStarted; }

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void build(BuildScope& scope);
    void startCopy(const QString& tenantId);

    PosSessionNotifier& m_session;
    InventoryRepository& m_inventory;
    AppDatabase& m_db;
    bool m_hadListener = false;
    int m_copiesStarted = 0;
    Rebuilder m_builds;
};

inline const Provider<InventoryItemsNotifier> inventoryItemsProvider{
    "inventoryItemsProvider", [](Container& c) {
        return std::make_unique<InventoryItemsNotifier>(c.read(posSessionProvider), c.read(inventoryRepositoryProvider),
                                                        c.read(appDatabaseProvider));
    }};

}  // namespace velbay
