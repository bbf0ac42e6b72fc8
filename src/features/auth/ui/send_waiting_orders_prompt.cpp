/*
 * Runs a PIN panel docked at the side of the main window, so that the screen beside it stays
 * usable. The renewal object drives it: pinWanted opens the panel and pinSettled hides it. Taps
 * collect in m_digits, and the one that completes the PIN starts send(), which passes it to the
 * renewal and then either hides the panel or shows why it was refused. Changes of state end in
 * refresh(), which sets the dots, the message and the enabled keys from m_digits, m_error and
 * m_busy.
 */
#include "features/auth/ui/send_waiting_orders_prompt.h"

#include "features/auth/cloud_session_renewal.h"
#include "features/auth/ui/pin_pad_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// Picks one of three messages, with the wrong PIN as the fallback for a status neither test
// recognises. The exception is built only to put the status to the sign-in service's own test. The
// caller keeps the address of the result, so this must return a lasting text and never a
// temporary.
const TextPair& sendWaitingRefusalText(const QString& status)
{
    if (status == pin_sign_in::kOtherCashier) {
        return texts::sendWaitingOtherCashier;
    }
    if (SignInService::mayAskCachedStaff(PinSignInException(status, QString()))) {
        return texts::sendWaitingUnreachable;
    }
    return texts::sendWaitingWrongPin;
}

}  // namespace

SendWaitingOrdersPrompt::SendWaitingOrdersPrompt(Container& container, QMainWindow* window)
    : QFrame(window),
      m_container(container),
      m_renewal(container.read(cloudSessionRenewalProvider)),
      m_window(window),
      m_dock(new QDockWidget(window)),
      m_title(new QLabel(this)),
      m_explanation(new QLabel(this)),
      m_dots(new PinDotsWidget(14, false, this)),
      m_errorLabel(new QLabel(this)),
      m_keypad(new PinKeypadWidget(PinKeypadWidget::kSmallestKey, 18, this)),
      m_later(new QPushButton(this))
{
    setObjectName(QStringLiteral("dialog"));
    setFixedWidth(320);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    m_explanation->setProperty("role", QStringLiteral("muted"));
    m_explanation->setWordWrap(true);
    m_errorLabel->setObjectName(QStringLiteral("sendWaitingError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_later->setObjectName(QStringLiteral("laterButton"));
    m_later->setMinimumHeight(AppTheme::buttonMinHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_keypad, 0, Qt::AlignHCenter);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_later);
    layout->addLayout(actions);

    connect(m_keypad, &PinKeypadWidget::digitPressed, this, &SendWaitingOrdersPrompt::press);
    connect(m_keypad, &PinKeypadWidget::backspacePressed, this, &SendWaitingOrdersPrompt::backspace);
    connect(m_later, &QPushButton::clicked, this, &SendWaitingOrdersPrompt::close);
    // The panel is opened and closed by these signals; it never asks the renewal whether a PIN is
    // needed.
    connect(&m_renewal, &CloudSessionRenewal::pinWanted, this, &SendWaitingOrdersPrompt::open);
    connect(&m_renewal, &CloudSessionRenewal::pinSettled, this, &SendWaitingOrdersPrompt::close);
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &SendWaitingOrdersPrompt::retranslate);

    // Docked, not floating: the window's screen is laid out in the room left beside it. No title bar, and
    // nothing to drag, float or close it by: "Later" is the way out.
    m_dock->setObjectName(QStringLiteral("sendWaitingDock"));
    m_dock->setTitleBarWidget(new QWidget(m_dock));
    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // The dock becomes this frame's parent in place of the window, and the window owns the dock,
    // so both are destroyed with the window.
    m_dock->setWidget(this);
    m_dock->hide();
    // Needs the dock and all labels in place: besides setting the texts, it puts the dock into the
    // window for the first time.
    retranslate();
}

