/*
 * Asks for a reason and a manager's PIN, and hands the approval back to the coroutine that opened
 * the dialog. Key presses collect in m_digits, and the last one starts attempt(), which loads the
 * branch's users, has the PIN verified and then answers the modal, shows an error or starts a
 * lockout. m_error, m_lockSeconds, m_busy and the digits are the whole visible state: code that
 * changes them calls refresh() to redraw from them. The modal's answer runs closed(), which stops
 * the countdown and ends the lifetime that attempt() checks after each wait.
 */
#include "features/auth/ui/manager_override_dialog.h"

#include "core/platform/platform_providers.h"
#include "core/repositories/users_repository.h"
#include "core/session/approval_lockout.h"
#include "core/session/branch_users_notifier.h"
#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "features/auth/ui/pin_pad_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velbay {

QCoro::Task<std::optional<ManagerOverrideResult>> showManagerOverrideModal(QWidget* anchor, Container& container,
                                                                           std::optional<QString> reasonHint,
                                                                           QString permission, QString title)
{
    auto* content = new ManagerOverrideModal(container, std::move(title), std::move(permission), std::move(reasonHint));
    // Taken when the modal answers: the dialog is deleted with the modal soon after.
    std::optional<ManagerOverrideResult> result;
    // The callback writes into a local of this coroutine by reference. That holds because the
    // coroutine stays suspended in the co_await below, and its frame alive, until the modal is
    // done.
    const ModalOptions approving{.dismissible = false, .onAnswer = [content, &result](std::optional<bool> answer) {
                                     // Cancel answers with nullopt, which is not equal to true, so
                                     // the caller gets an empty result.
                                     if (answer == true) {
                                         result = content->result();
                                     }
                                     content->closed();
                                 }};
    auto asking = showModal(anchor, content, Modal::Kind::Dialog, approving);
    // The answer callback has filled the result by the time this resumes; the dialog itself must
    // not be touched from here on.
    co_await std::move(asking);
    co_return result;
}

ManagerOverrideModal::ManagerOverrideModal(Container& container, QString title, QString permission,
                                           std::optional<QString> reasonHint, QWidget* parent)
    : DialogFrame({.title = std::move(title), .wrapTitle = true, .width = 360, .fixedWidth = true, .spacing = 10},
                  parent),
      m_container(container),
      m_permission(std::move(permission)),
      m_open(new Lifetime(this)),
      m_handOver(new QLabel(this)),
      m_reasonLabel(new QLabel(this)),
      m_reason(new QPlainTextEdit(this)),
      m_dots(new PinDotsWidget(14, false, this)),
      m_errorLabel(new QLabel(this)),
      m_lockLabel(new QLabel(this)),
      m_messages(new QWidget(this)),
      m_keypad(new PinKeypadWidget(64, 22, this)),
      m_cancel(new QPushButton(this))
{
    m_handOver->setObjectName(QStringLiteral("handOver"));
    m_handOver->setProperty("role", QStringLiteral("muted"));
    m_handOver->setWordWrap(true);

    m_reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    m_reasonLabel->setBuddy(m_reason);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPlaceholderText(reasonHint.value_or(QString()));
    m_reason->setTabChangesFocus(true);
    // Two lines of text; more scroll.
    const int lineHeight = QFontMetrics(m_reason->font()).lineSpacing();
    // The height follows the font: with a line spacing of 17 the field is 2 * 17 + 24 = 58 high.
    m_reason->setFixedHeight(2 * lineHeight + 24);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &ManagerOverrideModal::refresh);

    m_errorLabel->setObjectName(QStringLiteral("approvalError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_lockLabel->setObjectName(QStringLiteral("approvalLock"));
    m_lockLabel->setAlignment(Qt::AlignCenter);
    m_lockLabel->setWordWrap(true);

    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // There is no modal to answer when the dialog is not shown inside one, hence the check.
        if (Modal* modal = Modal::of(this)) {
            modal->answer(std::nullopt);
        }
    });
    connect(m_keypad, &PinKeypadWidget::digitPressed, this, &ManagerOverrideModal::press);
    connect(m_keypad, &PinKeypadWidget::backspacePressed, this, &ManagerOverrideModal::backspace);
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &ManagerOverrideModal::retranslate);

    QVBoxLayout* layout = column();
    layout->addWidget(m_handOver);
    layout->addWidget(m_reasonLabel);
    layout->addWidget(m_reason);
    // The dots and the messages share one place: a message stands where the dots were (they are empty
    // then) until the next key, and nothing below moves.
    m_messages->setObjectName(QStringLiteral("approvalMessages"));
    auto* messages = new QGridLayout(m_messages);
    messages->setContentsMargins(0, 0, 0, 0);
    // All three widgets go into cell 0, 0 and so lie on top of each other; refresh() shows one of
    // them at a time.
    messages->addWidget(m_dots, 0, 0, Qt::AlignCenter);
    messages->addWidget(m_errorLabel, 0, 0);
    messages->addWidget(m_lockLabel, 0, 0);
    layout->addWidget(m_messages);
    layout->addWidget(m_keypad, 0, Qt::AlignHCenter);
    buttonRow()->addWidget(m_cancel);

    retranslate();
}

