#pragma once

// The two grids of the menu pane as list views in icon mode over list models, so that only the cards in
// view are painted however long the menu: category cards (square) and product cards (width 0.82 of the
// height). The delegate draws a card from the model's row; a picture comes from MenuPictures once loaded,
// else the letter placeholder shows.
//     auto* grid = new MenuGridView(MenuGridView::Kind::products, pictures);
//     grid->showProducts(products, unavailableIds, arabic);
//     connect(grid, &MenuGridView::cardTapped, this, ...);        // an enabled card, by row
//     connect(grid, &MenuGridView::cardHeld, this, ...);          // press-and-hold or right click, any card
#include "core/db/tables/categories_table.h"
#include "core/db/tables/products_table.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <optional>
#include <vector>

namespace velbay {

class MenuImage;

// The menu's pictures by address, each loaded once and kept while the pane lives.
class MenuPictures : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MenuPictures() override;

    // The picture of an address once it has loaded; null before, on failure, and for a blank address.
    QImage picture(const std::optional<QString>& address);

signals:
    void pictureLoaded();

private:
    QHash<QString, MenuImage*> m_images;
};

// One card of a grid as the delegate draws it.
struct MenuCard {
    QString id;
    QString name;
    QString price;   // empty on a category card
    QString letter;  // the placeholder's letter
    QString seed;    // the placeholder colour's seed
    std::optional<QString> imageUrl;
    bool enabled = true;
    QString badge;  // "Unavailable" / "Out of stock" on a disabled product card
};

// Where the till sells now: a product card shows the price a new cart line of it gets there.
struct MenuPricing {
    std::optional<QString> channelId;
    QString branchId;
};

// The rows of one grid: category cards, then product cards (a category with child categories lists its
// own products after them). A product's card (its price text, its badge) is made when it is painted, so a
// search over a long menu only filters rows. The products are positions in the menu's list, which the
// model reads and never copies: the list must outlive the model's use of it, so whoever sets the cards
// sets them again, or clears them, as soon as the list is replaced. The same cards set again keep their
// layout and are only repainted.
class MenuGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setCategories(std::vector<CategoryRow> categories, bool arabic);
    // `places`: positions in `list`, in the order shown.
    void setCards(std::vector<CategoryRow> categories, const std::vector<ProductRow>& list,
                  std::vector<std::size_t> places, QSet<QString> unavailableAtBranch, MenuPricing pricing, bool arabic);
    // Whether the product cards are read from `list`.
    bool reads(const std::vector<ProductRow>& list) const { return m_list == &list; }

    const std::vector<CategoryRow>& categories() const { return m_categories; }
    bool unavailableAtBranch(const QString& productId) const { return m_unavailable.contains(productId); }
    QString idAt(int row) const;
    MenuCard card(int row) const;
    // The category of a row, or none on a product's row; and the product of a row, or none on a category's.
    const CategoryRow* categoryAt(int row) const;
    const ProductRow* productAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool m_arabic = false;
    std::vector<CategoryRow> m_categories;
    const std::vector<ProductRow>* m_list = nullptr;
    std::vector<std::size_t> m_places;
    QSet<QString> m_unavailable;
    MenuPricing m_pricing;
};

class MenuCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MenuCardDelegate(MenuPictures& pictures, QObject* parent) : QStyledItemDelegate(parent), m_pictures(pictures) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setCellSize(QSize size) { m_cellSize = size; }

private:
    MenuPictures& m_pictures;
    QSize m_cellSize{120, 146};
};

class MenuGridView : public QListView {
    Q_OBJECT
public:
    enum class Kind { categories, products };
    // How long a press is held before it counts as a long press.
    static constexpr int kHoldMs = 550;

    MenuGridView(Kind kind, MenuPictures& pictures, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    MenuGridModel& cards() { return m_model; }
    int columns() const { return m_columns; }
    QSize cellSize() const { return m_cellSize; }
    // The card's place in the viewport, for a tap; an empty rectangle when the id is not shown.
    QRect cardRect(const QString& id) const;

signals:
    void cardTapped(int row);
    void cardHeld(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void layoutCells();

    Kind m_kind;
    MenuGridModel m_model;
    MenuCardDelegate* m_delegate;
    QTimer m_hold;
    std::optional<int> m_pressedRow;
    bool m_held = false;
    int m_columns = 3;
    QSize m_cellSize;
};

}  // namespace velbay
