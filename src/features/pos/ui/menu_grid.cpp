/*
 * Turns menu rows into painted cards, and mouse presses into taps and holds. The view works out a
 * cell size from its own width and hands it to the delegate, which asks the model for one card per
 * paint and the shared picture store for its image. A picture not yet loaded is stood in for by a
 * letter, and the store's signal repaints the viewport when it arrives. Rows count the categories
 * first and the products after them, an order that lookup, painting and tap handling all rely on.
 * The model keeps a pointer to the product list, so setting cards again is how a replaced list is
 * let go.
 */
#include "features/pos/ui/menu_grid.h"

#include "core/repositories/product_menu_config.h"
#include "core/utils/money.h"
#include "features/pos/menu_browse.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/menu_image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace velbay {
namespace {

constexpr int kProductGap = 10;
constexpr int kCategoryGap = 12;
constexpr double kProductAspect = 0.82;  // width to height
constexpr int kCardRadius = 12;

void drawCover(QPainter& painter, const QRectF& box, const QImage& picture)
{
    // Scaled until the box is covered, keeping the proportions: a 400x200 picture in a 100x100 box
    // is drawn at 200x100, centred, and the clip cuts 50 off each side.
    const QSizeF drawn = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.save();
    painter.setClipRect(box);
    painter.drawImage(
        QRectF(QPointF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2), drawn), picture);
    painter.restore();
}

void drawLetter(QPainter& painter, const QRectF& box, const MenuCard& card)
{
    painter.fillRect(box, letterPlaceholderColor(card.seed));
    // The changed font and pen stay on the painter; paint() sets its own before it draws the name.
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, card.letter);
}

}  // namespace

MenuPictures::~MenuPictures()
{
    // The images are made without a parent, so nothing else here deletes them.
    qDeleteAll(m_images);
}

QImage MenuPictures::picture(const std::optional<QString>& address)
{
    // The trimmed address is the key, so the same address with stray spaces shares one image, and
    // a missing or blank one gives a null picture without making an entry.
    const QString key = address.value_or(QString()).trimmed();
    if (key.isEmpty()) {
        return {};
    }
    // Looking up a new key inserts a null pointer, and the reference lets the block below fill
    // that same entry without a second lookup.
    MenuImage*& image = m_images[key];
    if (!image) {
        image = new MenuImage(key, nullptr);
        image->resize(320, 320);
        // The forwarded signal does not say which picture changed, so listeners look theirs up
        // again. A picture already there at this point needs no signal, because it is returned
        // below.
        connect(image, &MenuImage::pictureChanged, this, &MenuPictures::pictureLoaded);
    }
    return image->picture();
}

void MenuGridModel::setCategories(std::vector<CategoryRow> categories, bool arabic)
{
    // Static because the model keeps the list's address after this call. Pointing at this empty
    // list is also what makes the model let go of the menu's list, so reads() then answers false
    // for it.
    static const std::vector<ProductRow> noProducts;
    setCards(std::move(categories), noProducts, {}, {}, {}, arabic);
}

