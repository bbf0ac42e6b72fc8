/*
 * Supplies the rows of the product and ingredient lists and paints them. The models turn rows into
 * texts through roles, and the delegates read those roles, so painting needs no access to the rows
 * themselves. Both delegates work in the same order: frame first, then the marks, arrow or badge
 * from the trailing edge inwards, and last the title in the width that is left. Positions are
 * worked out as if the row ran left to right, and each piece is mirrored within the whole row just
 * before it is drawn. The product model points at rows owned elsewhere, while the ingredient model
 * holds converted items.
 */
#include "features/inventory/ui/inventory_lists.h"

#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/inventory_texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QPainter>

namespace velbay {
namespace {

constexpr int kInventoryTileHeight = 64;
constexpr int kInventoryTileMargin = 16;

// The row's frame: a divider under it and the pressed wash; answers the box its content goes in.
QRect drawInventoryTileFrame(QPainter& painter, const QStyleOptionViewItem& option)
{
    // Texts are shaped in the row's direction: a line joining a unit and a cycle reads from its start.
    painter.setLayoutDirection(option.direction);
    if (option.state & QStyle::State_MouseOver) {
        painter.fillRect(option.rect, AppTheme::pageBackground);
    }
    painter.setPen(AppTheme::border);
    painter.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // A row 64 high leaves a box 48 high, so two lines of text get 24 each.
    return option.rect.adjusted(kInventoryTileMargin, 8, -kInventoryTileMargin, -8);
}

// Two lines at the leading side of `box`: the title, and under it the muted line when there is one.
void drawInventoryTitleLines(QPainter& painter, const QStyleOptionViewItem& option, const QRect& box,
                             const QString& title, const QString& below)
{
    // The painter's own direction need not be the row's: the side is named outright.
    const Qt::Alignment leading =
        (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(AppTheme::titleText);
    // A title with nothing below it takes the full height and is centred in the row.
    const QRect top = below.isEmpty() ? box : QRect(box.left(), box.top(), box.width(), box.height() / 2);
    // Mirroring uses the whole row, not the box, so space cut from the right of the box ends up on
    // the trailing side in both directions. In a row 400 wide, a piece 16 wide at 360 moves to 24.
    painter.drawText(QStyle::visualRect(option.direction, option.rect, top), leading,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, box.width()));
    if (!below.isEmpty()) {
        font.setWeight(QFont::Normal);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter.setFont(font);
        painter.setPen(AppTheme::mutedText);
        const QRect bottom(box.left(), box.top() + box.height() / 2, box.width(), box.height() / 2);
        painter.drawText(QStyle::visualRect(option.direction, option.rect, bottom), leading, below);
    }
}

// Marks at the trailing side of `box`, the last one outermost; answers the width they took.
int drawInventoryTrailingMarks(QPainter& painter, const QStyleOptionViewItem& option, const QRect& box,
                               const QStringList& marks)
{
    painter.setFont(option.font);
    painter.setPen(AppTheme::mutedText);
    int right = box.right();
    // Runs backwards because places are given out from the outer edge inwards. With texts 10 and
    // 14 wide, the last takes 26 and the first 22 beside it, and the answer is 48.
    for (auto mark = marks.crbegin(); mark != marks.crend(); ++mark) {
        const int width = painter.fontMetrics().horizontalAdvance(*mark) + 12;
        const QRect place(right - width, box.top(), width, box.height());
        painter.drawText(QStyle::visualRect(option.direction, option.rect, place), Qt::AlignCenter, *mark);
        right -= width;
    }
    return box.right() - right;
}

}  // namespace

std::optional<TextPair> purchaseCycleText(const InventoryItemModel& item)
{
    // A cycle left on an item that is not purchased is ignored.
    if (item.source != ItemSource::purchase || !item.purchaseCycle) {
        return std::nullopt;
    }
    switch (*item.purchaseCycle) {
    case PurchaseCycle::daily:
        return texts::cycleDaily;
    case PurchaseCycle::weekly:
        return texts::cycleWeekly;
    case PurchaseCycle::monthly:
        return texts::cycleMonthly;
    }
    // Reached just for a value outside the three cycles. With no default case, a compiler can warn
    // when a new cycle is added but not handled.
    return std::nullopt;
}

const TextPair& itemSourceText(ItemSource source)
{
    return source == ItemSource::manufactured ? texts::ingredientFactory : texts::ingredientPurchase;
}

void ProductTileModel::setProducts(std::vector<const ProductRow*> products, bool arabic)
{
    // Rows at the same addresses are the same rows: their list is replaced as a whole, never edited.
    if (products == m_products) {
        // The language may have changed although the rows did not, so it is stored and the visible
        // rows are repainted. The signal needs a first and a last row, hence the check for an
        // empty list.
        m_arabic = arabic;
        if (!m_products.empty()) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
        return;
    }
    beginResetModel();
    m_products = std::move(products);
    m_arabic = arabic;
    endResetModel();
}

int ProductTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_products.size());
}

