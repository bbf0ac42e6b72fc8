#pragma once

// The menu pane's state, kept as long as the container: the search text and the drill-down path survive
// the selling screen's closing, so the cashier comes back to the menu as it was. The category lists are
// watched local queries, so a catalogue copy running in the background shows as its rows land.
//     container.read(menuSearchProvider).set(field->text());
//     const QStringList path = container.read(categoryPathProvider).value();
//     const auto& kept = container.read(menuBranchCategoriesProvider).value();
#include "core/db/tables/categories_table.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/menu_products.h"
#include "core/session/session_watched_value.h"
#include "core/state/state_holder.h"
#include "features/pos/menu_browse.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velbay {

// A value that the pane's controls set as they are used.
template <class T>
class MenuValue : public StateHolder<T> {
public:
    void set(T value) { this->setValue(std::move(value)); }
};

using MenuSearchNotifier = MenuValue<QString>;
using CategoryPathNotifier = MenuValue<QStringList>;
using MenuCategoriesNotifier = SessionWatchedValue<std::vector<CategoryRow>>;

inline const Provider<MenuSearchNotifier> menuSearchProvider{
    "menuSearchProvider", [](Container&) { return std::make_unique<MenuSearchNotifier>(); }};

inline const Provider<CategoryPathNotifier> categoryPathProvider{
    "categoryPathProvider", [](Container&) { return std::make_unique<CategoryPathNotifier>(); }};

// The tenant's active local categories by sort order.
inline const Provider<MenuCategoriesNotifier> menuCategoriesProvider{
    "menuCategoriesProvider", [](Container& c) {
        CategoriesRepository& categories = c.read(categoriesRepositoryProvider);
        return std::make_unique<MenuCategoriesNotifier>(
            c.read(posSessionProvider),
            [&categories](const PosSession& session) { return categories.watchAll(session.tenantId); },
            std::vector<CategoryRow>{});
    }};

// The categories that lead to a product of the branch (branchCategories), again whenever either list
// changes; a list that loads or failed counts as empty.
class MenuBranchCategoriesNotifier : public StateHolder<std::vector<CategoryRow>> {
    Q_OBJECT
public:
    MenuBranchCategoriesNotifier(MenuCategoriesNotifier& categories, MenuProductsNotifier& products);

private:
    void refresh();

    MenuCategoriesNotifier& m_categories;
    MenuProductsNotifier& m_products;
};

inline const Provider<MenuBranchCategoriesNotifier> menuBranchCategoriesProvider{
    "menuBranchCategoriesProvider", [](Container& c) {
        return std::make_unique<MenuBranchCategoriesNotifier>(c.read(menuCategoriesProvider),
                                                              c.read(menuProductsProvider));
    }};

// The search keys of the menu products (MenuSearchKeys), laid out again as soon as the list changes, so
// a keystroke never pays for it. A watcher of the products that asks during the same change gets keys
// made there and then: the keys know the list they were made from by its storage, and a new list is
// always built while the one it replaces still lives, so it never has that list's address.
class MenuSearchKeysNotifier : public QObject {
    Q_OBJECT
public:
    explicit MenuSearchKeysNotifier(MenuProductsNotifier& products);

    // The keys of the products' current list (an empty one while it loads or failed).
    const MenuSearchKeys& keys();

private:
    void refresh();

    MenuProductsNotifier& m_products;
    MenuSearchKeys m_keys;
    const ProductRow* m_madeFrom = nullptr;
};

inline const Provider<MenuSearchKeysNotifier> menuSearchKeysProvider{
    "menuSearchKeysProvider",
    [](Container& c) { return std::make_unique<MenuSearchKeysNotifier>(c.read(menuProductsProvider)); }};

}  // namespace velbay
