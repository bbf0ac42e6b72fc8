#pragma once

// The menu beside (or above) the cart on the selling screen: the search field, the top-level category
// chips, the drill-back bar and the grid of category or product cards. It draws the menu's state objects
// (menu_state.h) and the branch's availability overrides whenever one changes, and says what the cashier
// did with a product; the screen decides what follows:
//     auto* pane = new MenuPane(container);
//     connect(pane, &MenuPane::productTapped, this, ...);   // an enabled product card
//     connect(pane, &MenuPane::productHeld, this, ...);     // any product card, held or right-clicked
#include "core/db/tables/products_table.h"
#include "core/state/container.h"

#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velbay {

class MenuGridView;
class MenuPictures;
struct MenuPricing;
class StateHolderBase;
class StatePage;

class MenuPane : public QWidget {
    Q_OBJECT
public:
    explicit MenuPane(Container& container, QWidget* parent = nullptr);
    ~MenuPane() override;

    QLineEdit* searchField() const { return m_search; }
    QList<QPushButton*> chips() const { return m_chips; }
    QPushButton* drillBar() const { return m_drillBar; }
    MenuGridView* categoryGrid() const { return m_categoryGrid; }
    MenuGridView* productGrid() const { return m_productGrid; }
    // The text shown instead of a grid (no items, a failure); empty while a grid shows.
    QString notice() const;

signals:
    void productTapped(const ProductRow& product);
    void productHeld(const ProductRow& product, bool unavailableAtBranch);

private:
    void refreshChips();
    void markSelectedChip();
    void drawChipPictures();
    void refreshGrid();
    MenuPricing menuPricing() const;

    Container& m_container;
    std::unique_ptr<MenuPictures> m_pictures;
    QLineEdit* m_search;
    QWidget* m_chipRow;
    QHBoxLayout* m_chipLayout;
    QList<QPushButton*> m_chips;
    QPushButton* m_drillBar;
    QStackedWidget* m_grids;
    StatePage* m_page;
    MenuGridView* m_categoryGrid;
    MenuGridView* m_productGrid;
    std::optional<QString> m_pricedChannel;  // the channel the product cards were priced for
};

}  // namespace velbay