// Starts over, because close() only hides the panel: digits typed before "Later" would otherwise
// count towards the next PIN.
void SendWaitingOrdersPrompt::open()
{
    m_digits.clear();
    m_error = nullptr;
    refresh();
    dock();
    m_dock->show();
}

// Hides the dock around this frame, not the frame itself. The renewal is not told, and a later
// pinWanted shows the panel again.
void SendWaitingOrdersPrompt::close()
{
    m_dock->hide();
}

void SendWaitingOrdersPrompt::press(int digit)
{
    if (m_busy || m_digits.size() >= kPinLength || digit < 0 || digit > 9) {
        return;
    }
    m_digits.append(digit);
    m_error = nullptr;
    refresh();
    if (m_digits.size() == kPinLength) {
        send();
    }
}

// There is no message to clear here: one shows only while no digit is typed, since press() drops
// it with the first digit.
void SendWaitingOrdersPrompt::backspace()
{
    if (!m_busy && !m_digits.isEmpty()) {
        m_digits.removeLast();
        refresh();
    }
}

QCoro::Task<void> SendWaitingOrdersPrompt::send()
{
    // The window may be destroyed during the wait and take this panel with it, so the pointer is
    // checked before any member is used again.
    const QPointer<SendWaitingOrdersPrompt> self(this);
    QString pin;
    for (const int digit : std::as_const(m_digits)) {
        // press() lets only 0 to 9 through, so the sum is always a digit character.
        pin.append(QChar(u'0' + digit));
    }
    m_busy = true;
    refresh();
    SignInOutcome outcome;
    try {
        outcome = co_await m_renewal.sendWithPin(pin);
    } catch (const std::exception&) {
        // A failed call is treated as a refusal without details, which is why `refusal` is tested
        // before its status is read below.
        outcome.kind = SignInOutcome::Kind::refused;
    }
    if (!self) {
        co_return;
    }
    // Both are reset before refresh(), which turns the keys on again only when the panel is idle
    // and the PIN is not full.
    m_busy = false;
    m_digits.clear();
    if (outcome.kind == SignInOutcome::Kind::signedIn) {
        m_error = nullptr;
        close();
    } else {
        // Any outcome but signedIn keeps the panel open with a message, ready for another try.
        m_error = &sendWaitingRefusalText(outcome.refusal ? outcome.refusal->status() : QString());
    }
    refresh();
}

// Calls refresh() because m_error holds a pair of texts, so a message already showing changes
// language too, and dock() because the panel's side follows the window's layout direction.
void SendWaitingOrdersPrompt::retranslate()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    m_title->setText(text(texts::sendWaitingTitle));
    m_explanation->setText(text(texts::sendWaitingExplanation));
    m_later->setText(text(texts::sendWaitingLater));
    refresh();
    dock();
}

void SendWaitingOrdersPrompt::refresh()
{
    m_dots->setCount(static_cast<int>(m_digits.size()));
    m_errorLabel->setText(m_error ? m_container.read(localeProvider).localizations()(*m_error) : QString());
    // A hidden label takes no room in the layout, so the panel is shorter without a message.
    m_errorLabel->setVisible(m_error != nullptr);
    const bool keysOn = !m_busy && m_digits.size() < kPinLength;
    m_keypad->setDigitsEnabled(keysOn);
    m_keypad->setBackspaceEnabled(keysOn);
    // "Later" is off during an attempt, so the cashier cannot put the panel away before the
    // answer.
    m_later->setEnabled(!m_busy);
}

void SendWaitingOrdersPrompt::dock()
{
    // The side where a line of the text starts, as the menu is on the selling screen: the cart stays in
    // the part of the window the cashier's eye ends on.
    const Qt::DockWidgetArea side =
        m_window->layoutDirection() == Qt::RightToLeft ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
    // A dock not yet added has no area, which differs from either side, so the first call adds it.
    // Later calls move it only when the side has changed.
    if (m_window->dockWidgetArea(m_dock) != side) {
        m_window->addDockWidget(side, m_dock);
    }
}

}  // namespace velbay