void MenuGridModel::setCards(std::vector<CategoryRow> categories, const std::vector<ProductRow>& list,
                             std::vector<std::size_t> places, QSet<QString> unavailableAtBranch, MenuPricing pricing,
                             bool arabic)
{
    // A keystroke that keeps the shown set (most of a typed name) costs a repaint, not a layout of every card.
    const bool sameRows = m_list == &list && m_places == places && m_categories == categories;
    if (!sameRows) {
        // The reset opens before the first member changes and closes after the last, so the view
        // never lays out rows from half-replaced data.
        beginResetModel();
    }
    m_arabic = arabic;
    m_categories = std::move(categories);
    m_list = &list;
    m_places = std::move(places);
    m_unavailable = std::move(unavailableAtBranch);
    m_pricing = std::move(pricing);
    if (!sameRows) {
        endResetModel();
    } else if (rowCount() > 0) {
        // Product cards are built from the list at paint time, so a repaint is enough to show a
        // new language, price or availability. With no rows there is no valid first or last index
        // to report.
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

const CategoryRow* MenuGridModel::categoryAt(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_categories.size()
               ? &m_categories[static_cast<std::size_t>(row)]
               : nullptr;
}

const ProductRow* MenuGridModel::productAt(int row) const
{
    // For a category's row this subtraction wraps to a huge number, which is harmless because the
    // row is checked against the category count before the result is used. With 3 categories, row
    // 4 gives 1, the second entry of the places. The places themselves are not checked against the
    // list, so they must be valid positions in it.
    const auto at = static_cast<std::size_t>(row) - m_categories.size();
    return row >= 0 && static_cast<std::size_t>(row) >= m_categories.size() && at < m_places.size()
               ? &(*m_list)[m_places[at]]
               : nullptr;
}

QString MenuGridModel::idAt(int row) const
{
    if (const CategoryRow* category = categoryAt(row)) {
        return category->id;
    }
    const ProductRow* product = productAt(row);
    return product ? product->id : QString();
}

MenuCard MenuGridModel::card(int row) const
{
    const AppLocalizations& l10n = AppLocalizations::of(m_arabic ? AppLanguage::Arabic : AppLanguage::English);
    if (const CategoryRow* category = categoryAt(row)) {
        const QString name = m_arabic ? category->nameAr : category->nameEn;
        // The empty price is what tells the delegate to lay this out as a category card. The
        // letter follows the language shown here, unlike a product's.
        return {.id = category->id,
                .name = name,
                .price = {},
                .letter = placeholderLetter(name),
                .seed = category->id,
                .imageUrl = category->imageUrl,
                .enabled = true,
                .badge = {}};
    }
    const ProductRow* found = productAt(row);
    if (!found) {
        return {};
    }
    const ProductRow& product = *found;
    const ProductCardState state = productCardState(product, m_unavailable.contains(product.id));
    return {.id = product.id,
            .name = m_arabic ? product.nameAr : product.nameEn,
            .price = formatMoney(priceFor(product, m_pricing.channelId, m_pricing.branchId), l10n.localeName()),
            // The English name's letter in either language, so a product keeps its face.
            .letter = placeholderLetter(product.nameEn),
            .seed = product.id,
            .imageUrl = product.imageUrl,
            .enabled = state.enabled,
            .badge = state.enabled ? QString()
                                   : l10n(state.unavailableAtBranch ? texts::posUnavailable : texts::posOutOfStock)};
}

int MenuGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is one of the cards, and cards have no children.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(m_categories.size() + m_places.size());
}

QVariant MenuGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const CategoryRow* category = categoryAt(index.row())) {
            return m_arabic ? category->nameAr : category->nameEn;
        }
        // Needs no null check: the row is in range and is not a category, so it is a product's.
        const ProductRow* product = productAt(index.row());
        return m_arabic ? product->nameAr : product->nameEn;
    }
    return {};
}

Qt::ItemFlags MenuGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return Qt::NoItemFlags;
    }
    const ProductRow* product = productAt(index.row());
    if (!product) {
        return Qt::ItemIsEnabled;
    }
    // A disabled product gets no flags, which is what stops its tap on release. A hold does not
    // look at the flags, so such a card can still be held.
    return productCardState(*product, m_unavailable.contains(product->id)).enabled ? Qt::ItemIsEnabled
                                                                                   : Qt::NoItemFlags;
}

void MenuCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const MenuGridModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) {
        return;
    }
    const MenuCard card = model->card(index.row());
    const bool product = !card.price.isEmpty();
    // Moved in by half a pixel so that the one-pixel outline falls on whole pixels inside the
    // cell: a cell from 10 to 160 gives a path from 10.5 to 159.5, and the pen covers 10 to 11 and
    // 159 to 160.
    const QRectF rect = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(rect, kCardRadius, kCardRadius);
    painter->fillPath(shape, Qt::white);
    painter->setClipPath(shape);

    QFont font = option.font;
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    // Room for two name lines, the price line and 6 + 2 + 8 of spacing on a product, or one line
    // and its spacing on a category. With a line height of 20 that is 76 or 34 pixels, and the
    // picture gets the rest.
    const qreal textBlock = product ? lineHeight * 3 + 16 : lineHeight + 14;
    const QRectF pictureBox(rect.left(), rect.top(), rect.width(), std::max<qreal>(rect.height() - textBlock, 0));
    // The first paint of a card is what starts its picture loading, so cards that are never
    // scrolled into view ask for none.
    const QImage picture = m_pictures.picture(card.imageUrl);
    if (!picture.isNull()) {
        drawCover(*painter, pictureBox, picture);
    } else {
        drawLetter(*painter, pictureBox, card);
    }

    // With the clip still on, the outline drawn at the end would lose its outer half.
    painter->setClipping(false);
    const Qt::LayoutDirection direction = option.direction;
    const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(AppTheme::titleText);
    if (product) {
        const QRectF nameBox(rect.left() + 8, pictureBox.bottom() + 6, rect.width() - 16, lineHeight * 2);
        // Two lines at most; the second ends with an ellipsis when the name runs on.
        const QString& name = card.name;
        const QFontMetricsF bold(font);
        QTextLayout layout(name, font);
        layout.setTextOption(QTextOption(Qt::AlignAbsolute));
        layout.beginLayout();
        QStringList lines;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The width must be set before the line's length is read, since it decides where the
            // text breaks.
            line.setLineWidth(nameBox.width());
            // The first line takes just what fits; the second takes all the rest of the name, so
            // that eliding it below can tell whether something was left out.
            lines << name.mid(line.textStart(), i == 0 ? line.textLength() : -1);
        }
        layout.endLayout();
        if (lines.size() == 2) {
            lines[1] = bold.elidedText(lines[1].trimmed(), Qt::ElideRight, nameBox.width());
        }
        painter->drawText(nameBox, (start | Qt::AlignTop).toInt(), lines.join(QLatin1Char('\n')).trimmed());
        font.setBold(false);
        painter->setFont(font);
        painter->setPen(AppTheme::indigo);
        // Placed below the full two-line box even when the name takes one line, so prices sit at
        // the same height across the cards.
        painter->drawText(QRectF(nameBox.left(), nameBox.bottom() + 2, nameBox.width(), lineHeight),
                          (start | Qt::AlignVCenter).toInt(), card.price);
    } else {
        const QRectF nameBox(rect.left() + 8, pictureBox.bottom() + 4, rect.width() - 16, textBlock - 8);
        painter->drawText(nameBox, Qt::AlignCenter,
                          QFontMetricsF(font).elidedText(card.name, Qt::ElideRight, nameBox.width()));
    }

    if (!card.enabled) {
        // The veil goes over the picture and the text but under the badge and the outline, which
        // keep their full colour.
        painter->fillPath(shape, QColor(255, 255, 255, 150));
        if (!card.badge.isEmpty()) {
            QFont badgeFont = option.font;
            badgeFont.setBold(true);
            badgeFont.setPixelSize(12);
            const QFontMetricsF badgeMetrics(badgeFont);
            const QSizeF size(badgeMetrics.horizontalAdvance(card.badge) + 16, badgeMetrics.height() + 6);
            const qreal x = direction == Qt::RightToLeft ? rect.right() - 8 - size.width() : rect.left() + 8;
            const QRectF badge(QPointF(x, rect.top() + 8), size);
            QPainterPath pill;
            pill.addRoundedRect(badge, size.height() / 2, size.height() / 2);
            painter->fillPath(pill, AppTheme::danger);
            painter->setFont(badgeFont);
            painter->setPen(Qt::white);
            painter->drawText(badge, Qt::AlignCenter, card.badge);
        }
    }
    painter->setPen(QPen(AppTheme::border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
    painter->restore();
}

QSize MenuCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same for each index, as the view's uniform item sizes require; layoutCells() sets it
    // before asking for a layout.
    return m_cellSize;
}

