#pragma once

#include "features/auth/pin_sign_in.h"
#include "shared/widgets/screen.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

namespace velbay {

class PinDotsWidget;
class PinKeypadWidget;
class TopBar;

// Where a cashier signs in with a six-digit PIN on the on-screen keypad. The sixth digit starts the
// attempt, which the sign-in service decides (online, or against the staff cached on the device); the
// screen shows its outcome: a refusal's message, the dialog of a blocked session or of a waiter's
// account, or it says that the cashier signed in.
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

    // What a refusal says, in the screen's language, by its status.
    static QString messageForCode(const AppLocalizations& text, const PinSignInException& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The session holds the signed-in cashier.
    void signedIn();
    // The device was unbound from its restaurant to enter another code.
    void restaurantChangeAsked();

private:
    QCoro::Task<void> attempt();
    void failedWith(std::optional<QString> message);
    void changeRestaurant();
    void showEmailFallback();
    bool isArabic() const;
    void refresh();
    // Gives the keypad what the page's height leaves it, so the whole page fits small displays.
    void fitKeypad();

    QList<int> m_digits;
    std::optional<QString> m_error;
    bool m_busy = false;

    TopBar* m_topBar;
    QWidget* m_page;
    PinDotsWidget* m_dots;
    QLabel* m_errorLabel;
    PinKeypadWidget* m_keypad;
    QPushButton* m_forgot;
    QPushButton* m_changeRestaurant;
};

}  // namespace velbay
