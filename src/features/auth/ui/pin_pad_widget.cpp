/*
 * Draws the PIN dots and lays out the round keys, both from a diameter given by the owner. Neither
 * widget stores the PIN: the keypad only emits taps, and the owner counts them and hands the count
 * back through setCount(). The dots move from their current fill towards the new count, at once or
 * through an animation. All keypad measures, gaps included, derive from the key diameter, so
 * heightFor() can tell the height of a size before applyDiameter() sets it.
 */
#include "features/auth/ui/pin_pad_widget.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>

namespace velbay {
namespace {

// Pixels between two circles, and the width of each circle's ring.
constexpr int kDotGap = 14;
constexpr int kDotRing = 2;

// The keypad's gaps grow and shrink with its keys.
int columnGap(int keyDiameter)
{
    return keyDiameter / 4;
}

// Two thirds of the column gap, multiplied before dividing to lose less in whole pixels: keys of
// 88 give 22 between columns and 14 between rows, keys of 56 give 14 and 9.
int rowGap(int keyDiameter)
{
    return columnGap(keyDiameter) * 2 / 3;
}

}  // namespace

PinDotsWidget::PinDotsWidget(int dotDiameter, bool animated, QWidget* parent) : QWidget(parent), m_diameter(dotDiameter)
{
    setObjectName(QStringLiteral("pinDots"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (animated) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(120);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const qreal progress = value.toReal();
            for (int i = 0; i < kDots; ++i) {
                const qreal target = i < m_count ? 1.0 : 0.0;
                // Each dot goes in a straight line from its fill when the count changed to its
                // target. One that was at 0.4 and must fill is at 0.7 halfway through.
                m_fill[i] = m_fillFrom[i] + (target - m_fillFrom[i]) * progress;
            }
            update();
        });
    }
}

// An unchanged count returns early, so an owner may call this on every refresh without restarting
// the animation.
void PinDotsWidget::setCount(int count)
{
    count = std::clamp(count, 0, kDots);
    if (count == m_count) {
        return;
    }
    m_count = count;
    if (m_animation) {
        // Starts from what is drawn now, so a quick second digit causes no jump. The stop() is
        // needed because start() does nothing on a running animation.
        m_fillFrom = m_fill;
        m_animation->stop();
        m_animation->start();
    } else {
        for (int i = 0; i < kDots; ++i) {
            m_fill[i] = i < m_count ? 1.0 : 0.0;
        }
    }
    update();
}

// Leaves room for the ring width on each side: dots of 22 need 6 * 22 + 5 * 14 + 4 = 206 by 26.
QSize PinDotsWidget::sizeHint() const
{
    return {kDots * m_diameter + (kDots - 1) * kDotGap + 2 * kDotRing, m_diameter + 2 * kDotRing};
}

void PinDotsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int rowWidth = kDots * m_diameter + (kDots - 1) * kDotGap;
    const qreal left = (width() - rowWidth) / 2.0;
    const qreal top = (height() - m_diameter) / 2.0;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < kDots; ++i) {
        // The first dot sits at the start of the line, so digits fill from the right in Arabic.
        const int slot = rightToLeft ? kDots - 1 - i : i;
        const QRectF outer(left + slot * (m_diameter + kDotGap), top, m_diameter, m_diameter);
        painter.setPen(QPen(AppTheme::indigo, kDotRing));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving in by half the ring keeps the ring inside the
        // dot's diameter.
        painter.drawEllipse(outer.adjusted(kDotRing / 2.0, kDotRing / 2.0, -kDotRing / 2.0, -kDotRing / 2.0));
        if (m_fill[i] > 0) {
            // The disc grows from the centre: at a fill of 0.5, a dot of 22 is inset by 5.5 and
            // shows a disc 11 wide.
            const qreal inset = (m_diameter / 2.0) * (1.0 - m_fill[i]);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::indigo);
            painter.drawEllipse(outer.adjusted(inset, inset, -inset, -inset));
        }
    }
}

