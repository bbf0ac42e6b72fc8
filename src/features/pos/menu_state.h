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

#include <memory>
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

// The search keys of the menu products (MenuSearchKeys) with the list they were made from. A new list's
// keys are laid out on a pool thread (20,000 products take longer than a frame), and the list is handed on
// with them once they are ready: the pane shows a list and its keys together, so a change of the list shows
// a moment later, never a frame later than it must. While the products load or failed, an empty list at once.
class MenuSearchKeysNotifier : public StateHolderBase {
    Q_OBJECT
public:
    using Status = AsyncValue<SharedList<ProductRow>>::Status;

    explicit MenuSearchKeysNotifier(MenuProductsNotifier& products);
    ~MenuSearchKeysNotifier() override;

    // The products' state when the list below was handed on.
    Status status() const { return m_status; }
    // The list the keys were made from, and its keys.
    const SharedList<ProductRow>& products() const { return m_list; }
    const MenuSearchKeys& keys() const { return *m_keys; }

private:
    void refresh();
    void layOut(const SharedList<ProductRow>& list);
    void handOn(Status status, SharedList<ProductRow> list, std::shared_ptr<const MenuSearchKeys> keys);

    MenuProductsNotifier& m_products;
    Status m_status = Status::Loading;
    SharedList<ProductRow> m_list;
    std::shared_ptr<const MenuSearchKeys> m_keys;
    SharedList<ProductRow> m_laying;  // the list whose keys are being laid out; none when none are
};

inline const Provider<MenuSearchKeysNotifier> menuSearchKeysProvider{
    "menuSearchKeysProvider",
    [](Container& c) { return std::make_unique<MenuSearchKeysNotifier>(c.read(menuProductsProvider)); }};

// The categories that lead to a product of the branch (branchCategories), again whenever the categories
// or the keyed list of products change; a list that loads or failed counts as empty. It reads which
// categories hold products from the search keys, never the products themselves.
class MenuBranchCategoriesNotifier : public StateHolder<std::vector<CategoryRow>> {
    Q_OBJECT
public:
    MenuBranchCategoriesNotifier(MenuCategoriesNotifier& categories, MenuSearchKeysNotifier& keyed);

private:
    void refresh();

    MenuCategoriesNotifier& m_categories;
    MenuSearchKeysNotifier& m_keyed;
};

inline const Provider<MenuBranchCategoriesNotifier> menuBranchCategoriesProvider{
    "menuBranchCategoriesProvider", [](Container& c) {
        return std::make_unique<MenuBranchCategoriesNotifier>(c.read(menuCategoriesProvider),
                                                              c.read(menuSearchKeysProvider));
    }};

}  // namespace velbay