ManagerOverrideModal::~ManagerOverrideModal() = default;

void ManagerOverrideModal::retranslate()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    m_handOver->setText(text(texts::approvalHandOver));
    m_reasonLabel->setText(text(texts::approvalReason));
    m_cancel->setText(text(texts::cancel));
    // The error and lock texts depend on the language too, and refresh() is what builds them.
    refresh();
}

std::optional<QString> ManagerOverrideModal::errorText() const
{
    if (!m_error) {
        return std::nullopt;
    }
    // m_error points at a text entry rather than holding a finished string, so a message already
    // on screen follows a change of language.
    return m_container.read(localeProvider).localizations()(*m_error);
}

void ManagerOverrideModal::refresh()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const bool locked = m_lockSeconds.has_value();
    // The dots are counted from the digits each time, so clearing m_digits and refreshing is
    // enough to empty them.
    m_dots->setCount(enteredDigits());
    m_errorLabel->setText(m_error ? text(*m_error) : QString());
    m_errorLabel->setVisible(m_error != nullptr);
    m_lockLabel->setText(locked ? text(texts::approvalLockedBefore) + QString::number(*m_lockSeconds) +
                                      text(texts::approvalLockedAfter)
                                : QString());
    m_lockLabel->setVisible(locked);
    // An error and a lock do not meet: press() clears m_error before attempt() runs, and attempt()
    // sets no error on the path to startLockout().
    m_dots->setVisible(m_error == nullptr && !locked);
    // The keypad, backspace included, also goes off once the PIN is complete, because attempt()
    // starts with the last digit.
    const bool keypadOn = !locked && !m_busy && enteredDigits() < kPinLength;
    m_keypad->setDigitsEnabled(keypadOn);
    m_keypad->setBackspaceEnabled(keypadOn);
    m_reason->setEnabled(!locked && !m_busy);
    m_cancel->setEnabled(!m_busy);
}

void ManagerOverrideModal::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Two lines: the longest message ("Wrong PIN or insufficient permission.") wraps at the dialog's width.
    m_errorLabel->ensurePolished();
    m_messages->setFixedHeight(
        std::max(m_dots->sizeHint().height(), 2 * QFontMetrics(m_errorLabel->font()).lineSpacing()));
    // On a short screen (1024 x 600) the keys shrink until the whole dialog fits the window, as on the PIN
    // screen; the modal takes the dialog's new height. A dialog has no page to scroll, so its keys may go
    // down to a button's height.
    const int room = window()->height() - Modal::kDialogInset;
    // What the dialog needs apart from its keypad. If the dialog wants 640 with a 300 high keypad,
    // the rest is 340, and a room of 560 leaves 220 for the keys.
    const int rest = sizeHint().height() - m_keypad->sizeHint().height();
    m_keypad->fitHeight(room - rest, AppTheme::buttonMinHeight);
}

void ManagerOverrideModal::press(int digit)
{
    // The same conditions disable the keypad in refresh(); they are repeated here so that a press
    // arriving by another way cannot lengthen the PIN or disturb a running check.
    if (m_lockSeconds || m_busy || enteredDigits() >= kPinLength || digit < 0 || digit > 9) {
        return;
    }
    m_digits.append(digit);
    // The next key takes the message away and brings the dots back in its place.
    m_error = nullptr;
    // Drawn before the attempt, so that the last digit's dot is counted too.
    refresh();
    if (enteredDigits() == kPinLength) {
        // Nobody awaits the returned task: QCoro starts it at once and it runs on by itself, so
        // attempt() has to deal with its own failures.
        attempt();
    }
}

