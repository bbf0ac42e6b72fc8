/*
 * Builds the sign-in page and runs one PIN attempt at a time. Keypad taps go to press() and
 * backspace(), which change m_digits and call refresh(); the digit that completes the PIN starts
 * attempt(). While m_busy is set, taps and a change of restaurant are ignored. If the screen still
 * exists once the service has answered, attempt() either emits signedIn() or ends in failedWith(),
 * which empties the dots and opens the keypad again. Separately, an event filter on the page and
 * its parent refits the keys when the available height or the content changes.
 */
#include "features/auth/ui/pin_login_screen.h"

#include "core/session/pos_session_notifier.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/sign_in_refusal_text.h"
#include "features/auth/sign_in_service.h"
#include "features/auth/ui/login_version_footer_widget.h"
#include "features/auth/ui/pin_pad_widget.h"
#include "features/auth/ui/session_blocked_dialog.h"
#include "features/auth/ui/wrong_app_dialog.h"
#include "features/sync/ui/sync_status_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// The button gets no text here: retranslate() sets it, so that it follows the language.
QPushButton* textButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("role", QStringLiteral("link"));
    return button;
}

}  // namespace

PinLoginScreen::PinLoginScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_page(new QWidget),
      m_dots(new PinDotsWidget(22, true, this)),
      m_errorLabel(new QLabel(this)),
      m_keypad(new PinKeypadWidget(88, 32, this)),
      m_forgot(textButton(this, "forgotPinButton")),
      m_changeRestaurant(textButton(this, "changeRestaurantButton"))
{
    setObjectName(QStringLiteral("PinLoginScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    m_errorLabel->setObjectName(QStringLiteral("pinError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // The message has room for two lines whether or not one shows, so the keys never move under a finger.
    m_errorLabel->ensurePolished();
    // The line height is only right once the style's font is applied, hence the ensurePolished()
    // call before this measurement.
    m_errorLabel->setFixedHeight(2 * m_errorLabel->fontMetrics().lineSpacing());

    connect(m_keypad, &PinKeypadWidget::digitPressed, this, &PinLoginScreen::press);
    connect(m_keypad, &PinKeypadWidget::backspacePressed, this, &PinLoginScreen::backspace);
    connect(m_forgot, &QPushButton::clicked, this, &PinLoginScreen::showEmailFallback);
    m_changeRestaurant->setIcon(QIcon(icons::storefront(20, AppTheme::indigo)));
    connect(m_changeRestaurant, &QPushButton::clicked, this, &PinLoginScreen::changeRestaurant);

    QWidget* page = m_page;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 12, 24, 12);
    pageLayout->setSpacing(0);

    // Top: the sync state at the end side of the line, in a place as tall as the chip with its second
    // line, so that the line coming and going with queued operations moves nothing below it.
    auto* sync = new SyncStatusWidget(container, page);
    auto* top = new QWidget(page);
    top->setFixedHeight(sync->heightWithDetail());
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addStretch();
    topRow->addWidget(sync, 0, Qt::AlignTop);
    pageLayout->addWidget(top);
    // This stretch and the one after the keypad share the spare height, which keeps the dots and
    // keys between the top and bottom parts on a tall display.
    pageLayout->addStretch();

    // Middle: dots, the message under them, the keypad.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(10);
    middle->addWidget(m_dots, 0, Qt::AlignHCenter);
    middle->addWidget(m_errorLabel);
    middle->addSpacing(6);
    middle->addWidget(m_keypad, 0, Qt::AlignHCenter);
    pageLayout->addLayout(middle);
    pageLayout->addStretch();

    // Bottom: the two ways out side by side, then the version.
    auto* waysOut = new QHBoxLayout;
    waysOut->setSpacing(24);
    waysOut->addStretch();
    waysOut->addWidget(m_forgot);
    waysOut->addWidget(m_changeRestaurant);
    waysOut->addStretch();
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    bottom->addLayout(waysOut);
    bottom->addWidget(new LoginVersionFooterWidget(container, page));
    pageLayout->addLayout(bottom);

    // The page was created without a parent and gets one here, so this must come before
    // parentWidget() is used for the event filter.
    setBody(m_topBar, page);
    // The scroll area's viewport is the room the page has; the page's own parts (a message, the footer's
    // release chip) can also change what is left for the keys.
    page->parentWidget()->installEventFilter(this);
    page->installEventFilter(this);
    refresh();
}

// Only watches: the event still goes on to the base class. A new key size causes another
// LayoutRequest, but the second pass computes the same diameter and the keypad returns early, so
// this does not loop.
bool PinLoginScreen::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Resize && watched == m_page->parentWidget()) ||
        (event->type() == QEvent::LayoutRequest && watched == m_page)) {
        fitKeypad();
    }
    return Screen::eventFilter(watched, event);
}

