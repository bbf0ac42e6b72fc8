#pragma once

// Where the cashier ends a shift. The drawer is counted blind (the expected cash is never shown while
// counting) on the money keypad, with the card-settlement reference and the hand-over of drawer cash
// noted on the side; "Done" closes the shift on the till and in the cloud and shows the report: takings,
// the drawer against the count and the verdict. "Finish" prints the shift report and the cash movements,
// signs the cashier out and says signedOut(); the application's flow then shows the PIN screen. A cashier
// who may take neither cash nor card closes with one button instead, with no count and no report.
//
// The summary is read afresh each time the screen is made, so a cashier who goes back, sells and comes
// again sees the new sale. Once the shift is closed there is no way back: only "Finish" leaves.
//     navigator.push(new CloseShiftScreen(container, shift, std::make_unique<ShiftTips>(container, shift.id)));
#include "core/db/tables/shifts_table.h"
#include "features/finance/money_targets.h"
#include "features/shift/shift_close.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace velbay {

class MoneyNumpad;
class TopBar;

class CloseShiftScreen : public Screen {
    Q_OBJECT
public:
    enum class Phase { counting, report };

    // `tips`: the shift's tip total (followed from the moment it was made); the screen owns it.
    CloseShiftScreen(Container& container, ShiftRow shift, std::unique_ptr<ShiftTips> tips);
    ~CloseShiftScreen() override;

    void retranslate() override;
    void start() override;
    bool canGoBack() const override;

    const ShiftRow& shift() const { return m_shift; }
    Phase phase() const { return m_phase; }
    Piastres counted() const { return m_counted; }
    bool isBusy() const { return m_busy; }
    bool isCashless() const;
    const std::optional<ShiftSummaryReading>& reading() const { return m_reading; }
    const std::optional<Piastres>& tips() const { return m_tips->value(); }

    // The extras of the close, edited in the "Deliveries & Visa" sheet.
    const QString& visaRef() const { return m_visaRef; }
    void setVisaRef(const QString& visaRef);
    const QList<CloseDelivery>& deliveries() const { return m_deliveries; }
    void addDelivery(const CloseDelivery& delivery);
    void removeDelivery(qsizetype index);
    Piastres deliveredTotal() const;
    // The treasuries, then the custodies, as known now.
    QList<MoneyTarget> deliveryTargets() const;

    // The actions of "Done", the cashless "Close shift", "Finish" and "Deliveries & Visa".
    QCoro::Task<void> done();
    QCoro::Task<void> doneCashless();
    QCoro::Task<void> finish();
    QCoro::Task<void> manageExtras();

signals:
    // The cashier is signed out; the screen is still shown.
    void signedOut();
    // Something the screen shows changed (the extras sheet follows it).
    void extrasChanged();

private:
    QCoro::Task<void> readSummary();
    void logout();
    void setBusy(bool busy);
    void refresh();
    void showCounting();
    void showExtras();
    void showReport();
    QWidget* buildCounting();
    QWidget* buildReport();
    QWidget* buildCashless();
    QWidget* buildMessage(QLabel*& label, bool spinner);

    ShiftRow m_shift;
    Phase m_phase = Phase::counting;
    Piastres m_counted = 0;
    bool m_busy = false;
    bool m_finishing = false;
    bool m_readFailed = false;
    QString m_visaRef;
    QList<CloseDelivery> m_deliveries;
    std::optional<ShiftSummaryReading> m_reading;
    ShiftTips* m_tips;
    std::shared_ptr<MoneyTargetsNotifier> m_treasuries;
    std::shared_ptr<MoneyTargetsNotifier> m_custodies;

    TopBar* m_topBar;
    QStackedLayout* m_views;
    QWidget* m_loadingView;
    QWidget* m_errorView;
    QWidget* m_countingView;
    QWidget* m_reportView;
    QWidget* m_cashlessView;
    QLabel* m_loadingText = nullptr;
    QLabel* m_errorText = nullptr;
    // Counting.
    QLabel* m_instruction = nullptr;
    QLabel* m_cashInLabel = nullptr;
    QLabel* m_cashInValue = nullptr;
    QLabel* m_expensesLabel = nullptr;
    QLabel* m_expensesValue = nullptr;
    QFrame* m_extrasCard = nullptr;
    QVBoxLayout* m_extrasRows = nullptr;
    QPushButton* m_extrasButton = nullptr;
    QLabel* m_countedLabel = nullptr;
    QLabel* m_countedValue = nullptr;
    MoneyNumpad* m_numpad = nullptr;
    QPushButton* m_doneButton = nullptr;
    // Report.
    QVBoxLayout* m_reportRows = nullptr;
    QFrame* m_verdictCard = nullptr;
    QLabel* m_verdictText = nullptr;
    QLabel* m_verdictAmount = nullptr;
    QLabel* m_reportCountedLabel = nullptr;
    QLabel* m_reportCountedValue = nullptr;
    QLabel* m_reportExpectedLabel = nullptr;
    QLabel* m_reportExpectedValue = nullptr;
    QPushButton* m_finishButton = nullptr;
    // Cashless.
    QLabel* m_cashlessNote = nullptr;
    QPushButton* m_cashlessButton = nullptr;
};

}  // namespace velbay
