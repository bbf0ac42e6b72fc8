/*
 * Lays out one centred line of text under a top bar and lets a derived screen swap that line for a
 * widget of its own. The constructor sets no title or notice text, so both stay blank until
 * retranslate() fills them.
 */
#include "shared/widgets/placeholder_screen.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/top_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velbay {

PlaceholderScreen::PlaceholderScreen(Container& container, const QString& screenName, std::optional<TextPair> title,
                                     QWidget* parent)
    : Screen(container, parent),
      m_screenName(screenName),
      m_title(title),
      m_topBar(new TopBar(this)),
      m_notice(new QLabel)
{
    setObjectName(screenName);
    m_topBar->addLanguageToggle(container.read(localeProvider));
    m_notice->setObjectName(QStringLiteral("notAvailableNotice"));
    m_notice->setProperty("role", QStringLiteral("muted"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);

    m_content = new QWidget;
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    layout->addWidget(m_notice);
    layout->addStretch();
    setBody(m_topBar, m_content);
}

void PlaceholderScreen::replaceNotice(QWidget* content)
{
    // The cast holds because the constructor gave m_content a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    layout->replaceWidget(m_notice, content);
    // replaceWidget() takes the label out of the layout but not out of m_content, so it must be
    // hidden; retranslate() can still set its text.
    m_notice->hide();
}

void PlaceholderScreen::retranslate()
{
    m_topBar->setTitle(m_title ? l10n()(*m_title) : m_screenName);
    m_notice->setText(l10n()(texts::notAvailableYet));
}

}  // namespace velbay
