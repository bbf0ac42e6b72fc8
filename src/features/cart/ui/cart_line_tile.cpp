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
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace velbay {
namespace {

constexpr int kLineTotalWidth = 66;
// Between the quantity control and a sent badge under it.
constexpr int kStepperSpacing = 2;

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

// The width the last line of `label`'s text takes when wrapped at `width`, as the label draws it; the whole
// width when the label shows fewer lines than the text has (its last shown line is cut there).
int lastLineWidth(const QLabel* label, int width, int shownLines)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qreal last = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        last = line.naturalTextWidth();
        ++lines;
    }
    layout.endLayout();
    return lines > shownLines ? width : static_cast<int>(std::ceil(last));
}

// The name, the details under it and a sent line's badge at the end of the name's last line, or of the
// details' last line, whichever leaves it room first; else under the quantity control when the texts make the
// line tall enough for both (the control's column holds a second badge for that); on a row of its own only
// when none of these has room, so a sent line is as tall as the same line unsent.
class CartLineTexts : public QWidget {
public:
    using QWidget::QWidget;

    // `badge` and `underStepper` are none for a line not sent; `stepperHeight` is the quantity control's.
    void hold(QLabel* title, QLabel* subtitle, QWidget* badge, QWidget* underStepper, int stepperHeight)
    {
        m_title = title;
        m_subtitle = subtitle;
        m_badge = badge;
        m_underStepper = underStepper;
        m_stepperHeight = stepperHeight;
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return placed(width).height; }
    // As a column of the two labels would ask: a line's height comes from heightForWidth, at the width given.
    QSize sizeHint() const override
    {
        return {std::max(m_title->sizeHint().width(), m_subtitle->sizeHint().width()),
                bounded(m_title, m_title->sizeHint()) + bounded(m_subtitle, m_subtitle->sizeHint())};
    }
    QSize minimumSizeHint() const override
    {
        return {m_title->minimumWidth(),
                bounded(m_title, m_title->minimumSizeHint()) + bounded(m_subtitle, m_subtitle->minimumSizeHint())};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const Placement placement = placed(width());
        m_title->setGeometry(0, 0, width(), placement.titleHeight);
        m_subtitle->setGeometry(0, placement.titleHeight, width(), placement.subtitleHeight);
        if (m_badge) {
            m_badge->setGeometry(QStyle::visualRect(layoutDirection(), rect(), placement.badge));
            // Shown or hidden only on a change: either asks the tile for a new layout.
            if (m_underStepper->isHidden() == placement.underStepper) {
                m_underStepper->setVisible(placement.underStepper);
                m_badge->setVisible(!placement.underStepper);
            }
        }
    }

private:
    // The gap kept between the end of a line of text and the badge.
    static constexpr int kBadgeGap = 6;

    struct Placement {
        int titleHeight = 0;
        int subtitleHeight = 0;
        QRect badge;  // left to right
        bool underStepper = false;
        int height = 0;
    };

    static int bounded(const QLabel* label, QSize size) { return std::min(size.height(), label->maximumHeight()); }
    static int shownHeight(const QLabel* label, int width)
    {
        return std::min(label->heightForWidth(width), label->maximumHeight());
    }

    Placement placed(int width) const
    {
        Placement placement;
        placement.titleHeight = shownHeight(m_title, width);
        placement.subtitleHeight = shownHeight(m_subtitle, width);
        placement.height = placement.titleHeight + placement.subtitleHeight;
        if (!m_badge) {
            return placement;
        }
        const QSize badge = m_badge->sizeHint();
        // The badge at the end of a label's last shown line, centred on it, when the line leaves it room.
        const auto after = [&](const QLabel* label, int top, int height) -> std::optional<QRect> {
            const int lineHeight = label->fontMetrics().lineSpacing();
            const int lines = std::max(1, (height + lineHeight / 2) / lineHeight);
            if (lastLineWidth(label, width, lines) + kBadgeGap + badge.width() > width) {
                return std::nullopt;
            }
            const int centre = top + (lines - 1) * lineHeight + lineHeight / 2;
            const int y = std::clamp(centre - badge.height() / 2, 0, std::max(0, placement.height - badge.height()));
            return QRect(QPoint(width - badge.width(), y), badge);
        };
        if (const std::optional<QRect> place = after(m_title, 0, placement.titleHeight)) {
            placement.badge = *place;
        } else if (const std::optional<QRect> below =
                       after(m_subtitle, placement.titleHeight, placement.subtitleHeight)) {
            placement.badge = *below;
        } else if (placement.height >= m_stepperHeight + kStepperSpacing + m_underStepper->sizeHint().height()) {
            placement.underStepper = true;
        } else {
            placement.badge = QRect(QPoint(0, placement.height), badge);
            placement.height += badge.height();
        }
        return placement;
    }

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_badge = nullptr;
    QWidget* m_underStepper = nullptr;
    int m_stepperHeight = 0;
};

// The sent badge of a line: a check and its text in the badge's colour, on a wash of it.
QFrame* sentBadge(const CartLineTile::Badge& badge, QWidget* parent)
{
    auto* sent = new QFrame(parent);
    sent->setObjectName(QStringLiteral("sentBadge"));
    sent->setProperty("sent", badge.full ? QStringLiteral("full") : QStringLiteral("partial"));
    auto* badgeRow = new QHBoxLayout(sent);
    badgeRow->setContentsMargins(4, 1, 5, 1);
    badgeRow->setSpacing(2);
    const QColor colour = badge.full ? AppTheme::emerald : AppTheme::amber;
    auto* tick = new QLabel(sent);
    tick->setPixmap(icons::check(12, colour));
    auto* text = new QLabel(badge.text, sent);
    text->setObjectName(QStringLiteral("sentBadgeText"));
    AppTheme::tintText(text, colour);
    badgeRow->addWidget(tick);
    badgeRow->addWidget(text);
    sent->ensurePolished();
    return sent;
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

    // The name and the details each have the column's whole width, on two and three lines: a sent badge beside
    // the name cut it to a few letters in a narrow cart, beside the details it hid a latte's extras, and on a
    // row of its own it made a sent line taller than the same line unsent. It takes the room their ends leave.
    auto* texts = new CartLineTexts(m_content);
    auto* title = new QLabel(texts);
    title->setObjectName(QStringLiteral("lineTitle"));
    const QString name = l10n.isArabic() ? line.nameAr : line.nameEn;
    title->setText(name);
    title->setToolTip(name);
    title->setMinimumWidth(40);
    title->setWordWrap(true);
    topAlignedOnLines(title, 2);
    auto* subtitle = new QLabel(subtitleFor(line, l10n), texts);
    subtitle->setObjectName(QStringLiteral("lineSubtitle"));
    subtitle->setWordWrap(true);
    // The price and every choice: a size and two extras take three lines in the narrowest cart.
    topAlignedOnLines(subtitle, 3);
    const std::optional<Badge> badge = badgeFor(line, l10n);
    QFrame* sent = badge ? sentBadge(*badge, texts) : nullptr;
    row->addWidget(texts, 1);

    auto* stepperColumn = new QVBoxLayout;
    stepperColumn->setSpacing(kStepperSpacing);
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
    stepperColumn->addWidget(qty, 1);
    QFrame* sentUnderStepper = nullptr;
    if (badge) {
        sentUnderStepper = sentBadge(*badge, m_content);
        sentUnderStepper->hide();
        stepperColumn->addWidget(sentUnderStepper, 0, Qt::AlignHCenter);
    }
    texts->hold(title, subtitle, sent, sentUnderStepper, qty->sizeHint().height());
    row->addLayout(stepperColumn);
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
