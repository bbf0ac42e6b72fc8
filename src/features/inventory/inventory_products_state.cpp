#include "features/inventory/inventory_products_state.h"

namespace velbay {

bool matchesInventorySearch(const QString& query, const QString& englishName, const QString& arabicName)
{
    return query.isEmpty() || englishName.contains(query, Qt::CaseInsensitive) || arabicName.contains(query);
}

InventoryProductsState::InventoryProductsState(InventoryRepository& inventory, PosSessionNotifier& session,
                                               QObject* parent)
    : QObject(parent), m_inventory(inventory), m_session(session)
{
}

std::unique_ptr<InventoryProductsState> watchInventoryProducts(Container& container)
{
    return std::make_unique<InventoryProductsState>(container.read(inventoryRepositoryProvider),
                                                    container.read(posSessionProvider));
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
    connect(m_watch.get(), &WatchedQuery::changed, this, [this] {
        m_products = AsyncValue<std::vector<ProductRow>>::ready(m_watch->value());
        filter();
    });
    connect(m_watch.get(), &WatchedQuery::failed, this, [this](const QString& message) {
        m_products = AsyncValue<std::vector<ProductRow>>::failed(message);
        filter();
    });
}

void InventoryProductsState::setQuery(const QString& text)
{
    const QString query = text.trimmed();
    if (query == m_query) {
        return;
    }
    m_query = query;
    filter();
}

void InventoryProductsState::filter()
{
    m_shown.clear();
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
