#include "shared/widgets/screen.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/top_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velbay {

Screen::Screen(Container& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_lifetime(new Lifetime(this))
{
    setAttribute(Qt::WA_StyledBackground);
    connect(&container.read(localeProvider), &StateHolderBase::changed, this, [this] { retranslate(); });
}

Screen::~Screen()
{
    m_lifetime->end();
}

const AppLocalizations& Screen::l10n() const
{
    return m_container.read(localeProvider).localizations();
}

Navigator* Screen::navigator() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(widget)) {
            return navigator;
        }
    }
    return nullptr;
}

void Screen::setBody(TopBar* topBar, QWidget* page)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("screenBody"));
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(scroll, 1);
}

void Screen::showError(const TextPair& text)
{
    showSnackBar(this, l10n()(text));
}

}  // namespace velbay
