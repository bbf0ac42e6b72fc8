/*
 * Lays out a row of buttons by hand: relayout measures the tiles, keeps as many leading ones as
 * fit and rebuilds the overflow menu from the rest. New tiles, a resize and a change of direction,
 * font or style lead there. Tiles that do not fit are hidden but stay alive, since their menu
 * entries click them or share their actions.
 */
#include "features/pos/ui/action_bar_row.h"

#include "shared/theme/menu_style.h"

#include <QEvent>
#include <QMenu>
#include <QPushButton>

namespace velbay {
namespace {

constexpr int kActionRowMargin = 8;
constexpr int kActionRowSpacing = 8;

}  // namespace

ActionBarRow::ActionBarRow(QWidget* parent)
    : QWidget(parent), m_more(new QPushButton(this)), m_moreMenu(new QMenu(m_more))
{
    setObjectName(QStringLiteral("actionBar"));
    AppTheme::styleMenu(m_moreMenu);
    // Ignored keeps the width hint out of the parent layout's reckoning, so many tiles do not
    // force a wider window; relayout folds the surplus.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_more->setObjectName(QStringLiteral("moreTile"));
    m_more->setProperty("role", QStringLiteral("actionTile"));
    m_more->setCursor(Qt::PointingHandCursor);
    m_moreMenu->setObjectName(QStringLiteral("moreMenu"));
    m_more->setMenu(m_moreMenu);
    m_more->hide();
}

void ActionBarRow::setTiles(const QList<QPushButton*>& tiles, const QString& moreText)
{
    // Hidden at once but deleted later, as the call may come from an old tile's own click. A
    // button from the old list must not be passed again.
    for (QPushButton* old : std::as_const(m_tiles)) {
        old->hide();
        old->deleteLater();
    }
    m_tiles = tiles;
    for (QPushButton* tile : tiles) {
        tile->setParent(this);
    }
    m_more->setText(QStringLiteral("⋯  ") + moreText);
    m_more->setFixedHeight(tiles.isEmpty() ? m_more->height() : tiles.front()->maximumHeight());
    updateGeometry();
    relayout();
}

QSize ActionBarRow::sizeHint() const
{
    int width = 2 * kActionRowMargin;
    for (const QPushButton* tile : m_tiles) {
        width += tile->sizeHint().width() + kActionRowSpacing;
    }
    return {width, QWidget::sizeHint().height()};
}

QSize ActionBarRow::minimumSizeHint() const
{
    // However narrow: "More" alone holds every action.
    return {2 * kActionRowMargin + m_more->sizeHint().width(), 0};
}

void ActionBarRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ActionBarRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        relayout();
    }
}

void ActionBarRow::relayout()
{
    QList<int> widths;
    int needed = 0;
    for (QPushButton* tile : std::as_const(m_tiles)) {
        // Applies the style sheet first; otherwise the hint could be that of an unstyled button.
        tile->ensurePolished();
        widths << tile->sizeHint().width();
        needed += widths.back() + (widths.size() > 1 ? kActionRowSpacing : 0);
    }
    const int room = width() - 2 * kActionRowMargin;
    qsizetype standing = m_tiles.size();
    // Three tiles of 100 in a row 300 wide need 316 but have 284. With "More" at 60, left is 216:
    // two tiles take 208 and stand, the third goes to the menu.
    if (needed > room) {
        // Whole tiles in their order, as many as leave room for "More" after them.
        const int left = room - m_more->sizeHint().width() - kActionRowSpacing;
        int used = 0;
        standing = 0;
        while (standing < m_tiles.size() && used + widths.at(standing) <= left) {
            used += widths.at(standing) + kActionRowSpacing;
            ++standing;
        }
    }
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int x = kActionRowMargin;
    const auto place = [&](QWidget* tile, int tileWidth) {
        const int tileHeight = std::min(tile->maximumHeight(), height());
        const QRect at(x, (height() - tileHeight) / 2, tileWidth, tileHeight);
        tile->setGeometry(rightToLeft ? QRect(width() - at.right() - 1, at.y(), at.width(), at.height()) : at);
        x += tileWidth + kActionRowSpacing;
    };
    m_moreMenu->clear();
    // clear() leaves submenus alive, as each owns its menu action, so they are removed here or
    // they would pile up with every resize.
    for (QMenu* sub : m_moreMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        sub->deleteLater();
    }
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        QPushButton* tile = m_tiles.at(i);
        tile->setVisible(i < standing);
        if (i < standing) {
            place(tile, widths.at(i));
        } else if (QMenu* own = tile->menu()) {
            QMenu* sub = m_moreMenu->addMenu(tile->text());
            AppTheme::styleMenu(sub);
            sub->addActions(own->actions());
        } else {
            QAction* entry = m_moreMenu->addAction(tile->text());
            connect(entry, &QAction::triggered, tile, &QPushButton::click);
        }
    }
    m_more->setVisible(standing < m_tiles.size());
    // Asks about visibility relative to the row, because isVisible() is false while the row itself
    // is not yet shown.
    if (m_more->isVisibleTo(this)) {
        place(m_more, m_more->sizeHint().width());
    }
}

}  // namespace velbay
