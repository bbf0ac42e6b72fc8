#pragma once

// The lines of the order-request builder as one list view over a list model, so a buffer step that
// rewrites every quantity repaints only the cards in view, however many lines the request has. A card:
// the item and its source, on hand, recipe and actual consumption, the variance in its colour, the
// quantity to order (edited in place through the delegate's field) and the Accepted/Skip chip. The
// model reads and writes the builder's OrderRequestForm; it holds no rule of its own.
#include "features/supply/order_request_form.h"
#include "shared/l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace velbay {

class OrderLineListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Qt::DisplayRole: the item's name; Qt::EditRole: the quantity as typed.
    static constexpr int SourceRole = Qt::UserRole + 1;    // "Factory" / "Purchase"
    static constexpr int FiguresRole = Qt::UserRole + 2;   // on hand, recipe and actual, labelled
    static constexpr int VarianceRole = Qt::UserRole + 3;  // "Variance: +2"
    static constexpr int VarianceColourRole = Qt::UserRole + 4;
    static constexpr int QuantityLabelRole = Qt::UserRole + 5;
    static constexpr int AcceptedRole = Qt::UserRole + 6;  // bool; settable
    static constexpr int ChipRole = Qt::UserRole + 7;      // "Accepted" / "Skip"

    OrderLineListModel(OrderRequestForm& form, QObject* parent = nullptr);

    void setLanguage(const AppLocalizations& text);
    // Every quantity changed at once (a new basis or buffer).
    void quantitiesChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void acceptedChanged();

private:
    OrderRequestForm& m_form;
    const AppLocalizations* m_text = &AppLocalizations::of(AppLanguage::English);
};

// Paints a line's card and edits its quantity in a field placed over the painted one; a tap on the chip
// switches it through the model.
class OrderLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 142;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the quantity field and the chip of the card in `rect` are drawn, for `direction`.
    static QRect fieldRect(const QRect& rect, Qt::LayoutDirection direction);
    static QRect chipRect(const QRect& rect, Qt::LayoutDirection direction);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace velbay
