#pragma once

#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>

class QDockWidget;
class QLabel;
class QMainWindow;
class QPushButton;

namespace velbay {

class CloudSessionRenewal;
class PinDotsWidget;
class PinKeypadWidget;
struct TextPair;

// The cashier's PIN, asked for once the network is back while the cashier signed in offline and orders wait
// to be sent (CloudSessionRenewal::pinWanted). A column docked at the start side of `window`, not modal: the
// screen gives it room and goes on beside it (the selling screen takes its narrow layout), so the panel covers
// none of the screen's controls. Six digits on its keypad send the PIN; a refusal is said and the panel stays
// for another try; "Later" closes it, and it is not asked again for this cashier.
//
//     new SendWaitingOrdersPrompt(container, mainWindow);   // shows itself when wanted
class SendWaitingOrdersPrompt : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPinLength = 6;

    SendWaitingOrdersPrompt(Container& container, QMainWindow* window);

    void press(int digit);
    void backspace();
    bool isBusy() const { return m_busy; }

private:
    void open();
    void close();
    QCoro::Task<void> send();
    void retranslate();
    void refresh();
    void dock();

    Container& m_container;
    CloudSessionRenewal& m_renewal;
    QMainWindow* m_window;
    QDockWidget* m_dock;
    QList<int> m_digits;
    const TextPair* m_error = nullptr;
    bool m_busy = false;
    QLabel* m_title;
    QLabel* m_explanation;
    PinDotsWidget* m_dots;
    QLabel* m_errorLabel;
    PinKeypadWidget* m_keypad;
    QPushButton* m_later;
};

}  // namespace velbay
