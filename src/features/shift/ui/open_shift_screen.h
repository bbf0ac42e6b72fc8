#pragma once

// Where a signed-in cashier starts a shift: the opening cash typed on the money keypad (or, for a
// cashless cashier, a note that the shift opens with 0) and "Open shift". The branch's limit of open tills
// is checked first; then the shifts repository opens the shift, in the cloud or, when the cloud cannot be
// reached, on the till. The screen then says shiftOpened() and the application's flow leads on to selling.
// An opening that was started goes on when the cashier leaves the screen; nothing is shown then.
#include "core/utils/money.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace velbay {

class MoneyNumpad;
class TopBar;

class OpenShiftScreen : public Screen {
    Q_OBJECT
public:
    explicit OpenShiftScreen(Container& container);

    void retranslate() override;

    Piastres amount() const { return m_amount; }
    bool isBusy() const { return m_busy; }

    // The action of "Open shift".
    QCoro::Task<void> confirm();

signals:
    // A shift of the cashier is now open at the branch; the screen is still shown.
    void shiftOpened();

private:
    void showAmount();
    void showActor();
    void setBusy(bool busy);

    TopBar* m_topBar;
    QLabel* m_amountLabel;
    QLabel* m_amountValue;
    QLabel* m_cashlessNote;
    MoneyNumpad* m_numpad;
    QPushButton* m_openButton;
    Piastres m_amount = 0;
    bool m_busy = false;
};

}  // namespace velbay
