#include "features/pos/menu_state.h"

#include "features/pos/menu_browse.h"

namespace velbay {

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
    const auto& products = m_products.value();
    static const std::vector<CategoryRow> noCategories;
    static const std::vector<ProductRow> noProducts;
    setValue(branchCategories(categories.isReady() && categories.data ? *categories.data : noCategories,
                              products.isReady() && products.data ? *products.data : noProducts));
}

}  // namespace velbay
