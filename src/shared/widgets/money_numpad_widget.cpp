#include "shared/widgets/money_numpad_widget.h"

#include "core/utils/money_entry.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QGridLayout>
#include <QPushButton>

namespace velbay {
namespace {

constexpr int kKeyMargin = 4;
constexpr int kIconSize = 28;

}  // namespace

MoneyNumpad::MoneyNumpad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moneyNumpad"));
    setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kKeyMargin, kKeyMargin, kKeyMargin, kKeyMargin);
    grid->setSpacing(2 * kKeyMargin);

    // Every key is made here; only "C" and backspace say what they do themselves, the rest type their label.
    const auto key = [this, grid](const QString& label, int row, int column, const char* name, bool icon = false) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("role", QStringLiteral("moneyKey"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumSize(48, 40);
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
        QPushButton* button = digit == 0 ? key(label, 3, 1, name.constData())
                                         : key(label, (digit - 1) / 3, (digit - 1) % 3, name.constData());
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

}  // namespace velbay
