#pragma once

#include "core/session/manager_override.h"
#include "features/inventory/stocktake_count.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QTabWidget;

namespace velbay {

class CountScaffold;
class InventoryItemsNotifier;
class InventoryProductsState;

// The blind count of the branch: a Products and an Ingredients tab, each a list of items with a count
// field and never a system quantity. Finishing a tab needs a manager's approval ("inventory.adjust"),
// applies what was counted and replaces this screen with StocktakeResultScreen. Counts typed in one tab stay
// while the other is open.
class StocktakeScreen : public Screen {
    Q_OBJECT
public:
    // `products`: the branch's products it counts (watchInventoryProducts); the screen starts them.
    StocktakeScreen(Container& container, std::unique_ptr<InventoryProductsState> products);
    ~StocktakeScreen() override;

    InventoryProductsState& products() const { return *m_products; }
    StocktakeCountState& productCounts() const { return *m_productCounts; }
    StocktakeCountState& ingredientCounts() const { return *m_ingredientCounts; }
    CountScaffold* productsTab() const { return m_productsTab; }
    CountScaffold* ingredientsTab() const { return m_ingredientsTab; }

    void start() override;
    void retranslate() override;

private:
    void refreshProducts();
    void refreshIngredients();
    QCoro::Task<void> finishProducts();
    QCoro::Task<void> finishIngredients();
    QCoro::Task<std::optional<ManagerOverrideResult>> approve();
    void showResult(const QList<StocktakeLine>& lines);

    StocktakeFinishService& m_finish;
    InventoryProductsState* m_products;
    InventoryItemsNotifier& m_items;
    StocktakeCountState* m_productCounts;
    StocktakeCountState* m_ingredientCounts;
    TopBar* m_topBar;
    QTabWidget* m_tabs;
    CountScaffold* m_productsTab;
    CountScaffold* m_ingredientsTab;
};

}  // namespace velbay
