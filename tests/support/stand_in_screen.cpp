/*
 * Builds a bare screen from a top bar and an empty body. The title is set in retranslate() alone,
 * from its text pair in the current language or, without one, the untranslated screen name.
 */
#include "support/stand_in_screen.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/top_bar.h"

namespace velbay::test {

StandInScreen::StandInScreen(Container& container, const QString& screenName, std::optional<TextPair> title,
                             QWidget* parent)
    : Screen(container, parent), m_screenName(screenName), m_title(title), m_topBar(new TopBar(this))
{
    setObjectName(screenName);
    m_topBar->addLanguageToggle(container.read(localeProvider));
    setBody(m_topBar, new QWidget);
}

void StandInScreen::retranslate()
{
    m_topBar->setTitle(m_title ? l10n()(*m_title) : m_screenName);
}

}  // namespace velbay::test
