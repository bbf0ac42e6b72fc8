/*
 * Shows the till's version and, beside it, how that compares with the published release. The
 * constructor sets the version once and connects both the release notifier and the locale to
 * refresh(), which redraws the chip and the update button from currentRelease(). With no notifier
 * or no release yet, currentRelease() is empty and the version stands alone. A click on the button
 * reads the release anew and passes it to runUpdate().
 */
#include "features/auth/ui/login_version_footer_widget.h"

#include "features/update/app_release.h"
#include "features/update/release_notifier.h"
#include "features/update/ui/update_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velbay {

LoginVersionFooterWidget::LoginVersionFooterWidget(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_version(new QLabel(this)),
      m_chip(new QFrame(this)),
      m_chipIcon(new QLabel(m_chip)),
      m_chipText(new QLabel(m_chip)),
      m_update(new QPushButton(this))
{
    setObjectName(QStringLiteral("versionFooter"));
    m_version->setObjectName(QStringLiteral("versionLine"));
    m_version->setText(QStringLiteral("Orvane POS • v") + appVersion);
    m_chip->setObjectName(QStringLiteral("releaseChip"));
    // The chip's room is kept while the release is still being looked up, so the page above doesn't
    // shift when it arrives.
    QSizePolicy chipPlace = m_chip->sizePolicy();
    chipPlace.setRetainSizeWhenHidden(true);
    m_chip->setSizePolicy(chipPlace);
    m_chipText->setObjectName(QStringLiteral("releaseChipText"));
    auto* chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(10, 4, 12, 4);
    chipLayout->setSpacing(6);
    chipLayout->addWidget(m_chipIcon);
    chipLayout->addWidget(m_chipText);
    m_update->setObjectName(QStringLiteral("updateButton"));
    m_update->setProperty("role", QStringLiteral("primary"));
    m_update->setIcon(QIcon(icons::update(18, Qt::white)));
    connect(m_update, &QPushButton::clicked, this, [this] {
        // Read at the click rather than captured, so the update runs for the release known at that
        // moment; if there is none by then, the click does nothing.
        if (const auto release = currentRelease()) {
            runUpdate(this, m_container, *release);
        }
    });

    // One line: the sign-in page must fit a short display with its keypad.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(m_version, 0, Qt::AlignVCenter);
    layout->addWidget(m_chip, 0, Qt::AlignVCenter);
    layout->addWidget(m_update, 0, Qt::AlignVCenter);
    layout->addStretch();

    try {
        // If this read throws, m_releases stays null and currentRelease() answers with nothing, so
        // the rest of the footer needs no special case.
        m_releases = &m_container.read(loginReleaseProvider);
        connect(m_releases, &StateHolderBase::changed, this, &LoginVersionFooterWidget::refresh);
    } catch (const std::exception&) {
        // No cloud to follow the release in (a till without its cloud clients): the version alone.
    }
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &LoginVersionFooterWidget::refresh);
    // A release known before the connection was made sends no change for it, so the first state is
    // drawn here.
    refresh();
}

std::optional<AppRelease> LoginVersionFooterWidget::currentRelease() const
{
    // The QPointer also turns null when the notifier is destroyed, so this is empty then rather
    // than a dangling read.
    return m_releases ? m_releases->release() : std::nullopt;
}

void LoginVersionFooterWidget::refresh()
{
    const std::optional<AppRelease> release = currentRelease();
    m_chip->setVisible(release.has_value());
    // An update without a download address has nothing to run: the chip still announces the newer
    // version, but the button stays hidden.
    m_update->setVisible(release && release->updateAvailable() && !release->downloadUrl.isEmpty());
    // The chip and the button are hidden by now, so the texts they may hold from an earlier
    // release can stay.
    if (!release) {
        return;
    }
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const bool behind = release->updateAvailable();
    const QColor colour = behind ? AppTheme::amber : AppTheme::emerald;
    AppTheme::setStyleProperty(m_chip, "behind", behind);
    AppTheme::setStyleProperty(m_chipText, "behind", behind);
    m_chipIcon->setPixmap(behind ? icons::update(14, colour) : icons::check(14, colour));
    m_chipText->setText(behind ? text(texts::loginUpdateAvailable) + release->latestVersion
                               : text(texts::loginLatestVersion));
    m_update->setText(text(texts::hubUpdateTo) + release->latestVersion);
}

}  // namespace velbay
