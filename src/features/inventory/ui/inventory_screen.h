#pragma once

#include "features/inventory/inventory_products_state.h"
#include "features/inventory/stock_adjust.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velbay {

class IngredientTileModel;
class InventoryItemsNotifier;
class ProductTileModel;
class StatePage;
class StocktakeStatusNotifier;

// The inventory home of the session's branch. With "inventory.read": a Products and an Ingredients tab and
// the order-requests action (and warehouse orders with "inventory.transfer" too); without it the products
// alone, with no action. Products: the stocktake bar (amber when a count is due; Start opens the count),
// the search (kept for the container's life, so it still applies when the screen opens again) and the
// products, never with a quantity; a tap adjusts one after a manager's approval and only then shows the
// new on-hand. Ingredients: the active catalogue items, a tap opens the item's details.
class InventoryScreen : public Screen {
    Q_OBJECT
public:
    // `products`: the branch's products it lists (watchInventoryProducts); the screen starts them.
    InventoryScreen(Container& container, std::unique_ptr<InventoryProductsState> products);
    ~InventoryScreen() override;

    InventoryProductsState& products() const { return *m_products; }
    ProductTileModel& productModel() const { return *m_productModel; }
    IngredientTileModel* ingredientModel() const { return m_ingredientModel; }

    void start() override;
    void retranslate() override;

signals:
    // The branch's order requests, the warehouse's orders, and the count Start opens: where they are kept
    // is the app's to know.
    void orderRequestsAsked();
    void warehouseOrdersAsked();
    void stocktakeAsked();

private:
    QWidget* buildProductsTab();
    QWidget* buildIngredientsTab();
    void refreshProducts();
    void refreshIngredients();
    void refreshStocktakeBar();
    QCoro::Task<void> openAdjustDialog(ProductRow product);
    QCoro::Task<void> openIngredientDetail(InventoryItemModel item);

    bool m_canRead;
    bool m_canTransfer;
    InventoryQueryNotifier& m_query;
    StocktakeStatusNotifier& m_stocktakeStatus;
    InventoryItemsNotifier* m_items = nullptr;
    InventoryProductsState* m_products;
    ProductTileModel* m_productModel;
    IngredientTileModel* m_ingredientModel = nullptr;
    TopBar* m_topBar;
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_orderRequests = nullptr;
    QToolButton* m_warehouseOrders = nullptr;
    QFrame* m_stocktakeBar = nullptr;
    QLabel* m_stocktakeText = nullptr;
    QPushButton* m_stocktakeStart = nullptr;
    QLineEdit* m_search = nullptr;
    StatePage* m_productPage = nullptr;
    QListView* m_productList = nullptr;
    StatePage* m_ingredientPage = nullptr;
};

}  // namespace velbay