QVariant ProductTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ProductRow& product = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_arabic ? product.nameAr : product.nameEn;
    // Without a minimum the text is empty, and the delegate then draws the name alone.
    case MinimumRole:
        // The label has no Arabic form.
        return product.stockMinThreshold ? QStringLiteral("min: ") + formatStockQuantity(*product.stockMinThreshold)
                                         : QString();
    default:
        return {};
    }
}

void IngredientTileModel::setItems(const std::vector<InventoryItemRow>& rows, const AppLocalizations& text)
{
    // The items are converted afresh on each call and not compared with the old ones, so the list
    // resets every time, and the view loses its selection with it.
    beginResetModel();
    m_items.clear();
    for (const InventoryItemRow& row : rows) {
        if (row.isActive) {
            m_items.push_back(InventoryItemModel::fromRow(row));
        }
    }
    // Kept as a pointer, because data() looks up the labels when a row is painted. The object must
    // outlive its use here.
    m_text = &text;
    endResetModel();
}

int IngredientTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant IngredientTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || m_text == nullptr) {
        return {};
    }
    const InventoryItemModel& item = itemAt(index.row());
    const AppLocalizations& text = *m_text;
    switch (role) {
    case Qt::DisplayRole:
        return text.isArabic() ? item.nameAr : item.name;
    case UnitRole:
        return item.unit;
    case CycleRole: {
        const std::optional<TextPair> cycle = purchaseCycleText(item);
        return cycle ? text(*cycle) : QString();
    }
    case BadgeRole:
        return text(itemSourceText(item.source));
    // Lets the delegate choose the badge's colour without comparing translated labels.
    case ManufacturedRole:
        return item.source == ItemSource::manufactured;
    default:
        return {};
    }
}

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    QRect box = drawInventoryTileFrame(*painter, option);
    // The lock stands for the on-hand quantity, which a count reveals and the list never does.
    const int marks = drawInventoryTrailingMarks(*painter, option, box, {QStringLiteral("🔒"), QStringLiteral("✎")});
    // The marks' width and a gap of 8 come off before the title is drawn, so a long name is
    // shortened before it reaches them.
    box.setRight(box.right() - marks - 8);
    drawInventoryTitleLines(*painter, option, box, index.data(Qt::DisplayRole).toString(),
                            index.data(ProductTileModel::MinimumRole).toString());
    painter->restore();
}

// No width of their own: a row spans the view, whatever width a scroll bar leaves it.
QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, kInventoryTileHeight};
}

void IngredientTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    painter->save();
    QRect box = drawInventoryTileFrame(*painter, option);
    // Drawn, not a text: the text engine mirrors "›" in a right-to-left row.
    constexpr int kArrow = 16;
    const QRect arrowBox(box.right() - kArrow, box.center().y() - kArrow / 2, kArrow, kArrow);
    // Mirroring moves the arrow's place but does not turn the picture, so the chevron is given the
    // direction as well.
    painter->drawPixmap(QStyle::visualRect(option.direction, option.rect, arrowBox),
                        icons::chevron(kArrow, AppTheme::mutedText, option.direction));
    box.setRight(arrowBox.left() - 8);

    // The badge, in the source's colour.
    const QString badge = index.data(IngredientTileModel::BadgeRole).toString();
    const QColor colour =
        index.data(IngredientTileModel::ManufacturedRole).toBool() ? AppTheme::purple : AppTheme::teal;
    QFont font = option.font;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    // Set before measuring, so the badge is sized with the font it is drawn in. A text 40 wide
    // gets a badge 60 wide, with 10 free on each side.
    painter->setFont(font);
    const int badgeWidth = painter->fontMetrics().horizontalAdvance(badge) + 20;
    const int badgeHeight = painter->fontMetrics().height() + 8;
    const QRect badgeBox(box.right() - badgeWidth, box.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
    const QRect placed = QStyle::visualRect(option.direction, option.rect, badgeBox);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor wash = colour;
    // The same colour at 36 of 255 gives a pale fill behind the text, which is drawn in full
    // colour.
    wash.setAlpha(36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(wash);
    // A corner radius of half the height makes the ends fully round.
    painter->drawRoundedRect(placed, badgeHeight / 2.0, badgeHeight / 2.0);
    painter->setPen(colour);
    painter->drawText(placed, Qt::AlignCenter, badge);
    // Measured from badgeBox, not from the mirrored rectangle, because the title's box is still in
    // left-to-right positions.
    box.setRight(badgeBox.left() - 8);

    QString below = index.data(IngredientTileModel::UnitRole).toString();
    const QString cycle = index.data(IngredientTileModel::CycleRole).toString();
    // An item without a cycle shows its unit alone, with no separator left hanging. If the unit is
    // empty too, the name takes the full height.
    if (!cycle.isEmpty()) {
        below += QStringLiteral("  ·  ") + cycle;
    }
    drawInventoryTitleLines(*painter, option, box, index.data(Qt::DisplayRole).toString(), below);
    painter->restore();
}

QSize IngredientTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same height as the product rows, which the shared frame and title drawing are laid out
    // for.
    return {0, kInventoryTileHeight};
}

}  // namespace velbay
