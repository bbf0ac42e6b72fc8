/*
 * Builds a grid of twelve money keys and turns each tap into signals, keeping no amount itself.
 * The keys sit on an inner widget that no layout manages: resizeEvent() works out the key size
 * from the room given and centres that block by hand, while the grid's equal stretches divide it
 * among the keys. The size hints use the same margins and gaps as that calculation, so they must
 * change together.
 */
#include "shared/widgets/money_numpad_widget.h"

#include "core/utils/money_entry.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QGridLayout>
#include <QPushButton>

#include <algorithm>

namespace velbay {
namespace {

constexpr int kKeyMargin = 4;
constexpr int kKeyGap = 2 * kKeyMargin;
constexpr int kIconSize = 28;
constexpr int kSmallestKeyWidth = 48;
constexpr int kSmallestKeyHeight = 40;
// A key may be wider than tall only when the keypad is short (the cash sheet's): it keeps this much width.
constexpr int kFingerKeyWidth = 72;

}  // namespace

MoneyNumpad::MoneyNumpad(QWidget* parent) : QWidget(parent), m_keys(new QWidget(this))
{
    setObjectName(QStringLiteral("moneyNumpad"));
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(m_keys);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kKeyGap);

    // Every key is made here; only "C" and backspace say what they do themselves, the rest type their label.
    const auto key = [this, grid](const QString& label, int row, int column, const char* name, bool icon = false) {
        auto* button = new QPushButton(m_keys);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("role", QStringLiteral("moneyKey"));
        // A tap leaves the keyboard focus where it was, for instance in the screen's own field.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumSize(kSmallestKeyWidth, kSmallestKeyHeight);
        if (icon) {
            button->setIcon(QIcon(icons::backspace(kIconSize, AppTheme::titleText)));
            button->setIconSize(QSize(kIconSize, kIconSize));
        } else {
            button->setText(label);
        }
        grid->addWidget(button, row, column);
        return button;
    };
    for (int digit = 0; digit <= 9; ++digit) {
        const QString label = QString::number(digit);
        const QByteArray name = "key" + QByteArray::number(digit);
        // 1 to 9 fill three rows from the top: 6 gives row 5 / 3 = 1 and column 5 % 3 = 2. 0 goes
        // under the 8.
        QPushButton* button = digit == 0 ? key(label, 3, 1, name.constData())
                                         : key(label, (digit - 1) / 3, (digit - 1) % 3, name.constData());
        // The label is captured by copy because it ends with this turn of the loop. Each tap emits
        // both signals, so a listener that applies keys connects to one of them, or the digit
        // counts twice.
        connect(button, &QPushButton::clicked, this, [this, label] {
            emit digitPressed(label);
            emit keyPressed(label);
        });
    }
    connect(key(MoneyEntry::kClear, 3, 0, "clearKey"), &QPushButton::clicked, this, [this] {
        emit clearPressed();
        emit keyPressed(MoneyEntry::kClear);
    });
    connect(key(QString(), 3, 2, "backspaceKey", true), &QPushButton::clicked, this, [this] {
        emit backspacePressed();
        emit keyPressed(MoneyEntry::kBackspace);
    });
    for (int i = 0; i < 4; ++i) {
        grid->setRowStretch(i, 1);
    }
    for (int i = 0; i < 3; ++i) {
        grid->setColumnStretch(i, 1);
    }
}

QSize MoneyNumpad::minimumSizeHint() const
{
    // 8 + 3 * 48 + 16 = 168 wide and 8 + 4 * 40 + 24 = 192 high.
    return {2 * kKeyMargin + 3 * kSmallestKeyWidth + 2 * kKeyGap,
            2 * kKeyMargin + 4 * kSmallestKeyHeight + 3 * kKeyGap};
}

QSize MoneyNumpad::sizeHint() const
{
    return {2 * kKeyMargin + 3 * kFingerKeyWidth + 2 * kKeyGap, 2 * kKeyMargin + 4 * kFingerKeyWidth + 3 * kKeyGap};
}

void MoneyNumpad::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cellWidth = std::max(kSmallestKeyWidth, (width() - 2 * kKeyMargin - 2 * kKeyGap) / 3);
    const int cellHeight = std::max(kSmallestKeyHeight, (height() - 2 * kKeyMargin - 3 * kKeyGap) / 4);
    // On a tall room the keys would stretch into columns, on a wide one into bars: the shorter side rules.
    const int keyHeight = std::min(cellHeight, cellWidth);
    // In 400 x 200 the cells are 125 x 42, so keys become 72 x 42: wider than tall, but no bars.
    // In 240 x 600 the cells are 72 x 142 and the keys 72 x 72. Below the minimum size the block
    // keeps its smallest keys and overhangs the widget equally on both sides.
    const int keyWidth = std::min(cellWidth, std::max(keyHeight, kFingerKeyWidth));
    const QSize block(3 * keyWidth + 2 * kKeyGap, 4 * keyHeight + 3 * kKeyGap);
    m_keys->setGeometry(QRect(QPoint((width() - block.width()) / 2, (height() - block.height()) / 2), block));
}

}  // namespace velbay