PinKeypadWidget::PinKeypadWidget(int keyDiameter, int digitPointSize, QWidget* parent)
    : QWidget(parent),
      m_largest(keyDiameter),
      m_largestPointSize(digitPointSize),
      m_grid(new QGridLayout(this)),
      m_backspace(new QPushButton(this))
{
    setObjectName(QStringLiteral("pinKeypad"));
    setLayoutDirection(Qt::LeftToRight);
    m_grid->setContentsMargins(0, 0, 0, 0);
    const auto place = [&](QPushButton* key, int row, int column) {
        // A tap on a key leaves the keyboard focus where it was.
        key->setFocusPolicy(Qt::NoFocus);
        m_grid->addWidget(key, row, column, Qt::AlignCenter);
    };
    for (int digit = 0; digit <= 9; ++digit) {
        auto* key = new QPushButton(QString::number(digit), this);
        key->setObjectName(QStringLiteral("key%1").arg(digit));
        m_digits[digit] = key;
        connect(key, &QPushButton::clicked, this, [this, digit] { emit digitPressed(digit); });
        if (digit == 0) {
            place(key, 3, 1);
        } else {
            // Digit 5 lands in row 1, column 1 and digit 7 in row 2, column 0. Zero does not fit
            // the formula, as its column would be -1, so it is placed by hand.
            place(key, (digit - 1) / 3, (digit - 1) % 3);
        }
    }
    m_backspace->setObjectName(QStringLiteral("backspaceKey"));
    place(m_backspace, 3, 2);
    connect(m_backspace, &QPushButton::clicked, this, &PinKeypadWidget::backspacePressed);
    // Must come after all keys exist, as it sizes each one. m_diameter is still 0, so the early
    // return does not skip this first call.
    applyDiameter(keyDiameter);
}

int PinKeypadWidget::heightFor(int diameter)
{
    return 4 * diameter + 3 * rowGap(diameter);
}

// Searches down from the largest size each time, so keys grow back when room returns. For a height
// of 300, keys of 68 need 305 and keys of 67 need 298, so 67 is chosen. At `smallest` the search
// stops even if the keypad is still too tall.
void PinKeypadWidget::fitHeight(int height, int smallest)
{
    int diameter = m_largest;
    while (diameter > smallest && heightFor(diameter) > height) {
        --diameter;
    }
    applyDiameter(diameter);
}

void PinKeypadWidget::applyDiameter(int diameter)
{
    if (diameter == m_diameter) {
        return;
    }
    m_diameter = diameter;
    // The size goes in the style sheet too, since the theme's minimum height would otherwise replace it;
    // there it is the size inside the 1-pixel border.
    const int pointSize = std::max(1, m_largestPointSize * diameter / m_largest);
    for (QPushButton* key : m_digits) {
        key->setFixedSize(diameter, diameter);
        AppTheme::styleKeypadKey(key, diameter, pointSize);
    }
    m_backspace->setFixedSize(diameter, diameter);
    AppTheme::styleKeypadKey(m_backspace, diameter, pointSize);
    const int iconSize = diameter * 3 / 8;
    m_backspace->setIcon(QIcon(icons::backspace(iconSize, AppTheme::indigo)));
    m_backspace->setIconSize(QSize(iconSize, iconSize));
    m_grid->setHorizontalSpacing(columnGap(diameter));
    m_grid->setVerticalSpacing(rowGap(diameter));
    // Three keys and two gaps, 308 for keys of 88, so a wider parent cannot pull the columns
    // apart.
    setMaximumWidth(3 * diameter + 2 * columnGap(diameter));
}

// Leaves backspace alone, so an owner can block more digits and still allow a correction.
void PinKeypadWidget::setDigitsEnabled(bool enabled)
{
    for (QPushButton* key : m_digits) {
        key->setEnabled(enabled);
    }
}

void PinKeypadWidget::setBackspaceEnabled(bool enabled)
{
    m_backspace->setEnabled(enabled);
}

}  // namespace velbay
