/*
 * Builds the page on which a cashier types the opening cash, and runs the coroutine that opens the
 * shift. Keypad keys update the amount, while a change of the signed-in actor switches the page
 * between keypad and cashless note. Pressing the button first checks the branch through the
 * session guard and only then asks the shifts repository to open. Success is announced by a
 * signal; a block, a refusal and any other failure each have their own message. The coroutine may
 * outlive the screen, so after each wait it tests its guard before touching a member.
 */
#include "features/shift/ui/open_shift_screen.h"

#include "core/cloud/shift_remote.h"
#include "core/device/device_id.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_guard.h"
#include "core/utils/money_entry.h"
#include "features/auth/ui/session_blocked_dialog.h"
#include "features/shift/shift_opening.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/centred_page.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/money_numpad_widget.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kOpenBodyMaxWidth = 480;
constexpr int kOpenButtonHeight = 64;

}  // namespace

OpenShiftScreen::OpenShiftScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_amountLabel(new QLabel),
      m_amountValue(new QLabel),
      m_cashlessNote(new QLabel),
      m_numpad(new MoneyNumpad),
      m_openButton(new QPushButton)
{
    setObjectName(QStringLiteral("OpenShiftScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("openingCashCard"));
    card->setProperty("role", QStringLiteral("card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(20, 16, 20, 16);
    m_amountLabel->setParent(card);
    m_amountLabel->setObjectName(QStringLiteral("openingCashLabel"));
    m_amountValue->setParent(card);
    m_amountValue->setObjectName(QStringLiteral("openingCashAmount"));
    cardRow->addWidget(m_amountLabel);
    cardRow->addStretch();
    cardRow->addWidget(m_amountValue);
    column->addWidget(card);

    m_cashlessNote->setParent(body);
    m_cashlessNote->setObjectName(QStringLiteral("cashlessNote"));
    m_cashlessNote->setProperty("role", QStringLiteral("muted"));
    m_cashlessNote->setAlignment(Qt::AlignCenter);
    m_cashlessNote->setWordWrap(true);
    // The note and the keypad both take stretch 1; showActor() leaves just one of them visible,
    // and that one fills the height between card and button.
    column->addWidget(m_cashlessNote, 1);
    m_numpad->setParent(body);
    column->addWidget(m_numpad, 1);

    m_openButton->setParent(body);
    m_openButton->setObjectName(QStringLiteral("openShiftButton"));
    m_openButton->setProperty("role", QStringLiteral("primary"));
    m_openButton->setFixedHeight(kOpenButtonHeight);
    column->addWidget(m_openButton);
    setBody(m_topBar, centredPage(body, kOpenBodyMaxWidth, {16, 16, 16, 16}));

    // The amount is held as piastres and each key derives the next amount from it, so the label is
    // output only and is never parsed back.
    connect(m_numpad, &MoneyNumpad::keyPressed, this, [this](const QString& key) {
        m_amount = MoneyEntry::apply(m_amount, key);
        showAmount();
    });
    connect(m_openButton, &QPushButton::clicked, this, [this] { confirm(); });
    // The actor can change while the page is up; the direct call below covers the one already
    // signed in, for whom no change is signalled.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &OpenShiftScreen::showActor);
    showActor();
}

void OpenShiftScreen::retranslate()
{
    m_topBar->setTitle(l10n()(texts::hubOpenShift));
    m_amountLabel->setText(l10n()(texts::openingCash));
    m_cashlessNote->setText(l10n()(texts::cashlessShiftNote));
    m_openButton->setText(l10n()(texts::openShiftAction));
    // The amount is formatted for the current language, so it has to be written again along with
    // the texts.
    showAmount();
}

void OpenShiftScreen::showActor()
{
    const bool cashless = isCashless(container().read(currentActorProvider).value());
    m_cashlessNote->setVisible(cashless);
    m_numpad->setVisible(!cashless);
    showAmount();
}

void OpenShiftScreen::showAmount()
{
    const bool cashless = isCashless(container().read(currentActorProvider).value());
    // A cashless actor sees 0 while m_amount keeps what was typed, so the typed sum returns if the
    // actor changes back.
    m_amountValue->setText(formatMoney(cashless ? 0 : m_amount, languageTag(l10n().language())));
}

void OpenShiftScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_openButton->setEnabled(!busy);
}

QCoro::Task<void> OpenShiftScreen::confirm()
{
    // A second tap while an opening is under way ends here, so one screen never runs two openings
    // at once.
    if (m_busy) {
        co_return;
    }
    const Guard alive = guard();
    setBusy(true);
    // The opening goes on after the screen has gone, so past this point it reads the screen only while alive.
    Container& c = container();
    // Kept for a screen that goes away during the branch check: 500 typed, tapped and left opens
    // with 500, whereas a screen still shown gives its latest amount.
    const Piastres typedAtTap = m_amount;
    // The outcome is carried out of the handlers in these two variables because C++ forbids
    // co_await inside a catch block, and the refusal dialog has to be awaited.
    std::optional<QString> refusal;
    bool failed = false;
    try {
        // One copy of the session serves both the check and the opening, so the branch checked is
        // the branch opened even if the session changes in between.
        const PosSession session = c.read(posSessionProvider).value();
        const QString deviceId = c.read(deviceIdProvider).id();
        const SessionCheck check =
            co_await c.read(sessionGuardProvider).precheckBranch(session.branchId, deviceId, session.tenantId);
        if (check.blocked) {
            if (alive) {
                // The screen can also go while this dialog is open, hence the second test before
                // the button is enabled again.
                co_await showSessionBlockedDialog(this, check, l10n().isArabic());
                if (alive) {
                    setBusy(false);
                }
            }
            co_return;
        }
        // The amount of this moment: the keypad stays live while the branch is checked.
        const Piastres openingFloat =
            isCashless(c.read(currentActorProvider).value()) ? 0 : (alive ? m_amount : typedAtTap);
        co_await c.read(shiftsRepositoryProvider).openShift(deviceId, openingFloat, session);
        if (!alive) {
            co_return;
        }
        // Busy is cleared before the signal, and nothing touches the screen after it, so a slot is
        // free to replace the screen.
        setBusy(false);
        emit shiftOpened();
        co_return;
    } catch (const ShiftOpenException& error) {
        refusal = error.code();
    } catch (...) {
        failed = true;
    }
    // With the screen gone there is nowhere to show a refusal or an error, so both end silently.
    if (!alive) {
        co_return;
    }
    if (refusal) {
        const AppLocalizations& text = l10n();
        const MessageDialogOptions options{
            .icon = icons::lock, .iconName = "openShiftFailedLock", .dismissible = false, .action = true};
        // Named first: GCC 12 destroys a temporary inside a co_await expression twice.
        const QString title = text(texts::openShiftFailedTitle);
        const QString message = text(shiftErrorMessage(*refusal));
        const QString button = text(texts::openShiftFailedOk);
        co_await showMessageDialog(this, title, message, button, options);
        if (!alive) {
            co_return;
        }
    }
    // Reached only after the refusal dialog has closed, so the button stays disabled while the
    // dialog is up.
    setBusy(false);
    if (failed) {
        showError();
    }
}

}  // namespace velbay
