#pragma once

// The base of the payment sheet's four tabs and what they share: what each is drawn from, what it needs of
// the sheet to commit, and the few helpers of their drawing.
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/payment/payment_commit.h"
#include "features/payment/payment_form.h"
#include "features/payment/payment_notice.h"
#include "shared/l10n/texts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QPushButton;
class QVBoxLayout;

namespace velbay {
class MoneyNumpad;
}

namespace velbay::payment {

// What every tab is drawn from; the sheet builds it again on every change of what it watches.
struct SheetInputs {
    PaymentForm form;
    bool isAr = false;
};

// What a tab needs of the sheet to commit: the service, the messengers and how to close with an id.
struct TabContext {
    Container& container;
    PaymentMessenger afterwards;                     // the selling screen's
    std::function<void(const PaymentNotice&)> tell;  // on the sheet
    std::function<void(std::optional<QString>)> close;
};

QString sheetMoney(Piastres amount, bool isAr);
QString sheetText(const TextPair& text, bool isAr);
// What the sheet tells the cashier of a commit that stored nothing; none when it has nothing to say.
std::optional<PaymentNotice> commitNotice(const CommitOutcome& outcome, bool isAr);
// Takes every item out of `layout`; a button is redrawn from inside its own click, so each widget goes
// once that click is over.
void clearLaidOut(QLayout* layout);

// The base of the four tabs: its busy flag and its guard.
class TabPage : public QWidget {
public:
    explicit TabPage(TabContext context, QWidget* parent = nullptr);

    virtual void display(const SheetInputs& inputs) = 0;

protected:
    PaymentCommitService& commits() const;
    Guard guard() const;
    const PaymentForm& form() const { return m_inputs.form; }

    // Runs a commit: busy while it runs, then closes the sheet with what it stored, or tells why nothing
    // was stored and clears busy.
    QCoro::Task<void> settle(std::function<QCoro::Task<CommitOutcome>()> start);

    // A layout of an information column beside the keypad and its confirm button. The keypad types into
    // `typed` and each key redraws the tab; the button runs `confirmAction`.
    QVBoxLayout* besideKeypad(MoneyNumpad* numpad, QPushButton* confirm, Piastres& typed,
                              std::function<void()> confirmAction);

    TabContext m_context;
    Lifetime* m_shown;
    SheetInputs m_inputs;
    bool m_busy = false;
};

}  // namespace velbay::payment