// The model is a member that also has the view as its parent. Members are destroyed before the
// base class deletes its children, so the model has left the child list by then and is not deleted
// twice.
MenuGridView::MenuGridView(Kind kind, MenuPictures& pictures, QWidget* parent)
    : QListView(parent), m_kind(kind), m_model(this), m_delegate(new MenuCardDelegate(pictures, this))
{
    setObjectName(kind == Kind::products ? QStringLiteral("productGrid") : QStringLiteral("categoryGrid"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setModel(&m_model);
    setItemDelegate(m_delegate);
    connect(&pictures, &MenuPictures::pictureLoaded, viewport(), qOverload<>(&QWidget::update));
    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        if (m_pressedRow) {
            // Set before the signal goes out, so the release that ends this press is not taken for
            // a tap as well.
            m_held = true;
            emit cardHeld(*m_pressedRow);
        }
    });
    layoutCells();
}

QRect MenuGridView::cardRect(const QString& id) const
{
    // Searches from the first row, so a category is found before a product with the same id. A
    // card scrolled out of sight still gives a rectangle, lying outside the viewport.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.idAt(row) == id) {
            return visualRect(m_model.index(row));
        }
    }
    return {};
}

void MenuGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    layoutCells();
}

void MenuGridView::layoutCells()
{
    // The cells are sized from the view's own width with room kept for the scroll bar, never from the
    // viewport: the margins and the scroll bar change the viewport, and a cell size taken from it showed
    // and hid the bar over and over at some window sizes (the grid then never went idle).
    const int gap = m_kind == Kind::products ? kProductGap : kCategoryGap;
    // The size hint is the same whether the bar is shown or hidden, so its coming and going cannot
    // change the result.
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int width = std::max(contentsRect().width() - 2 * (gap / 2) - barWidth, 1);
    if (m_kind == Kind::products) {
        m_columns = width >= 900 ? 5 : width >= 600 ? 4 : 3;
    } else {
        m_columns = width >= 900 ? 4 : width >= 600 ? 3 : 2;
    }
    // The gap goes around every cell, so the grid keeps one gap at each edge as between cells.
    const int cellWidth = std::max((width - 1 - gap * (m_columns + 1)) / m_columns, 40);
    // Worked through for products: a contents width of 1000 and a bar of 15 give a width of 975
    // and 5 columns, so a cell is (975 - 1 - 60) / 5 = 182 wide and 182 / 0.82 = 221 high. Five
    // grid steps of 192 take 960, which fits.
    const int cellHeight = m_kind == Kind::products ? static_cast<int>(cellWidth / kProductAspect) : cellWidth;
    const QSize cell(cellWidth, cellHeight);
    if (cell == m_cellSize) {
        return;
    }
    // Stored before the calls below, because changing the margins can resize the viewport and
    // bring another resize event here; the comparison above then ends that round.
    m_cellSize = cell;
    m_delegate->setCellSize(cell);
    setSpacing(gap / 2);
    setGridSize(QSize(cellWidth + gap, cellHeight + gap));
    setViewportMargins(gap / 2, gap / 2, gap / 2, gap / 2);
    doItemsLayout();
}

bool MenuGridView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        // The row is remembered whether or not its card is enabled. A press between cards goes on
        // to the base class.
        m_pressedRow = index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
        m_held = false;
        if (!m_pressedRow) {
            break;
        }
        if (mouse->button() == Qt::RightButton) {
            m_hold.stop();
            emit cardHeld(*m_pressedRow);
            // A right click counts as a hold at once, and forgetting the row leaves its release
            // nothing to act on.
            m_pressedRow.reset();
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_hold.start();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_hold.stop();
        const QModelIndex index = indexAt(mouse->position().toPoint());
        // The press is cleared before a tap is sent, so whatever the tap leads to starts without
        // one pending.
        const std::optional<int> pressed = std::exchange(m_pressedRow, std::nullopt);
        // A tap needs the left button, no hold in between, and a release on the enabled card where
        // the press began; sliding off to another card cancels it.
        if (mouse->button() == Qt::LeftButton && !m_held && pressed && index.isValid() && index.row() == *pressed &&
            (m_model.flags(index) & Qt::ItemIsEnabled)) {
            emit cardTapped(*pressed);
        }
        m_held = false;
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a quick double tap arrives as this event and records no row, so its
        // release sends nothing and the pair counts as one tap.
        return true;
    case QEvent::MouseMove:
        return QListView::viewportEvent(event);
    case QEvent::ContextMenu:
        // Swallowed because the right press has already been reported as a hold.
        return true;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace velbay