// Takes the keypad's own height out of the page's minimum to learn what everything else needs, so
// the result does not depend on the current key size. With 88-pixel keys the keypad takes 394; if
// the page's minimum is 700, the rest needs 306, and a room of 600 leaves 294 for the keypad,
// which gives keys of 66.
void PinLoginScreen::fitKeypad()
{
    const int room = m_page->parentWidget()->height();
    const int others = m_page->layout()->minimumSize().height() - PinKeypadWidget::heightFor(m_keypad->keyDiameter());
    m_keypad->fitHeight(room - others);
}

void PinLoginScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::pinTitle));
    m_forgot->setText(text(texts::pinForgot));
    m_changeRestaurant->setText(text(texts::pinChangeRestaurant));
}

// Brings the widgets in line with m_digits, m_error and m_busy; call it after changing any of
// them. A full PIN disables the digit keys, and they stay so during the attempt because the digits
// are kept until it ends.
void PinLoginScreen::refresh()
{
    m_dots->setCount(typedDigits());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_keypad->setDigitsEnabled(typedDigits() < kPinLength);
    m_changeRestaurant->setEnabled(!m_busy);
}

void PinLoginScreen::press(int digit)
{
    // Checked here as well as through the disabled keys, since press() is public and can be called
    // without the keypad.
    if (m_busy || typedDigits() >= kPinLength || digit < 0 || digit > 9) {
        return;
    }
    m_digits.append(digit);
    m_error.reset();
    refresh();
    if (typedDigits() == kPinLength) {
        // Not awaited: the coroutine runs up to its first suspension before this returns, so
        // m_busy is already set when the next tap arrives.
        attempt();
    }
}

void PinLoginScreen::backspace()
{
    if (m_busy || m_digits.isEmpty()) {
        return;
    }
    m_digits.removeLast();
    m_error.reset();
    refresh();
}

// Every path that leaves the screen in use must end in failedWith(), or m_busy stays set and the
// keypad stays dead. Success is the exception: the screen stays busy and ignores further taps.
QCoro::Task<void> PinLoginScreen::attempt()
{
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    refresh();
    // Taken before the first wait. After each co_await it must be checked before any member is
    // touched, because the screen may have been destroyed meanwhile.
    const Guard alive = guard();
    const AppLocalizations* text = &l10n();
    // The PIN is built as text, so leading zeros count: 0, 4, 2, 9, 1, 7 becomes "042917".
    QString pin;
    for (const int digit : std::as_const(m_digits)) {
        pin += QString::number(digit);
    }

    std::optional<SignInOutcome> outcome;
    try {
        outcome = co_await container().read(signInServiceProvider).signIn(pin, alive);
    } catch (...) {
        // The service has signed out whatever was signed in; the keypad must work again.
    }
    if (!alive) {
        co_return;
    }
    // The outcome is empty only when signIn() threw.
    if (!outcome) {
        failedWith((*text)(texts::somethingWentWrong));
        co_return;
    }
    switch (outcome->kind) {
    case SignInOutcome::Kind::signedIn:
        emit signedIn();
        co_return;
    case SignInOutcome::Kind::wrongApp:
        // Explained by a dialog, then an empty keypad without a message.
        co_await showWrongAppDialog(this, isArabic());
        if (alive) {
            failedWith(std::nullopt);
        }
        co_return;
    case SignInOutcome::Kind::blocked:
        co_await showSessionBlockedDialog(this, outcome->check, isArabic());
        if (alive) {
            failedWith(std::nullopt);
        }
        co_return;
    case SignInOutcome::Kind::refused:
        // Relies on a refused outcome carrying its refusal, which is read here without a check.
        failedWith(messageForCode(*text, *outcome->refusal));
        co_return;
    }
}

// Ends an attempt that did not sign in. Without a message the error line is just emptied. m_busy
// must be cleared before refresh(), which enables the restaurant button from it.
void PinLoginScreen::failedWith(std::optional<QString> message)
{
    m_digits.clear();
    m_error = std::move(message);
    m_busy = false;
    refresh();
}

QString PinLoginScreen::messageForCode(const AppLocalizations& text, const PinSignInException& error)
{
    return signInRefusalText(text, error);
}

// The stored binding is cleared first. If that throws, the session keeps its tenant and no signal
// goes out, so the screen stays where it was.
void PinLoginScreen::changeRestaurant()
{
    if (m_busy) {
        return;
    }
    try {
        container().read(deviceProvisioningProvider).clear();
    } catch (const std::exception&) {
        showError();
        return;
    }
    container().read(posSessionProvider).setTenant(QString());
    emit restaurantChangeAsked();
}

// Only shows a message: the typed digits and a running attempt are left as they are.
void PinLoginScreen::showEmailFallback()
{
    const AppLocalizations& text = l10n();
    showMessageDialog(this, text(texts::pinEmailTitle), text(texts::pinEmailBody), text(texts::cancel));
}

bool PinLoginScreen::isArabic() const
{
    return container().read(localeProvider).localizations().isArabic();
}

}  // namespace velbay
