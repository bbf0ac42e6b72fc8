/*
 * Feeds a product list from a live query on the local table and narrows it by the search text.
 * start() reads the session once and hooks up the watch; results, failures and new queries pass
 * through filter(), which rebuilds the shown rows and emits changed(). If the first read is empty
 * and a copy function was given, copyThenShow() runs it while the list stays in its loading state.
 * The shown rows are pointers into m_products, so code that replaces m_products has to call
 * filter() straight after.
 */
#include "features/inventory/inventory_products_state.h"

#include "core/repositories/catalogue_copy.h"

#include <utility>

namespace velbay {

bool matchesInventorySearch(const QString& query, const QString& englishName, const QString& arabicName)
{
    return query.isEmpty() || englishName.contains(query, Qt::CaseInsensitive) || arabicName.contains(query);
}

InventoryProductsState::InventoryProductsState(InventoryRepository& inventory, PosSessionNotifier& session,
                                               CatalogueCopy copyCatalogue, QObject* parent)
    : QObject(parent), m_inventory(inventory), m_session(session), m_copyCatalogue(std::move(copyCatalogue))
{
}

std::unique_ptr<InventoryProductsState> watchInventoryProducts(Container& container)
{
    InventoryProductsState::CatalogueCopy copy;
    if (firestoreIfProvided(container) != nullptr) {
        ProductsRepository& products = container.read(productsRepositoryProvider);
        CategoriesRepository& categories = container.read(categoriesRepositoryProvider);
        // Both repositories are captured by reference, so they must outlive the returned state.
        copy = [&products, &categories](QString tenantId, QString branchId) {
            return copyCatalogueInBackground(products, categories, std::move(tenantId), std::move(branchId));
        };
    }
    return std::make_unique<InventoryProductsState>(container.read(inventoryRepositoryProvider),
                                                    container.read(posSessionProvider), std::move(copy));
}

void InventoryProductsState::start()
{
    const PosSession& session = m_session.value();
    if (session.branchId.isEmpty()) {
        m_products = AsyncValue<std::vector<ProductRow>>::ready({});
        filter();
        return;
    }
    m_watch = m_inventory.watchProducts(session.tenantId, session.branchId);
    // The session is captured by value: later results keep the tenant and branch that start() saw.
    connect(m_watch.get(), &WatchedQuery::changed, this, [this, session] {
        // The flag falls on the first result whatever it holds, so a table that empties later
        // shows as empty and starts no copy.
        const bool firstRead = std::exchange(m_firstRead, false);
        if (firstRead && m_watch->value().empty() && m_copyCatalogue) {
            copyThenShow(session.tenantId, session.branchId);
            return;
        }
        show();
    });
    connect(m_watch.get(), &WatchedQuery::failed, this, [this](const QString& message) {
        m_products = AsyncValue<std::vector<ProductRow>>::failed(message);
        filter();
    });
}

QCoro::Task<void> InventoryProductsState::copyThenShow(QString tenantId, QString branchId)
{
    // Taken before the wait, because no member may be touched afterwards if the list has gone
    // meanwhile.
    const Guard alive(&m_lifetime);
    m_copying = true;
    auto copying = m_copyCatalogue(std::move(tenantId), std::move(branchId));
    co_await std::move(copying);
    if (!alive) {
        co_return;
    }
    // Cleared before show(), which would otherwise return early on a still empty table and leave
    // the list loading.
    m_copying = false;
    show();
}

void InventoryProductsState::show()
{
    if (m_copying && m_watch->value().empty()) {
        return;  // still loading: what the copy brings shows as it lands, or once it has ended
    }
    m_products = AsyncValue<std::vector<ProductRow>>::ready(m_watch->value());
    filter();
}

void InventoryProductsState::setQuery(const QString& text)
{
    const QString query = text.trimmed();
    // Compared after trimming, so going from "tea" to "tea " emits nothing.
    if (query == m_query) {
        return;
    }
    m_query = query;
    filter();
}

void InventoryProductsState::filter()
{
    m_shown.clear();
    // Without data nothing is shown, but changed() still goes out so that listeners learn of a
    // failure.
    if (m_products.data) {
        for (const ProductRow& product : *m_products.data) {
            if (matchesInventorySearch(m_query, product.nameEn, product.nameAr)) {
                m_shown.push_back(&product);
            }
        }
    }
    emit changed();
}

}  // namespace velbay
