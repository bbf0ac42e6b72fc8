/*
 * Shows the update strip and keeps it in step with three holders: the followed release, the
 * dismissal flag and the language. A change in any of them runs refresh, which works out the state
 * from scratch and then sets texts, buttons and colour to match. The buttons do not change the
 * widget directly: closing sets the flag, whose change signal leads back to refresh, while the
 * other two read the release again when clicked.
 */
#include "features/update/ui/update_banner_widget.h"

#include "core/platform/platform_providers.h"
#include "features/update/release_notifier.h"
#include "features/update/ui/update_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace velbay {
namespace {

// Closing the optional banner lasts for the rest of the run; a required release shows regardless.
class BannerDismissal : public StateHolder<bool> {
public:
    BannerDismissal() : StateHolder<bool>(false) {}
    void dismiss() { setValue(true); }
};

// The flag lives in the container rather than in the widget, so a banner built later from the same
// container finds it still set.
const Provider<BannerDismissal> bannerDismissalProvider{"bannerDismissalProvider",
                                                        [](Container&) { return std::make_unique<BannerDismissal>(); }};

}  // namespace

UpdateBanner::UpdateBanner(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_icon(new QLabel(this)),
      m_text(new QLabel(this)),
      m_updateNow(new QPushButton(this)),
      m_copyLink(new QPushButton(this)),
      m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("updateBanner"));
    m_text->setObjectName(QStringLiteral("updateBannerText"));
    m_text->setWordWrap(true);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(20, 20));
    m_updateNow->setObjectName(QStringLiteral("updateNowButton"));
    m_copyLink->setObjectName(QStringLiteral("copyDownloadLinkButton"));
    m_close->setObjectName(QStringLiteral("dismissUpdateButton"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setAutoRaise(true);
    for (QWidget* button :
         {static_cast<QWidget*>(m_updateNow), static_cast<QWidget*>(m_copyLink), static_cast<QWidget*>(m_close)}) {
        button->setCursor(Qt::PointingHandCursor);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(m_icon);
    // The stretch gives the text all spare width and keeps the buttons together at the far end.
    row->addWidget(m_text, 1);
    row->addWidget(m_updateNow);
    row->addWidget(m_copyLink);
    row->addWidget(m_close);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_updateNow, &QPushButton::clicked, this, [this] {
        // Read at the click, so the newest published release is installed rather than the one
        // shown when the banner was built. runUpdate takes its own copy, so a snapshot arriving
        // during the download does not alter it.
        if (const auto release = m_container.read(appReleaseProvider).release()) {
            runUpdate(this, m_container, *release);
        }
    });
    connect(m_copyLink, &QPushButton::clicked, this, &UpdateBanner::copyLink);
    connect(m_close, &QToolButton::clicked, this, [this] { m_container.read(bannerDismissalProvider).dismiss(); });

    connect(&m_container.read(appReleaseProvider), &StateHolderBase::changed, this, &UpdateBanner::refresh);
    connect(&m_container.read(bannerDismissalProvider), &StateHolderBase::changed, this, &UpdateBanner::refresh);
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &UpdateBanner::refresh);
    // The signals report later changes only; this call sets the first state and texts.
    refresh();
}

void UpdateBanner::refresh()
{
    const auto release = m_container.read(appReleaseProvider).release();
    const bool dismissed = m_container.read(bannerDismissalProvider).value();
    m_state = State::hidden;
    // Required is tested first and ignores the dismissal. For a till at 0.2.91, minVersion 0.3.0
    // gives required; minVersion 0.2.0 with latestVersion 0.3.0 gives available, or hidden once
    // dismissed.
    if (release && release->updateRequired()) {
        m_state = State::required;
    } else if (release && release->updateAvailable() && !dismissed) {
        m_state = State::available;
    }
    setVisible(m_state != State::hidden);
    // Past this point a release is certain, since both visible states need one; the code below
    // dereferences it without another test. A hidden banner keeps its old texts, which the next
    // visible refresh replaces.
    if (m_state == State::hidden) {
        return;
    }

    const AppLocalizations& l10n = m_container.read(localeProvider).localizations();
    const bool required = m_state == State::required;
    // paintEvent tints the background with this colour, so the update() at the end is needed to
    // repaint when only the state has changed.
    m_accent = required ? AppTheme::error : AppTheme::amber;
    for (QWidget* accented : std::initializer_list<QWidget*>{m_text, m_updateNow, m_copyLink, m_close}) {
        AppTheme::setStyleProperty(accented, "required", required);
    }
    m_text->setText(required ? l10n(texts::updateRequired)
                             : l10n(texts::updateAvailablePrefix) + release->latestVersion + QLatin1Char('.'));
    m_updateNow->setText(l10n(texts::updateNow));
    m_copyLink->setText(l10n(texts::copyDownloadLink));
    m_close->setToolTip(l10n(texts::cancel));

    // Without an address neither button has anything to work on, so the banner just announces the
    // release.
    const bool downloadable = !release->downloadUrl.isEmpty();
    m_updateNow->setVisible(downloadable);
    m_copyLink->setVisible(downloadable);
    m_close->setVisible(!required);
    setLayoutDirection(l10n.direction());
    update();
}

void UpdateBanner::copyLink()
{
    const auto release = m_container.read(appReleaseProvider).release();
    // The address is checked again here because copyLink reads the current release, not the one
    // refresh last drew.
    if (!release || release->downloadUrl.isEmpty()) {
        return;
    }
    m_container.read(clipboardProvider).setText(release->downloadUrl);
    // The link is copied either way; only the message depends on the banner being on screen.
    if (isVisible()) {
        showSnackBar(this, m_container.read(localeProvider).localizations()(texts::downloadLinkCopied));
    }
}

void UpdateBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor background = m_accent;
    // At 14% opacity, about 36 of 255, the accent is a light wash over whatever lies behind the
    // banner.
    background.setAlphaF(0.14f);
    painter.fillRect(rect(), background);
}

}  // namespace velbay
