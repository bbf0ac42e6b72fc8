#pragma once

#include "features/auth/pin_sign_in.h"
#include "shared/widgets/screen.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velbay {

class PinDotsWidget;
class PinKeypadWidget;
class TopBar;

// Where a cashier signs in with a six-digit PIN on the on-screen keypad: online through the sign-in
// function, or against the staff cached on the device when the cloud cannot be reached. The sixth
// digit starts the attempt; a signed-in cashier goes on to the branch picker. Waiter accounts are
// refused, and so is a cashier whose shift is open on another live device.
class PinLoginScreen : public Screen {
    Q_OBJECT
public:
    static constexpr int kPinLength = 6;

    explicit PinLoginScreen(Container& container);

    void retranslate() override;

    // The screen's state, as the keypad changes it.
    int typedDigits() const { return static_cast<int>(m_digits.size()); }
    bool isBusy() const { return m_busy; }
    std::optional<QString> errorMessage() const { return m_error; }

    void press(int digit);
    void backspace();

    static QString messageForCode(const AppLocalizations& text, const PinSignInException& error);
    static bool isCaptainRole(const QString& roleId);
    static QString displayNameFor(const PinSignInResult& result);

private:
    QCoro::Task<void> attempt();
    QCoro::Task<void> signIn(QString pin, QString tenantId, const AppLocalizations* text, Guard alive);
    // After a waiter's sign-in was undone: the captain dialog, then an empty keypad without a message.
    QCoro::Task<void> refuseCaptain(Guard alive);
    void failedWith(std::optional<QString> message);
    void changeRestaurant();
    void showEmailFallback();
    bool isArabic() const;
    void refresh();

    QList<int> m_digits;
    std::optional<QString> m_error;
    bool m_busy = false;

    TopBar* m_topBar;
    QToolButton* m_languageButton;
    PinDotsWidget* m_dots;
    QLabel* m_errorLabel;
    PinKeypadWidget* m_keypad;
    QPushButton* m_forgot;
    QPushButton* m_changeRestaurant;
};

}  // namespace velbay
