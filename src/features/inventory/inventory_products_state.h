#pragma once

// The branch's products as an inventory list shows them: watched from the local products table (an
// empty list at once without a branch), narrowed by a search, and the rule of that search, which the
// inventory home and the stocktake share. The home's search outlives the screen (inventoryQueryProvider),
// so the last query still applies when the screen is opened again. The local table is filled by the
// catalogue copy the selling screen starts; on a till where nobody sold yet it holds none of the branch's
// products, so a list that finds none at its first read copies the catalogue itself and loads until the
// copy has ended. src/app makes one with each screen that lists them, and the screen owns it:
//     std::unique_ptr<InventoryProductsState> products = watchInventoryProducts(container);
//     connect(products.get(), &InventoryProductsState::changed, this, &MyList::refresh); products->start();
//     products->setQuery(text);            // shown() follows at once
#include "core/db/tables/products_table.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/lifetime.h"
#include "core/state/state_holder.h"
#include "features/inventory/inventory_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velbay {

// An empty query matches everything; otherwise the lower-cased English name holds the lower-cased query,
// or the Arabic name holds the query as typed (Arabic has no case to fold).
bool matchesInventorySearch(const QString& query, const QString& englishName, const QString& arabicName);

class InventoryProductsState : public QObject {
    Q_OBJECT
public:
    // Copies the branch's catalogue into the local tables; ends when the copy has, done or not.
    using CatalogueCopy = std::function<QCoro::Task<void>(QString tenantId, QString branchId)>;

    // Without `copyCatalogue` (a till without the cloud) an empty table shows as an empty list.
    InventoryProductsState(InventoryRepository& inventory, PosSessionNotifier& session,
                           CatalogueCopy copyCatalogue = {}, QObject* parent = nullptr);

    void start();

    // The whole list as the repository last gave it (by English name).
    const AsyncValue<std::vector<ProductRow>>& products() const { return m_products; }
    // The products the query keeps, in the list's order: rows of products(), valid until the next changed().
    const std::vector<const ProductRow*>& shown() const { return m_shown; }

    const QString& query() const { return m_query; }
    // Keeps the trimmed text.
    void setQuery(const QString& text);

signals:
    void changed();

private:
    void show();
    void filter();
    QCoro::Task<void> copyThenShow(QString tenantId, QString branchId);

    InventoryRepository& m_inventory;
    PosSessionNotifier& m_session;
    CatalogueCopy m_copyCatalogue;
    std::unique_ptr<Watched<std::vector<ProductRow>>> m_watch;
    bool m_firstRead = true;
    bool m_copying = false;
    AsyncValue<std::vector<ProductRow>> m_products = AsyncValue<std::vector<ProductRow>>::loading();
    std::vector<const ProductRow*> m_shown;
    QString m_query;
    Lifetime m_lifetime;  // ends a copy's wait when the list goes first
};

// A list of the session's branch for one screen, not started.
std::unique_ptr<InventoryProductsState> watchInventoryProducts(Container& container);

// The inventory home's product search, for the container's life.
class InventoryQueryNotifier : public StateHolder<QString> {
    Q_OBJECT
public:
    void setQuery(const QString& text) { setValue(text.trimmed()); }
};

inline const Provider<InventoryQueryNotifier> inventoryQueryProvider{
    "inventoryQueryProvider", [](Container&) { return std::make_unique<InventoryQueryNotifier>(); }};

}  // namespace velbay
