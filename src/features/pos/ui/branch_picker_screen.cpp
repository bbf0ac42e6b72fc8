/*
 * Shows the branches a signed-in cashier may open and takes the tapped one through its checks
 * before the session is changed. loadBranches, run by m_loads, hands a guard to fetchBranches,
 * which fills m_branches, and showBranches draws from that state. A tap runs pick, then pickInner,
 * then verifyGeofence where the branch has a geofence, and selectBranch comes last. The coroutines
 * test their guard after an await before they touch the screen again, because it may have gone in
 * the meantime.
 */
#include "features/pos/ui/branch_picker_screen.h"

#include "core/platform/platform_providers.h"
#include "core/repositories/branches_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/auth/till_sign_out.h"
#include "features/pos/branch_choice.h"
#include "features/sync/ui/sync_status_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <cmath>

namespace velbay {
namespace {

// A symbol of the text font, styled by the theme through its object name.
QLabel* glyph(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Whole metres, halves away from zero; a missing distance reads 0.
QString wholeMetres(const std::optional<double>& metres)
{
    return QString::number(static_cast<long long>(std::llround(metres.value_or(0.0))));
}

// Has no button of its own: verifyGeofence closes it when the location check returns.
DialogFrame* checkingLocationDialog(const QString& message)
{
    auto* dialog = new DialogFrame({.width = 320, .margins = {24, 24, 24, 24}});
    auto* layout = new QHBoxLayout;
    layout->setSpacing(16);
    dialog->column()->addLayout(layout);
    layout->addWidget(new SpinnerWidget(28, AppTheme::indigo, dialog));
    auto* text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("checkingLocationMessage"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return dialog;
}

}  // namespace

// The chevron label starts blank. setDirection draws it, so a new tile needs that call before it
// looks complete; showBranches makes it for each tile.
BranchTile::BranchTile(const Branch& branch, QWidget* parent)
    : QFrame(parent),
      m_branch(branch),
      m_name(new QLabel(branch.name, this)),
      m_address(nullptr),
      m_chevron(glyph(QString(), "branchChevron", this))
{
    setObjectName(QStringLiteral("branchTile"));
    setProperty("role", QStringLiteral("card"));
    setCursor(Qt::PointingHandCursor);
    // Lets the tile take focus by Tab as well as by click, so that Return and Space reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(branch.name);

    auto* icon = glyph(QStringLiteral("⌂"), "branchIcon", this);
    icon->setFixedWidth(40);
    m_name->setObjectName(QStringLiteral("branchName"));
    m_name->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    // A missing address and an empty one both leave m_address null, so no blank line takes up
    // space. setDirection has to test the pointer for this reason.
    if (branch.address && !branch.address->isEmpty()) {
        m_address = new QLabel(*branch.address, this);
        m_address->setObjectName(QStringLiteral("branchAddress"));
        m_address->setProperty("role", QStringLiteral("muted"));
        m_address->setWordWrap(true);
        texts->addWidget(m_address);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    layout->addWidget(m_chevron);
}

void BranchTile::setDirection(Qt::LayoutDirection direction)
{
    // Drawn, not a text: "‹" and "›" are mirrored by the text engine in a right-to-left line.
    m_chevron->setPixmap(icons::chevron(22, AppTheme::mutedText, direction));
    alignToStart(m_name, direction);
    if (m_address != nullptr) {
        alignToStart(m_address, direction);
    }
}

// The tap counts on release and only inside the card, so a press can still be called off by
// sliding away before letting go.
void BranchTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
    QFrame::mouseReleaseEvent(event);
}

// Return, the keypad's Enter and Space do what a tap does and end here. Other keys go on to the
// base class, so that keys such as Escape can still reach the widgets above.
void BranchTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    QFrame::keyPressEvent(event);
}

QString GeofenceBlockedDialog::message(const GeofenceCheck& result, const Branch& branch, bool isArabic)
{
    const AppLocalizations& text = AppLocalizations::of(isArabic ? AppLanguage::Arabic : AppLanguage::English);
    switch (result.outcome) {
    // With a distance of 149.5 and a radius of 100 the sentence reads 150 and 100. The ok outcome
    // shares the unavailable text below, but verifyGeofence returns before it would open this
    // dialog for ok.
    case GeofenceOutcome::outside:
        return text(texts::geofenceTooFarStart) + branch.name + text(texts::geofenceTooFarDistance) +
               wholeMetres(result.distanceM) + text(texts::geofenceTooFarAllowed) + wholeMetres(result.radiusM) +
               text(texts::geofenceTooFarEnd);
    case GeofenceOutcome::denied:
        return text(texts::geofenceDenied);
    case GeofenceOutcome::ok:
    case GeofenceOutcome::unavailable:
        break;
    }
    return text(texts::geofenceUnavailable);
}

GeofenceBlockedDialog::GeofenceBlockedDialog(const GeofenceCheck& result, const Branch& branch, bool isArabic,
                                             Location& location)
    : DialogFrame({.width = 420, .spacing = 16})
{
    const AppLocalizations& text = AppLocalizations::of(isArabic ? AppLanguage::Arabic : AppLanguage::English);
    setMaximumWidth(560);
    setLayoutDirection(text.direction());

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    auto* icon = glyph(QStringLiteral("⊘"), "locationOffIcon", content);
    auto* title = new QLabel(text(texts::geofenceBlockedTitle), content);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* body = new QLabel(message(result, branch, isArabic), content);
    body->setObjectName(QStringLiteral("dialogMessage"));
    body->setWordWrap(true);
    contentLayout->addWidget(icon);
    contentLayout->addWidget(title);
    contentLayout->addWidget(body);

    // A cashier who is merely outside the radius gets no steps, since the location was found and
    // the settings would change nothing.
    if (result.outcome == GeofenceOutcome::denied || result.outcome == GeofenceOutcome::unavailable) {
        auto* heading = new QLabel(text(texts::turnOnLocationHeading), content);
        heading->setObjectName(QStringLiteral("turnOnLocationHeading"));
        contentLayout->addWidget(heading);
        const TextPair* steps[] = {&texts::turnOnLocationStep1, &texts::turnOnLocationStep2,
                                   &texts::turnOnLocationStep3, &texts::turnOnLocationStep4};
        int number = 1;
        for (const TextPair* step : steps) {
            auto* line = new QLabel(QStringLiteral("%1. ").arg(number++) + text(*step), content);
            line->setObjectName(QStringLiteral("turnOnLocationStep"));
            line->setWordWrap(true);
            contentLayout->addWidget(line);
        }
        auto* settings = new QPushButton(QStringLiteral("⚙  ") + text(texts::openLocationSettings), content);
        settings->setObjectName(QStringLiteral("openLocationSettingsButton"));
        // Holds the caller's Location by reference, so that object has to outlive the dialog.
        // verifyGeofence passes the one from the container.
        connect(settings, &QPushButton::clicked, this, [&location] {
            // Settings that cannot be opened leave the cashier on the dialog with its steps.
            try {
                location.openSettings();
            } catch (...) {
            }
        });
        auto* settingsRow = new QHBoxLayout;
        settingsRow->addWidget(settings);
        settingsRow->addStretch();
        contentLayout->addLayout(settingsRow);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of content here, which is why content was made without a
    // parent.
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("role", QStringLiteral("plain"));
    // The scroll area asks only for what its content needs, so a short message keeps the dialog small.
    content->adjustSize();
    // Content 180 high gives a minimum of 180. Content 600 high gives 420, and the rest is reached
    // by scrolling.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 420));

    column()->addWidget(scroll, 1);
    addAnswerButton(text(texts::cancel), "refuseButton", false);
    addAnswerButton(QStringLiteral("↻  ") + text(texts::checkAgain), "checkAgainButton", true, ButtonRole::Primary);
}

// m_loads is declared last in the class, so it is destroyed first, while the tile list and the
// branch state used by its callback still exist. Keep it last when adding members.
BranchPickerScreen::BranchPickerScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_logOutButton(new QToolButton(this)),
      m_subtitle(new QLabel(this)),
      m_listPage(new QWidget),
      m_listLayout(new QVBoxLayout),
      m_loads(this, [this](BuildScope& scope) { loadBranches(scope); })
{
    setObjectName(QStringLiteral("BranchPickerScreen"));

    m_logOutButton->setObjectName(QStringLiteral("logOutButton"));
    m_logOutButton->setText(QStringLiteral("⏻"));
    connect(m_logOutButton, &QToolButton::clicked, this, [this] { signOut(); });
    m_topBar->addAction(m_logOutButton);
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* syncRow = new QHBoxLayout;
    syncRow->addStretch();
    syncRow->addWidget(new SyncStatusWidget(container, this));

    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setProperty("role", QStringLiteral("muted"));
    m_subtitle->setWordWrap(true);

    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    auto* listHolder = new QVBoxLayout(m_listPage);
    listHolder->setContentsMargins(0, 0, 0, 0);
    listHolder->addLayout(m_listLayout);
    // The stretch sits in the outer layout, after m_listLayout. Tiles appended later therefore
    // stay above it, and a short list keeps to the top.
    listHolder->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("branchList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_listPage);
    scroll->setProperty("role", QStringLiteral("plain"));

    // No branch to pick is a dead end like a failed load: both offer the retry.
    m_page = new StatePage(scroll, this);
    m_page->setErrorIcon(glyph(QStringLiteral("⚠"), "branchesErrorIcon", m_page));
    m_page->errorMessage()->setObjectName(QStringLiteral("errorMessage"));
    // A retry goes through m_loads like a change of the session, so it gets a scope and guard of
    // its own instead of a bare call to fetchBranches.
    m_retryButton = m_page->addRetry([this] { m_loads.rebuild(); });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 24);
    body->setSpacing(12);
    body->addLayout(syncRow);
    body->addWidget(m_subtitle);
    body->addWidget(m_page, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addLayout(body, 1);

    // Comes after the widgets are built, because a load calls showBranches, which writes to
    // m_page. The dependency makes a change of the session load the list again.
    m_loads.dependOn(container.read(posSessionProvider));
    m_loads.rebuild();
}

void BranchPickerScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::pickBranchTitle));
    m_logOutButton->setToolTip(text(texts::logOut));
    m_subtitle->setText(text(texts::pickBranchSubtitle));
    m_retryButton->setText(text(texts::retry));
    // The error text and the direction of the tiles depend on the language, so the current state
    // is drawn again. Nothing is fetched for it.
    showBranches();
}

void BranchPickerScreen::loadBranches(BuildScope& scope)
{
    // Puts the page into its loading state at once, so the former list cannot be tapped while the
    // new one is on its way. The old tiles are kept for the comparison in showBranches.
    m_branches = AsyncValue<QList<Branch>>::loading();
    showBranches();
    const PosSession& session = container().read(posSessionProvider).value();
    // The ids are taken by value into the coroutine, since the session behind this reference may
    // change while the query is awaited.
    fetchBranches(session.tenantId, session.branchIds, Guard(&scope));
}

QCoro::Task<void> BranchPickerScreen::fetchBranches(QString tenantId, QStringList allowedIds, Guard alive)
{
    AsyncValue<QList<Branch>> loaded;
    try {
        const QList<Branch> active = co_await container().read(branchesRepositoryProvider).listActive(tenantId);
        // A load whose guard has ended drops its result, and the catch below does the same for an
        // error. Without this a late reply could write to a screen that is gone or over a newer
        // load.
        if (!alive) {
            co_return;
        }
        loaded = AsyncValue<QList<Branch>>::ready(branchesOpenTo(active, allowedIds));
    } catch (const std::exception& error) {
        if (!alive) {
            co_return;
        }
        loaded = AsyncValue<QList<Branch>>::failed(QString::fromUtf8(error.what()));
    }
    m_branches = loaded;
    showBranches();
}

void BranchPickerScreen::showBranches()
{
    const AppLocalizations& text = l10n();
    if (m_branches.isLoading()) {
        m_page->setState(StatePage::State::loading);
        return;
    }
    // The order matters: data is read only once loading and failure are ruled out, since the ||
    // stops at hasFailed.
    if (m_branches.hasFailed() || m_branches.data->isEmpty()) {
        m_page->errorMessage()->setText(
            text(m_branches.hasFailed() ? texts::branchesLoadFailed : texts::noActiveBranches));
        m_page->setState(StatePage::State::error);
        return;
    }
    m_page->setState(StatePage::State::content);
    // Compares by position: A, B against B, A counts as different and rebuilds the whole list. An
    // equal list keeps its tiles, so a mere change of language does not lose the keyboard focus.
    bool same = m_tiles.size() == m_branches.data->size();
    for (int i = 0; same && i < m_tiles.size(); ++i) {
        same = m_tiles[i]->branch() == m_branches.data->at(i);
    }
    if (!same) {
        // Deleting a widget also takes it out of its layout, but the pointers in m_tiles would
        // dangle, hence the clear that follows.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        for (const Branch& branch : *m_branches.data) {
            auto* tile = new BranchTile(branch, m_listPage);
            // The branch is captured by value, because m_branches can be replaced while the tile
            // lives. The returned task is not awaited: it starts at once and runs on by itself, so
            // pick has to report failures on its own.
            connect(tile, &BranchTile::tapped, this, [this, branch] { pick(branch); });
            m_listLayout->addWidget(tile);
            m_tiles.append(tile);
        }
    }
    // Runs for kept tiles too, as the language may have changed without the list changing.
    for (BranchTile* tile : m_tiles) {
        tile->setDirection(text.direction());
    }
}

