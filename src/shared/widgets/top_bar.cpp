#include "shared/widgets/top_bar.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velbay {

TopBar::TopBar(QWidget* parent) : QWidget(parent), m_title(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_layout->setContentsMargins(20, 0, 12, 0);
    m_layout->addWidget(m_title);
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

QToolButton* TopBar::addLanguageToggle(LocaleNotifier& locale)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("languageButton"));
    button->setText(QStringLiteral("A/ع"));
    addAction(button);
    connect(button, &QToolButton::clicked, button, [&locale] { locale.toggle(); });
    const auto showTip = [button, &locale] { button->setToolTip(locale.localizations()(texts::language)); };
    connect(&locale, &StateHolderBase::changed, button, showTip);
    showTip();
    return button;
}

}  // namespace velbay
