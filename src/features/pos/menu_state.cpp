#include "features/pos/menu_state.h"

#include "features/pos/menu_browse.h"

namespace velbay {

namespace {

const std::vector<ProductRow>& listedProducts(const MenuProductsNotifier& products)
{
    static const std::vector<ProductRow> noProducts;
    const auto& value = products.value();
    return value.isReady() && value.data ? *value.data : noProducts;
}

}  // namespace

MenuBranchCategoriesNotifier::MenuBranchCategoriesNotifier(MenuCategoriesNotifier& categories,
                                                           MenuProductsNotifier& products)
    : m_categories(categories), m_products(products)
{
    connect(&categories, &StateHolderBase::changed, this, &MenuBranchCategoriesNotifier::refresh);
    connect(&products, &StateHolderBase::changed, this, &MenuBranchCategoriesNotifier::refresh);
    refresh();
}

void MenuBranchCategoriesNotifier::refresh()
{
    const auto& categories = m_categories.value();
    static const std::vector<CategoryRow> noCategories;
    setValue(branchCategories(categories.isReady() && categories.data ? *categories.data : noCategories,
                              listedProducts(m_products)));
}

MenuSearchKeysNotifier::MenuSearchKeysNotifier(MenuProductsNotifier& products) : m_products(products)
{
    connect(&products, &StateHolderBase::changed, this, &MenuSearchKeysNotifier::refresh);
    refresh();
}

const MenuSearchKeys& MenuSearchKeysNotifier::keys()
{
    const std::vector<ProductRow>& rows = listedProducts(m_products);
    if (rows.data() != m_madeFrom || rows.size() != m_keys.size()) {
        refresh();
    }
    return m_keys;
}

void MenuSearchKeysNotifier::refresh()
{
    const std::vector<ProductRow>& rows = listedProducts(m_products);
    m_keys = MenuSearchKeys(rows);
    m_madeFrom = rows.data();
}

}  // namespace velbay
