#include "features/supply/ui/order_line_list.h"

#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/quantity_field.h"
#include "features/supply/ui/order_request_texts.h"
#include "shared/theme/app_theme.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace velbay {
namespace {

constexpr int kCardMargin = 6;
constexpr int kCardPadding = 16;
constexpr int kRowHeight = 34;
constexpr int kChipWidth = 120;

QString orderFigure(const AppLocalizations& text, const TextPair& label, const QString& value,
                    Qt::LayoutDirection direction)
{
    return text(label) + QStringLiteral(": ") + quantityInDirection(value, direction);
}

// "+2", "-1.50" or "—": positive means more was used than the recipes account for.
QString orderVarianceText(double variance)
{
    if (variance > 0) {
        return QLatin1Char('+') + formatStockQuantity(variance);
    }
    return variance < 0 ? formatStockQuantity(variance) : QStringLiteral("—");
}

QColor orderVarianceColour(double variance)
{
    return variance > 0 ? AppTheme::error : variance < 0 ? AppTheme::success : AppTheme::mutedText;
}

// The card holds its three rows whole: a shorter card drew its entry row over its own bottom edge.
static_assert(OrderLineDelegate::kCardHeight == 2 * (kCardMargin + 10) + 3 * kRowHeight + 2 * 4);

// The card's content box inside the row's rectangle.
QRect cardContent(const QRect& rect)
{
    return rect.adjusted(kCardMargin + kCardPadding, kCardMargin + 10, -kCardMargin - kCardPadding, -kCardMargin - 10);
}

// The three text rows of a card (name, figures, entry), in left-to-right coordinates.
QRect cardRow(const QRect& rect, int row)
{
    const QRect box = cardContent(rect);
    return QRect(box.left(), box.top() + row * (kRowHeight + 4), box.width(), kRowHeight);
}

}  // namespace

OrderLineListModel::OrderLineListModel(OrderRequestForm& form, QObject* parent)
    : QAbstractListModel(parent), m_form(form)
{
}

void OrderLineListModel::setLanguage(const AppLocalizations& text)
{
    m_text = &text;
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void OrderLineListModel::quantitiesChanged()
{
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::EditRole});
    }
}

int OrderLineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_form.lines().size());
}

QVariant OrderLineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const OrderRequestLineModel& line = m_form.lines()[row];
    const AppLocalizations& text = *m_text;
    const Qt::LayoutDirection direction = text.direction();
    switch (role) {
    case Qt::DisplayRole:
        return line.itemName;
    case Qt::EditRole:
        return m_form.quantityText(row);
    case SourceRole:
        return text(line.source == ItemSource::manufactured ? texts::orderSourceFactory : texts::orderSourcePurchase);
    case FiguresRole:
        return QStringList{orderFigure(text, texts::orderOnHand, formatStockQuantity(line.onHand), direction) +
                               QLatin1Char(' ') + line.unit,
                           orderFigure(text, texts::orderRecipe, formatStockQuantity(line.recipeCons), direction),
                           orderFigure(text, texts::orderActual, formatStockQuantity(line.actualCons), direction)};
    case VarianceRole:
        return orderFigure(text, texts::orderVariance, orderVarianceText(line.variance), direction);
    case VarianceColourRole:
        return orderVarianceColour(line.variance);
    case QuantityLabelRole:
        return text(texts::orderQty);
    case AcceptedRole:
        return m_form.accepted(row);
    case ChipRole:
        return text(m_form.accepted(row) ? texts::orderAccepted : texts::orderSkip);
    default:
        return {};
    }
}

bool OrderLineListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || !m_form.editable()) {
        return false;
    }
    if (role == Qt::EditRole) {
        m_form.setQuantityText(index.row(), value.toString());
        emit dataChanged(index, index, {Qt::EditRole});
        return true;
    }
    if (role == AcceptedRole) {
        m_form.setAccepted(index.row(), value.toBool());
        emit dataChanged(index, index, {AcceptedRole, ChipRole});
        emit acceptedChanged();
        return true;
    }
    return false;
}

Qt::ItemFlags OrderLineListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return m_form.editable() ? flags | Qt::ItemIsEditable : flags & ~Qt::ItemIsEnabled;
}

QRect OrderLineDelegate::fieldRect(const QRect& rect, Qt::LayoutDirection direction)
{
    const QRect entry = cardRow(rect, 2);
    const int labelWidth = 140;
    const QRect field(entry.left() + labelWidth, entry.top(), entry.width() - labelWidth - kChipWidth - 12,
                      entry.height());
    return QStyle::visualRect(direction, rect, field);
}

QRect OrderLineDelegate::chipRect(const QRect& rect, Qt::LayoutDirection direction)
{
    const QRect entry = cardRow(rect, 2);
    return QStyle::visualRect(direction, rect,
                              QRect(entry.right() - kChipWidth + 1, entry.top(), kChipWidth, entry.height()));
}

void OrderLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(option.direction);
    const QRect rect = option.rect;
    const Qt::LayoutDirection direction = option.direction;
    const auto place = [&rect, direction](const QRect& box) { return QStyle::visualRect(direction, rect, box); };
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);

    painter->setPen(AppTheme::border);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(rect.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin)), 12, 12);

    QFont font = option.font;
    const QRect top = cardRow(rect, 0);
    painter->setPen(AppTheme::mutedText);
    painter->setFont(font);
    const QString source = index.data(OrderLineListModel::SourceRole).toString();
    const int sourceWidth = painter->fontMetrics().horizontalAdvance(source) + 8;
    painter->drawText(place(QRect(top.right() - sourceWidth + 1, top.top(), sourceWidth, top.height())),
                      Qt::AlignTrailing | Qt::AlignVCenter, source);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(AppTheme::titleText);
    const QRect nameBox(top.left(), top.top(), top.width() - sourceWidth - 8, top.height());
    painter->drawText(place(nameBox), leading,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, nameBox.width()));

    font.setWeight(QFont::Normal);
    painter->setFont(font);
    const QRect figures = cardRow(rect, 1);
    const QString variance = index.data(OrderLineListModel::VarianceRole).toString();
    const int varianceWidth = painter->fontMetrics().horizontalAdvance(variance) + 8;
    painter->setPen(AppTheme::titleText);
    // Each figure in a box of its own, from the leading side, so labels and numbers of the two directions
    // never mix across figures.
    int x = figures.left();
    for (const QString& figure : index.data(OrderLineListModel::FiguresRole).toStringList()) {
        const int width = painter->fontMetrics().horizontalAdvance(figure) + 16;
        painter->drawText(place(QRect(x, figures.top(), width, figures.height())), leading, figure);
        x += width;
    }
    painter->setPen(index.data(OrderLineListModel::VarianceColourRole).value<QColor>());
    painter->drawText(place(QRect(figures.right() - varianceWidth + 1, figures.top(), varianceWidth, figures.height())),
                      Qt::AlignTrailing | Qt::AlignVCenter, variance);

    const QRect entry = cardRow(rect, 2);
    painter->setPen(AppTheme::titleText);
    painter->drawText(place(QRect(entry.left(), entry.top(), 132, entry.height())), leading,
                      index.data(OrderLineListModel::QuantityLabelRole).toString());
    const QRect field = fieldRect(rect, direction);
    painter->setPen(AppTheme::border);
    painter->setBrush(enabled ? QColor(Qt::white) : AppTheme::pageBackground);
    painter->drawRoundedRect(QRectF(field), 8, 8);
    painter->setPen(enabled ? AppTheme::titleText : AppTheme::mutedText);
    painter->drawText(field.adjusted(10, 0, -10, 0), leading, index.data(Qt::EditRole).toString());

    const bool accepted = index.data(OrderLineListModel::AcceptedRole).toBool();
    const QRect chip = chipRect(rect, direction);
    painter->setPen(accepted ? AppTheme::indigo : AppTheme::border);
    painter->setBrush(accepted ? AppTheme::indigo : QColor(Qt::white));
    painter->drawRoundedRect(QRectF(chip), chip.height() / 2.0, chip.height() / 2.0);
    painter->setPen(accepted ? QColor(Qt::white) : (enabled ? AppTheme::titleText : AppTheme::mutedText));
    painter->drawText(chip, Qt::AlignCenter, index.data(OrderLineListModel::ChipRole).toString());
    painter->restore();
}

QSize OrderLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kCardHeight};
}

QWidget* OrderLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return createQuantityField(*this, parent, "lineQty");
}

void OrderLineDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    showQuantityInField(editor, index);
}

void OrderLineDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void OrderLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(fieldRect(option.rect, option.direction));
    // Where the card draws the figure: at the row's start, though its digits read left to right. Set with the
    // place, so that a field left open while the language changes follows its card.
    static_cast<QLineEdit*>(editor)->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

bool OrderLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((!press && event->type() != QEvent::MouseButtonRelease) || !index.flags().testFlag(Qt::ItemIsEditable)) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The chip switches on the press: a press that closes an open field gets no release of its own from the
    // view, so a release would lose the tap that closed the field.
    if (chipRect(option.rect, option.direction).contains(at)) {
        if (press) {
            model->setData(index, !index.data(OrderLineListModel::AcceptedRole).toBool(),
                           OrderLineListModel::AcceptedRole);
        }
        return true;
    }
    if (press) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    if (fieldRect(option.rect, option.direction).contains(at)) {
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) {
            view->setCurrentIndex(index);
            view->edit(index);
        }
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace velbay
