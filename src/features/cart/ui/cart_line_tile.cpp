#include "features/cart/ui/cart_line_tile.h"

#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace velbay {
namespace {

constexpr int kLineTotalWidth = 66;

QToolButton* qtyButton(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// At most `lines` lines of the theme's font (not of the default font the label has before it is polished),
// read from the top, so a longer text ends after its last whole line instead of showing a cut one.
void topAlignedOnLines(QLabel* label, int lines)
{
    label->ensurePolished();
    label->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    label->setMaximumHeight(lines * label->fontMetrics().lineSpacing());
    // As tall as its width needs: without the height-for-width flag the layout takes the label's guess
    // (a short text folded at a quarter of a line) and leaves an empty line under a name that fits.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

}  // namespace

std::optional<CartLineTile::Badge> CartLineTile::badgeFor(const CartLine& line, const AppLocalizations& l10n)
{
    if (line.quantity <= 0 || line.sentQty <= 0) {
        return std::nullopt;
    }
    if (line.sentQty >= line.quantity) {
        return Badge{l10n(texts::cartSent), true};
    }
    return Badge{QStringLiteral("%1/%2").arg(line.sentQty).arg(line.quantity), false};
}

QString CartLineTile::subtitleFor(const CartLine& line, const AppLocalizations& l10n)
{
    QStringList parts{formatMoney(line.unitPricePiastres, l10n.localeName())};
    if (const std::optional<QString> configuration = line.configurationSummary(l10n.isArabic())) {
        parts << *configuration;
    }
    if (line.notes && !line.notes->isEmpty()) {
        parts << *line.notes;
    }
    return parts.join(QStringLiteral("  ·  "));
}

CartLineTile::CartLineTile(const CartLine& line, const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), m_lineId(line.lineId), m_background(new QWidget(this)), m_content(new QWidget(this))
{
    setObjectName(QStringLiteral("cartLine"));
    setProperty("lineId", line.lineId);
    setLayoutDirection(l10n.direction());

    // Behind the content: red, a delete mark at the end edge, seen as the content slides away.
    m_background->setObjectName(QStringLiteral("swipeBackground"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    auto* behind = new QHBoxLayout(m_background);
    behind->setContentsMargins(16, 0, 16, 0);
    behind->addStretch();
    auto* bin = new QLabel(QStringLiteral("✕"), m_background);
    bin->setObjectName(QStringLiteral("swipeIcon"));
    behind->addWidget(bin);

    m_content->setObjectName(QStringLiteral("lineContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(8, 1, 4, 1);
    // Narrow gaps between the columns leave the name room for a whole word at 1024 x 600.
    row->setSpacing(4);

    // The name and the details each have the column's whole width, on two and three lines, and the sent badge
    // sits under them: beside the name it cut the name to a few letters in a narrow cart, beside the
    // details it hid a latte's extras.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(m_content);
    title->setObjectName(QStringLiteral("lineTitle"));
    const QString name = l10n.isArabic() ? line.nameAr : line.nameEn;
    title->setText(name);
    title->setToolTip(name);
    title->setMinimumWidth(40);
    title->setWordWrap(true);
    topAlignedOnLines(title, 2);
    texts->addWidget(title);
    auto* subtitle = new QLabel(subtitleFor(line, l10n), m_content);
    subtitle->setObjectName(QStringLiteral("lineSubtitle"));
    subtitle->setWordWrap(true);
    // The price and every choice: a size and two extras take three lines in the narrowest cart.
    topAlignedOnLines(subtitle, 3);
    texts->addWidget(subtitle);
    if (const std::optional<Badge> badge = badgeFor(line, l10n)) {
        auto* sent = new QFrame(m_content);
        sent->setObjectName(QStringLiteral("sentBadge"));
        sent->setProperty("sent", badge->full ? QStringLiteral("full") : QStringLiteral("partial"));
        auto* badgeRow = new QHBoxLayout(sent);
        badgeRow->setContentsMargins(6, 1, 8, 1);
        badgeRow->setSpacing(3);
        const QColor colour = badge->full ? AppTheme::emerald : AppTheme::amber;
        auto* tick = new QLabel(sent);
        tick->setPixmap(icons::check(12, colour));
        auto* text = new QLabel(badge->text, sent);
        text->setObjectName(QStringLiteral("sentBadgeText"));
        AppTheme::tintText(text, colour);
        badgeRow->addWidget(tick);
        badgeRow->addWidget(text);
        texts->addWidget(sent, 0, Qt::AlignLeading);
    }
    row->addLayout(texts, 1);

    auto* qty = new QFrame(m_content);
    qty->setObjectName(QStringLiteral("qtyControl"));
    auto* qtyRow = new QHBoxLayout(qty);
    qtyRow->setContentsMargins(2, 0, 2, 0);
    qtyRow->setSpacing(0);
    QToolButton* minus = qtyButton("qtyMinus", QStringLiteral("−"), qty);
    QToolButton* count = qtyButton("qtyValue", QString::number(line.quantity), qty);
    QToolButton* plus = qtyButton("qtyPlus", QStringLiteral("+"), qty);
    qtyRow->addWidget(minus);
    qtyRow->addWidget(count);
    qtyRow->addWidget(plus);
    row->addWidget(qty);
    const QString id = line.lineId;
    connect(minus, &QToolButton::clicked, this, [this, id] { emit minusTapped(id); });
    connect(plus, &QToolButton::clicked, this, [this, id] { emit plusTapped(id); });
    connect(count, &QToolButton::clicked, this, [this, id] { emit quantityTapped(id); });

    auto* total = new QLabel(formatMoney(line.amountPiastres(), l10n.localeName()), m_content);
    total->setObjectName(QStringLiteral("lineTotal"));
    total->setFixedWidth(kLineTotalWidth);
    total->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    total->setWordWrap(true);
    row->addWidget(total);

    auto* more = new QToolButton(m_content);
    more->setObjectName(QStringLiteral("lineMenu"));
    more->setText(QStringLiteral("⋮"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    AppTheme::styleMenu(menu);
    menu->setObjectName(QStringLiteral("lineActions"));
    const std::pair<const TextPair*, LineAction> entries[] = {
        {&texts::cartKitchenNote, LineAction::note},
        {&texts::cartApplyItemDiscount, LineAction::discount},
        {&texts::cartCustomPrice, LineAction::priceOverride},
    };
    for (const auto& [text, action] : entries) {
        QAction* entry = menu->addAction(l10n(*text));
        connect(entry, &QAction::triggered, this, [this, id, action = action] { emit actionChosen(id, action); });
    }
    more->setMenu(menu);
    row->addWidget(more);
}

QSize CartLineTile::sizeHint() const
{
    return m_content->sizeHint();
}

bool CartLineTile::hasHeightForWidth() const
{
    return m_content->hasHeightForWidth();
}

int CartLineTile::heightForWidth(int width) const
{
    return m_content->heightForWidth(width);
}

QSize CartLineTile::minimumSizeHint() const
{
    return m_content->minimumSizeHint();
}

void CartLineTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    slide(m_offset);
}

void CartLineTile::slide(int offset)
{
    m_offset = offset;
    m_background->setVisible(offset > 0);
    const int shift = layoutDirection() == Qt::RightToLeft ? offset : -offset;
    m_content->setGeometry(rect().translated(shift, 0));
}

QScroller* CartLineTile::listScroller() const
{
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* list = qobject_cast<QAbstractScrollArea*>(above)) {
            return QScroller::hasScroller(list->viewport()) ? QScroller::scroller(list->viewport()) : nullptr;
        }
    }
    return nullptr;
}

QPointF CartLineTile::inList(const QPointF& globalPosition) const
{
    auto* viewport = qobject_cast<QWidget*>(listScroller()->target());
    return viewport ? QPointF(viewport->mapFromGlobal(globalPosition.toPoint())) : globalPosition;
}

void CartLineTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition();
        m_drag = Drag::undecided;
    }
    QWidget::mousePressEvent(event);
}

void CartLineTile::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF moved = event->globalPosition() - m_pressedAt;
    if (m_drag == Drag::undecided && std::max(std::abs(moved.x()), std::abs(moved.y())) >= kDragSlop) {
        m_drag = std::abs(moved.x()) > std::abs(moved.y()) ? Drag::swipe : Drag::scroll;
        if (m_drag == Drag::scroll) {
            if (QScroller* scroller = listScroller()) {
                // From the press: the list then sits under the finger as if it had followed from the start.
                scroller->handleInput(QScroller::InputPress, inList(m_pressedAt), event->timestamp());
            }
        }
    }
    if (m_drag == Drag::swipe) {
        const int dx = qRound(moved.x());
        slide(std::max(0, layoutDirection() == Qt::RightToLeft ? dx : -dx));
    } else if (QScroller* scroller = listScroller(); m_drag == Drag::scroll && scroller) {
        scroller->handleInput(QScroller::InputMove, inList(event->globalPosition()), event->timestamp());
    }
    QWidget::mouseMoveEvent(event);
}

void CartLineTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = std::exchange(m_drag, Drag::none);
    if (drag == Drag::scroll) {
        if (QScroller* scroller = listScroller()) {
            scroller->handleInput(QScroller::InputRelease, inList(event->globalPosition()), event->timestamp());
        }
        return;
    }
    const int dx = qRound(event->globalPosition().x() - m_pressedAt.x());
    const int travelled = drag == Drag::swipe ? std::max(0, layoutDirection() == Qt::RightToLeft ? dx : -dx) : 0;
    // The tile springs back either way: the panel removes an unsent line, and a sent one stays until its
    // void is done.
    slide(0);
    if (travelled > width() / 3) {
        emit swiped(m_lineId);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace velbay
