/*
 * Arranges a back arrow, a title and any added widgets in one row of fixed height. The bar decides
 * nothing about navigation: it emits backRequested() on a click, and its owner shows or hides the
 * arrow through setBack(). The arrow's icon is drawn for the layout direction and redrawn when
 * that changes.
 */
#include "shared/widgets/top_bar.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velbay {

TopBar::TopBar(QWidget* parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_title(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIconSize(QSize(26, 26));
    // Hidden explicitly, so that showing the bar does not reveal the arrow before setBack() asks
    // for it.
    m_back->hide();
    drawBackArrow();
    connect(m_back, &QToolButton::clicked, this, &TopBar::backRequested);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_back);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_title);
    // Pushes whatever addAction() appends later to the trailing side, in the order of the calls.
    m_layout->addStretch();
}

void TopBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void TopBar::addAction(QWidget* action)
{
    action->setParent(this);
    m_layout->addWidget(action);
}

void TopBar::addFill(QWidget* widget)
{
    widget->setParent(this);
    // The stretch factor of 1 wins the spare width over the constructor's stretch, whose factor is
    // 0. The widget goes in before that stretch, so actions stay behind it whether they were added
    // earlier or later.
    m_layout->insertWidget(m_layout->indexOf(m_title) + 1, widget, 1);
}

QToolButton* TopBar::addLanguageToggle(LocaleNotifier& locale)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("languageButton"));
    button->setText(QStringLiteral("A/ع"));
    addAction(button);
    // The button is the context of both connections, so they end with it. The notifier is captured
    // by reference and must outlive the button.
    connect(button, &QToolButton::clicked, button, [&locale] { locale.toggle(); });
    const auto showTip = [button, &locale] { button->setToolTip(locale.localizations()(texts::language)); };
    connect(&locale, &StateHolderBase::changed, button, showTip);
    // The signal only reports later changes, so the first tooltip is set by hand.
    showTip();
    return button;
}

void TopBar::setBack(bool visible, const QString& label)
{
    m_back->setToolTip(label);
    m_back->setAccessibleName(label);
    m_back->setVisible(visible);
}

bool TopBar::isBackVisible() const
{
    // isVisible() would be false while the bar itself is not on screen; isHidden() tells only what
    // was last asked of the arrow.
    return !m_back->isHidden();
}

void TopBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        drawBackArrow();
    }
}

void TopBar::drawBackArrow()
{
    // The arrow points to where the reading starts, so it turns with the language.
    m_back->setIcon(QIcon(icons::back(26, AppTheme::titleText, layoutDirection())));
}

}  // namespace velbay
