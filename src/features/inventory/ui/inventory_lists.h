#pragma once

// The two lists of the inventory home as list views over list models, so that only the rows in view are
// painted however long the list: products (name, "min: " line, the lock mark of the hidden on-hand and the
// adjust mark) and ingredients (name, unit, purchase cycle, Factory / Purchase badge, arrow). No row ever
// carries a stock quantity: the product rows are made from names and minimums only.
#include "core/db/tables/inventory_items_table.h"
#include "core/db/tables/products_table.h"
#include "features/inventory/inventory_item_model.h"
#include "shared/l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace velbay {

// The cycle's label; none for a manufactured item or one without a cycle.
std::optional<TextPair> purchaseCycleText(const InventoryItemModel& item);
const TextPair& itemSourceText(ItemSource source);

class ProductTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "min: " and the formatted minimum, or empty.
    static constexpr int MinimumRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The rows are read in place, so they must live until the next call; the same rows set again are
    // only repainted.
    void setProducts(std::vector<const ProductRow*> products, bool arabic);
    const ProductRow& productAt(int row) const { return *m_products.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<const ProductRow*> m_products;
    bool m_arabic = false;
};

class IngredientTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int UnitRole = Qt::UserRole + 1;
    static constexpr int CycleRole = Qt::UserRole + 2;  // the cycle's label, or empty
    static constexpr int BadgeRole = Qt::UserRole + 3;
    static constexpr int ManufacturedRole = Qt::UserRole + 4;

    using QAbstractListModel::QAbstractListModel;

    // Keeps the active ones, in their order.
    void setItems(const std::vector<InventoryItemRow>& rows, const AppLocalizations& text);
    const InventoryItemModel& itemAt(int row) const { return m_items.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<InventoryItemModel> m_items;
    const AppLocalizations* m_text = nullptr;
};

class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class IngredientTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace velbay