void ManagerOverrideModal::backspace()
{
    if (m_lockSeconds || m_busy || m_digits.isEmpty()) {
        return;
    }
    m_digits.removeLast();
    m_error = nullptr;
    refresh();
}

QCoro::Task<void> ManagerOverrideModal::attempt()
{
    const QString reason = m_reason->toPlainText().trimmed();
    // Without a reason the PIN is not checked at all. The digits are dropped, so the PIN has to be
    // typed again once a reason is there.
    if (reason.isEmpty()) {
        m_error = &texts::approvalReasonRequired;
        m_digits.clear();
        refresh();
        co_return;
    }
    // Set before the first wait: until it is cleared, the keys, the reason field and Cancel are
    // off, so the inputs cannot change under the check.
    m_busy = true;
    refresh();
    // The dialog may be gone when a wait ends. The guard and the copies of the reason, PIN and
    // permission live in the coroutine's frame, so they can be used without touching a member.
    const Guard open(m_open);
    Container& c = m_container;
    QString pin;
    for (const int digit : std::as_const(m_digits)) {
        // Digits are joined as text, which keeps leading zeros: 0, 4, 2, 7 gives "0427", not 427.
        pin += QString::number(digit);
    }
    const QString permission = m_permission;

    std::optional<OverrideApproval> approval;
    std::optional<int> lockedFor;
    bool broke = false;
    try {
        const QList<BranchUser> staff =
            co_await whenReady(c.read(branchUsersProvider), c.read(clockProvider), kUsersLoadTimeoutMs, *m_open);
        // Stops before the PIN is verified, so a dialog closed while the users were loading does
        // not spend an attempt.
        if (!open) {
            co_return;
        }
        approval = co_await c.read(usersRepositoryProvider).verifyManagerPin(pin, permission, staff);
    } catch (const OverrideLockedOut& locked) {
        // Only noted here: starting the lockout changes members, which has to wait for the check
        // of the guard after the try.
        lockedFor = locked.secondsLeft();
    } catch (...) {
        // The branch users did not load or the device store failed: no strike is counted for that.
        broke = true;
    }
    if (!open) {
        co_return;
    }
    if (lockedFor) {
        startLockout(*lockedFor);
        co_return;
    }
    if (approval) {
        // Stored before the answer, because the modal's callback reads result() while answering.
        // The dialog stays busy, so no key gets in as it closes.
        m_result = ManagerOverrideResult{*approval, reason, pin};
        if (Modal* modal = Modal::of(this)) {
            modal->answer(true);
        }
        co_return;
    }
    // An empty approval without an exception means that the PIN did not approve this permission;
    // an exception gets the general message, so that a manager is not told the PIN was wrong when
    // it was not judged.
    m_error = broke ? &texts::somethingWentWrong : &texts::approvalWrongPin;
    m_digits.clear();
    m_busy = false;
    refresh();
}

void ManagerOverrideModal::startLockout(int seconds)
{
    m_lockSeconds = seconds;
    m_digits.clear();
    // attempt() returns right after this call, so the busy state it set is cleared here; from now
    // on m_lockSeconds keeps the keys off, while Cancel works again.
    m_busy = false;
    m_countdown = m_container.read(clockProvider).startTimer(1000, true, [this] { tick(); });
    refresh();
}

void ManagerOverrideModal::tick()
{
    // A tick that arrives after the lock has ended changes nothing.
    if (!m_lockSeconds) {
        return;
    }
    // Gives the seconds still to go, or nothing once the lock is over; the empty value is what
    // turns the keys back on in refresh().
    m_lockSeconds = approval_lockout::countdownTick(m_lockSeconds);
    if (!m_lockSeconds) {
        m_error = nullptr;
        // This runs inside the timer's own tick: it is stopped now and deleted once the tick is over.
        m_spentCountdown = std::move(m_countdown);
        // Queued, so it runs from the event loop after the tick has returned. With the dialog as
        // its context, the call is dropped if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { m_spentCountdown.reset(); }, Qt::QueuedConnection);
    }
    refresh();
}

void ManagerOverrideModal::closed()
{
    // Runs for every answer, approval or not. Ending the lifetime is what makes a suspended
    // attempt() return without touching the dialog.
    m_countdown.reset();
    m_open->end();
}

}  // namespace velbay