// Wraps pickInner so that one pick runs at a time. Refusal, cancel, success and a std::exception
// all come to the reset after the try, so the tiles answer again in each case if the screen is
// still there. The branch comes by value because its tile may be deleted during the checks.
QCoro::Task<void> BranchPickerScreen::pick(Branch branch)
{
    if (m_picking) {
        co_return;
    }
    const Guard alive = guard();
    m_picking = true;
    try {
        co_await pickInner(std::move(branch));
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::branchOpenFailed), std::chrono::seconds(6), SnackBarTone::error);
        }
    }
    if (alive) {
        m_picking = false;
    }
}

QCoro::Task<void> BranchPickerScreen::pickInner(Branch branch)
{
    const Guard alive = guard();
    // A copy kept in the coroutine, so the ids stay valid for the whole query even if the session
    // changes.
    const PosSession session = container().read(posSessionProvider).value();
    const std::vector<ShiftRow> open =
        co_await container().read(shiftsRepositoryProvider).openShiftsForCashier(session.cashierId, session.tenantId);
    if (!alive) {
        co_return;
    }
    // Comes before the geofence, so a cashier who is refused here does not first wait for a
    // location check.
    if (hasShiftOpenElsewhere(open, branch.id)) {
        // The refusal of a branch while the cashier's shift is still open at another one.
        const AppLocalizations& text = l10n();
        const MessageDialogOptions refusal{.action = true};
        co_await showMessageDialog(this, text(texts::openShiftElsewhereTitle), text(texts::openShiftElsewhereMessage),
                                   text(texts::ok), refusal);
        co_return;
    }
    if (branch.hasGeofence()) {
        const bool inside = co_await verifyGeofence(branch, l10n().isArabic());
        if (!alive || !inside) {
            co_return;
        }
    }
    container().read(posSessionProvider).selectBranch(branch.id, branch.name);
    // Tested again without an await in between: selectBranch changes the session, and a listener
    // may close this screen during that call.
    if (alive) {
        emit branchChosen();
    }
}

// Repeats the check until it comes out ok, which returns true, or the cashier gives up, which
// returns false. For example outside, then "Check again", then ok makes two checks and one refusal
// dialog. The radius is read from the same branch copy in each round.
QCoro::Task<bool> BranchPickerScreen::verifyGeofence(Branch branch, bool isArabic)
{
    const Guard alive = guard();
    Location& location = container().read(locationProvider);
    Clock& clock = container().read(clockProvider);
    // The language is the one passed in at the start, so each round of the loop speaks the same
    // one.
    const AppLocalizations& text = AppLocalizations::of(isArabic ? AppLanguage::Arabic : AppLanguage::English);
    while (true) {
        // Also covers a screen that went away while the refusal dialog of the previous round was
        // up.
        if (!alive) {
            co_return false;
        }
        // Held up while the check runs, closed by this flow; not awaited.
        const QPointer<DialogFrame> checking(checkingLocationDialog(text(texts::checkingLocation)));
        // The cashier cannot wave this dialog away, as there is nothing to decide until the check
        // returns.
        const ModalOptions working{.dismissible = false};
        showModal(this, checking, Modal::Kind::Dialog, working);
        const GeofenceCheck result = co_await checkBranchGeofenceWithin(branch, location, clock);
        if (!alive) {
            co_return false;
        }
        // The dialog may have been deleted during the check. The QPointer is null then, and there
        // is nothing left to answer.
        if (checking) {
            Modal::of(checking)->answer(std::nullopt);
        }
        if (result.outcome == GeofenceOutcome::ok) {
            co_return true;
        }
        const std::optional<bool> again = co_await showModal(
            this, new GeofenceBlockedDialog(result, branch, isArabic, location), Modal::Kind::Dialog);
        // Closing the dialog without an answer gives an empty optional, which counts as a cancel
        // just as false does.
        if (again != true) {
            co_return false;
        }
    }
}

QCoro::Task<void> BranchPickerScreen::signOut()
{
    const Guard alive = guard();
    const AppLocalizations& text = l10n();
    const std::optional<bool> answer =
        co_await showConfirmDialog(this, text(texts::logOutQuestion), text(texts::logOutExplanation),
                                   text(texts::logOutConfirm), text(texts::cancel));
    // A dialog closed without an answer leaves the cashier signed in, the same as a cancel.
    if (!alive || answer != true) {
        co_return;
    }
    container().read(tillSignOutProvider).signOut();
    // Signing out may take the screen down through its listeners, so the signal goes out only if
    // the screen is still there.
    if (alive) {
        emit signedOut();
    }
}

}  // namespace velbay
